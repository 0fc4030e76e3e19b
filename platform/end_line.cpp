/*
 * Holds one line in a fixed buffer, so that a signal handler can write it without allocating.
 */
#include "platform/end_line.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {
char line[1024];
volatile sig_atomic_t length = 0;
}  // namespace

void SetEndLine(std::string_view text) {
  // Zero during the copy, so a signal arriving then finds nothing to write.
  length = 0;
  if (text.empty()) return;
  std::size_t n = std::min(text.size(), sizeof line - 1);
  std::memcpy(line, text.data(), n);
  line[n] = '\n';
  length = sig_atomic_t(n + 1);
}

void WriteEndLine() {
  std::size_t n = std::size_t(length);
  // Taken before writing, so a signal in between cannot repeat it.
  length = 0;
  int saved = errno;
  for (std::size_t done = 0; done < n;) {
    ssize_t w = write(STDERR_FILENO, line + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += std::size_t(w);
  }
  errno = saved;
}

}  // namespace platform
