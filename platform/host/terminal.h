// The terminal presenter: video memory shown on a real terminal through
// ncursesw, terminal input decoded into BIOS keys.
#pragma once

namespace platform::host {

// Installs the terminal presenter when standard output is a terminal that
// can address its cursor (keys are then read from standard input, whatever
// it is); otherwise the plain-text presenter (console text goes to standard
// output as lines, keys are read from standard input if it is a terminal).
// The terminal is given back at the presenter's shutdown, at exit and on a
// fatal signal.
void StartTerminal();

}  // namespace platform::host
