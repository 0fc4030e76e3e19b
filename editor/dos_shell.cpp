#include "editor/dos_shell.h"

#include "launcher/run_command.h"
#include "runtime/console.h"
#include "screen/screen.h"

namespace editor {

void DosShell() {
  screen::SaveScreen();
  screen::SetColours(15, 0);
  rt::ClrScr();
  // With its line end: the interpreter's prompt starts on a line of its
  // own, as DOS's did, and the shell's line editing counts its columns right.
  rt::WriteLn("Bitte EXIT eingeben, um zum EREIGNIS-EDITOR zurueckzukehren...");
  screen::ShowCursor();
  launcher::RunCommand("");
  screen::RestoreScreen();
  screen::HideCursor();
}

}  // namespace editor
