/*
 * Makes TCP connections within the machine, with both ends held by the same process. The listener
 * keeps its socket and port for its lifetime, and Connect plays both sides in turn; whoever
 * receives a pair closes its two descriptors.
 */
#include "tests/support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

}  // namespace

LoopbackListener::LoopbackListener() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 lets the kernel choose a free port, which getsockname then reads back.
  sockaddr_in addr = Loopback(0);
  socklen_t len = sizeof addr;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    if (fd >= 0) close(fd);
    return;
  }
  fd_ = fd;
  port_ = ntohs(addr.sin_port);
}

LoopbackListener::~LoopbackListener() {
  if (fd_ >= 0) close(fd_);
}

SocketPair LoopbackListener::Connect() {
  if (fd_ < 0) return {};
  int caller = ConnectLoopback(port_);
  if (caller < 0) return {};
  // One thread can do both steps because the kernel completes the connection in the listen queue
  // before accept takes it.
  int door = accept(fd_, nullptr, nullptr);
  if (door < 0) {
    close(caller);
    return {};
  }
  return {caller, door};
}

SocketPair LoopbackPair() { return LoopbackListener().Connect(); }

int ConnectLoopback(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in addr = Loopback(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace testsupport
