// The program launcher: runs the command interpreter or another program
// from inside the editor. For now it holds the cached interpreter path and
// its start-up.
#pragma once
#include <string>

namespace launcher {

// Full path of the command interpreter, empty until first determined, then
// kept for the rest of the run; and the options that followed its name in
// COMSPEC, with one trailing blank when not empty.
extern std::string ComSpec;
extern std::string ComSpecArgs;

// Once at program start: forgets the interpreter path.
void LauncherInit();

}  // namespace launcher
