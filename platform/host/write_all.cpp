/*
 * Loops over write until no bytes are left, sleeping in poll while the descriptor is full, and
 * puts errno back on success and failure alike.
 */
#include "platform/host/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace platform::host {

bool WriteAll(int fd, const char* data, std::size_t n) {
  int saved = errno;  // a signal handler must leave errno as it found it
  bool ok = true;
  while (n > 0) {
    ssize_t w = write(fd, data, n);
    if (w > 0) {
      data += w;
      n -= std::size_t(w);
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, -1) < 0 && errno != EINTR) {
        ok = false;
        break;
      }
      // An interrupted poll gets this far with revents still zero, so the loop simply tries write
      // again.
      if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
        ok = false;
        break;
      }
    } else {
      // A write that returns zero also ends here, so the loop cannot spin without progress.
      ok = false;
      break;
    }
  }
  errno = saved;
  return ok;
}

}  // namespace platform::host
