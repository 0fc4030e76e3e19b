// PIVARA, the event editor of QUARX.
#include "editor/startup.h"
#include "platform/host/terminal.h"
#include "runtime/program_end.h"

int main(int argc, char** argv) {
  platform::host::StartTerminal();
  return rt::RunProgram(argc, argv, editor::ProgramBody);
}
