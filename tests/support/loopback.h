// Loopback TCP connections for tests, benchmarks and fuzz runs: a caller's
// end and the end a door is handed, as BBS software hands it over.
#pragma once
#include <cstdint>

namespace testsupport {

struct SocketPair {
  int caller = -1;
  int door = -1;
};

// A listener on a free port of 127.0.0.1, kept for as many pairs as asked.
class LoopbackListener {
 public:
  LoopbackListener();
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;
  bool ok() const { return fd_ >= 0; }
  uint16_t port() const { return port_; }
  // Connects to it and takes the connection; both ends -1 when that fails.
  SocketPair Connect();

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// One connected pair, its listener gone at once.
SocketPair LoopbackPair();

// A connection to 127.0.0.1:port; -1 when nobody takes it.
int ConnectLoopback(uint16_t port);

}  // namespace testsupport
