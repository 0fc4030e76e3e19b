#include "editor/dos_shell.h"

#include "launcher/run_command.h"
#include "runtime/console.h"
#include "screen/screen.h"

namespace editor {

void DosShell() {
  screen::SaveScreen();
  screen::SetColours(15, 0);
  rt::ClrScr();
  // No line end: the interpreter's prompt follows on the same row.
  rt::Write("Bitte EXIT eingeben, um zum EREIGNIS-EDITOR zurueckzukehren...");
  screen::ShowCursor();
  launcher::RunCommand("");
  screen::RestoreScreen();
  screen::HideCursor();
}

}  // namespace editor
