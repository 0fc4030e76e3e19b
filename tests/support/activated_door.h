// systemd-socket-activate listening on a free loopback port and starting a
// door for each connection, as a BBS on Linux starts one today; its own
// messages go into a file.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class TelnetCaller;

constexpr const char* SocketActivator = "/usr/bin/systemd-socket-activate";
constexpr const char* NoSocketActivator =
    "systemd-socket-activate is missing: scripts/setup installs the package systemd";

class ActivatedDoor {
 public:
  ~ActivatedDoor() { Stop(); }
  // The activator with its options, then the door and its arguments.
  bool Start(const std::vector<std::string>& activatorOptions, const std::string& door,
             const std::vector<std::string>& doorArgs, const std::string& log);
  // Connects a caller once the activator listens (up to 10 s).
  bool Connect(TelnetCaller& caller) const;
  // What the activator says once its socket is there (up to 10 s).
  bool WaitUntilListening() const;
  uint16_t Port() const { return port_; }
  pid_t Pid() const { return pid_; }
  // Ends the activator; the doors it started run on to their own end.
  void Stop();

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  std::string log_;
};

}  // namespace testsupport
