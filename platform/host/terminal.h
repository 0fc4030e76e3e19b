// The terminal presenter: video memory shown on a real terminal through
// ncursesw, terminal input decoded into BIOS keys.
#pragma once

namespace platform::host {

// Installs the terminal presenter when standard input and output are a
// terminal; otherwise the plain-text presenter (console text goes to
// standard output as lines, keys are read from standard input if any).
void StartTerminal();

}  // namespace platform::host
