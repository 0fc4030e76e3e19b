// The terminal's size as the kernel keeps it for the terminal: the one
// place both terminal presenters read it from.
#pragma once

namespace platform::host {

struct TerminalSize {
  int cols = 0, rows = 0;      // cells
  int xpixel = 0, ypixel = 0;  // the whole window in pixels; 0 when the terminal does not say
};

// False, and size left as it is, when fd is no terminal or tells no size.
bool ReadTerminalSize(int fd, TerminalSize& size);

}  // namespace platform::host
