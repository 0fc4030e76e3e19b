// Opening the host line behind the FOSSIL port: an inherited socket, a
// loopback listener, a serial device.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "platform/drivers/fossil.h"
#include "platform/drivers/fossil_line.h"
#include "platform/hardware/clock.h"

namespace platform {

namespace {

FossilLine theLine;

std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

// Small writes (an echoed key) go out at once instead of waiting for the
// caller's acknowledgement of the one before. What the host holds for a
// caller who does not read is bounded too: its own growing buffer would
// take megabytes (the host doubles the size asked for).
void SendPromptly(int fd) {
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  int size = 256 * 1024;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

}  // namespace

void Connected(FossilLine& line, int fd) {
  line.fd = fd;
  line.connected = true;
  line.lastProgressMs = MonotonicMs();
  line.lastQueued = 0;
  line.intakeMilli = uint64_t(line.intakeBurst) * 1000;
  line.intakeRefilledMs = line.lastProgressMs;
  line.drainedAtMs = 0;
  line.rx.clear();
  line.tx.clear();
  ResetCallerProfile(line);
  WatchFossilLine(line);
}

namespace {

bool IsLoopback(const sockaddr_storage& addr) {
  if (addr.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(addr);
    return (ntohl(in.sin_addr.s_addr) >> 24) == 127;
  }
  if (addr.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(addr);
    return IN6_IS_ADDR_LOOPBACK(&in6.sin6_addr);
  }
  return false;
}

}  // namespace

FossilLine& TheFossilLine() { return theLine; }

void FossilDetach() {
  CloseFossilConnection(theLine);
  if (theLine.listenFd >= 0) close(theLine.listenFd);
  TelnetStop(theLine);
  theLine = FossilLine();
}

bool FossilUseSocket(int fd, std::string& error) {
  int type = 0;
  socklen_t len = sizeof type;
  if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0) {
    error = "handle " + std::to_string(fd) + " is no socket";
    return false;
  }
  sockaddr_storage peer{};
  socklen_t peerLen = sizeof peer;
  if (type != SOCK_STREAM || getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0 ||
      (peer.ss_family != AF_INET && peer.ss_family != AF_INET6)) {
    error = "handle " + std::to_string(fd) + " is no connected TCP socket";
    return false;
  }
  FossilDetach();
  // The caller's connection is the door's alone: a program the door starts
  // (the sysop's shell) must not inherit it.
  int flags = fcntl(fd, F_GETFD);
  if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  theLine.kind = FossilLine::Tcp;
  SendPromptly(fd);
  Connected(theLine, fd);
  TelnetStart(theLine);
  return true;
}

bool FossilListen(const std::string& address, uint16_t port, uint16_t& boundPort, std::string& error) {
  // An address, or a name such as localhost: the first address it has.
  sockaddr_storage addr{};
  socklen_t addrLen = 0;
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found ||
      found->ai_addrlen > sizeof addr) {
    if (found) freeaddrinfo(found);
    error = "\"" + address + "\" is no IP address or known host name";
    return false;
  }
  std::memcpy(&addr, found->ai_addr, found->ai_addrlen);
  addrLen = found->ai_addrlen;
  freeaddrinfo(found);
  // A door on an open port would serve anybody who finds it.
  if (!IsLoopback(addr)) {
    error = address + " is not a loopback address";
    return false;
  }
  int fd = socket(addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = Reason("socket");
    return false;
  }
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), addrLen) != 0 || listen(fd, 1) != 0) {
    error = Reason(address + " port " + std::to_string(port));
    close(fd);
    return false;
  }
  sockaddr_storage bound{};
  socklen_t boundLen = sizeof bound;
  getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLen);
  boundPort = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in&>(bound).sin_port
                                               : reinterpret_cast<sockaddr_in6&>(bound).sin6_port);
  FossilDetach();
  theLine.kind = FossilLine::Listener;
  theLine.listenFd = fd;
  return true;
}

bool FossilWaitForCaller(int timeoutMs) {
  FossilLine& line = theLine;
  if (line.kind != FossilLine::Listener) return line.connected;
  if (line.listenFd < 0) return line.connected;
  uint64_t deadline = MonotonicMs() + uint64_t(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    int wait = -1;
    if (timeoutMs >= 0) {
      uint64_t now = MonotonicMs();
      wait = now >= deadline ? 0 : int(deadline - now);
    }
    // clang-format off
    struct pollfd p{line.listenFd, POLLIN, 0};
    // clang-format on
    int ready = poll(&p, 1, wait);
    if (ready > 0) {
      sockaddr_storage peer{};
      socklen_t peerLen = sizeof peer;
      int fd = accept4(line.listenFd, reinterpret_cast<sockaddr*>(&peer), &peerLen, SOCK_CLOEXEC);
      // The listener is bound to loopback, so only a local caller comes;
      // one caller is served, then nobody else can connect.
      if (fd >= 0) {
        close(line.listenFd);
        line.listenFd = -1;
        SendPromptly(fd);
        Connected(line, fd);
        TelnetStart(line);
        return true;
      }
    }
    if (ready < 0 && errno != EINTR) return false;
    if (timeoutMs >= 0 && MonotonicMs() >= deadline) return false;
  }
}

bool FossilUseSerial(const std::string& device, std::string& error) {
  int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = Reason(device);
    return false;
  }
  struct termios tio;
  if (tcgetattr(fd, &tio) != 0) {
    error = device + " is no serial device";
    close(fd);
    return false;
  }
  cfmakeraw(&tio);
  tio.c_cflag |= CREAD | CLOCAL;  // the carrier is read through the modem lines
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &tio);
  FossilDetach();
  theLine.kind = FossilLine::Serial;
  Connected(theLine, fd);
  return true;
}

int FossilDescriptor() { return theLine.fd; }

}  // namespace platform
