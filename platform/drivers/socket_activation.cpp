/*
 * Reads the systemd activation variables once, removes them, and returns descriptor 3 only if they
 * name this process and exactly one socket that does not report itself as listening.
 */
#include "platform/drivers/socket_activation.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

namespace {

constexpr int FirstListenFd = 3;  // SD_LISTEN_FDS_START

// A decimal number of the whole text, or -1.
long Number(const char* text) {
  if (!text || !*text) return -1;
  char* end = nullptr;
  long n = std::strtol(text, &end, 10);
  return *end == '\0' && n >= 0 ? n : -1;
}

}  // namespace

int TakeActivatedSocket(std::string& error) {
  error.clear();
  // Both values are parsed before the loop below, because unsetenv may invalidate the text getenv
  // returned.
  long pid = Number(std::getenv("LISTEN_PID"));
  long count = Number(std::getenv("LISTEN_FDS"));
  for (const char* name : {"LISTEN_PID", "LISTEN_FDS", "LISTEN_FDNAMES"}) unsetenv(name);
  if (pid != long(getpid()) || count < 0) return -1;
  if (count != 1) {
    error = "socket activation handed over " + std::to_string(count) +
            " sockets; the door takes one connection (Accept=yes)";
    return -1;
  }
  int listening = 0;
  socklen_t len = sizeof listening;
  // Only a socket that says it is listening is refused here; FossilUseSocket tests for a connected
  // TCP stream.
  if (getsockopt(FirstListenFd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) == 0 && listening) {
    error = "socket activation handed over a listening socket; the door needs Accept=yes";
    return -1;
  }
  return FirstListenFd;
}

}  // namespace platform
