/*
 * Queries the window size with one ioctl; zero columns or rows count as failure, zero pixels do
 * not.
 */
#include "platform/host/terminal_size.h"

#include <sys/ioctl.h>

namespace platform::host {

bool ReadTerminalSize(int fd, TerminalSize& size) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
  size = TerminalSize{ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel};
  return true;
}

}  // namespace platform::host
