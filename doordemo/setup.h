// From the command line to the door's configuration: the files and the
// connection checked before anything reaches the caller.
#pragma once
#include <string>
#include <vector>

#include "door/door32_sys.h"
#include "door/remote_start.h"
#include "doordemo/options.h"

namespace doordemo {

struct Setup {
  door::RemoteConfig config;
  door::Door32Info door32;
  bool fromDoor32 = false;  // the drop file is made from DOOR32.SYS
  uint16_t listenPort = 0;
  // Started for one caller (inetd, systemd, a BBS's pseudo-terminal): no
  // sysop at a local screen, which may be the caller's line itself.
  bool unattended = false;
  // Node files -N auto passed over, for the log.
  std::vector<std::string> passedOver;
};

// false and a one-line reason when the system directory, the drop file
// (or DOOR32.SYS), the language file, the node or the connection cannot be
// used. On success the line is attached to the FOSSIL port (and a node
// taken with -N auto is held until the program ends).
bool Prepare(const Options& options, Setup& setup, std::string& error);

}  // namespace doordemo
