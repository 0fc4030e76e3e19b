// PIVARA, the event editor of QUARX.
#include "editor/command_line.h"
#include "platform/host/terminal.h"

int main(int argc, char** argv) { return editor::PivaraMain(argc, argv, platform::host::StartTerminal); }
