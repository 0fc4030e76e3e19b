// The DOS shell (ALT-J): the editor steps aside for the command
// interpreter, its memory swapped out meanwhile, and comes back with its
// screen as the user left it once the interpreter ends (EXIT).
#pragma once

namespace editor {

// A launcher failure is not reported: the interpreter does not run and the
// screen comes back at once.
void DosShell();

}  // namespace editor
