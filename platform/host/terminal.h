// The terminal presenter: video memory shown on a real terminal through
// ncursesw, terminal input decoded into BIOS keys.
#pragma once

namespace platform::host {

// Keys come from standard input when it is a terminal, else from the
// controlling terminal (/dev/tty). When standard output is a terminal that
// can address its cursor, installs the terminal presenter on it;
// otherwise the plain-text presenter (console text goes to standard output
// as lines). A wait for a key that no one can answer (no terminal for the
// keys, or a terminal that cannot show the screen, as with TERM=dumb) ends
// the program with a one-line message and exit code 1. The terminal is
// given back at the presenter's shutdown, at exit, on a fatal signal and
// while the program is stopped (Ctrl-Z).
void StartTerminal();

// The terminal presenter on a given terminal (tests): output to outFd,
// keys from keyFd (-1: none), termType null for $TERM. False when the
// terminal cannot address its cursor; nothing is installed then.
bool StartTerminalOn(int outFd, int keyFd, const char* termType);

}  // namespace platform::host
