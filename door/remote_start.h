// The start of remote mode: the door takes over a caller that the BBS
// software hands it, from a configuration of the door program.
//
// Usage:
//   door::RemoteConfig config;
//   config.systemDir = "C:\\RA";
//   config.dropFile = "C:\\RA\\EXITINFO.BBS";
//   config.line = {door::RemoteLine::Socket, 5};   // the inherited handle 5
//   std::string error;
//   if (!door::AttachLine(config.line, error)) ... refuse with error
//   door::StartRemoteMode(config);   // after DoorInit
#pragma once
#include <cstdint>
#include <string>

#include "door/door32_sys.h"
#include "door/door_core.h"
#include "platform/drivers/caller_profile.h"

namespace door {

// How the caller is connected.
struct RemoteLine {
  enum Kind : uint8_t {
    Local,   // the sysop tries the door at the keyboard: no caller
    Socket,  // a connected TCP socket handed over (telnet)
    Listen,  // wait on a loopback address for one caller (telnet)
    Serial,  // a serial device
    Stdio,   // standard input and output, no telnet (a pseudo-terminal, ssh)
  } kind = Local;
  int socket = -1;
  std::string address;  // Listen
  uint16_t port = 0;    // Listen; 0 takes a free port
  std::string device;   // Serial
};

struct RemoteConfig {
  std::string systemDir;  // the BBS's system directory
  uint8_t node = 1;
  std::string dropFile;                // EXITINFO.BBS, read at the start and written back at the end
  const Door32Info* door32 = nullptr;  // when set: the drop file is made from this instead
  std::string logFile;                 // "*N" stands for the node number
  uint8_t logStyle = 0;
  std::string languageFile;  // empty: ENGLISH.RAL in the system directory
  RemoteLine line;
  // The caller's terminal: found out at the start of the call, or forced
  // (a BBS terminal of code page 437, or a UTF-8 xterm-like one).
  platform::CallerCharset charset = platform::CallerCharset::Detect;
  uint32_t userRecord = 0;
  InactivityHookProc inactivityHook = nullptr;
  MinuteHookProc minuteHook = nullptr;
};

// Puts the line behind the FOSSIL port (nothing for Local); false and a
// one-line reason when it cannot be used. A listening line gives the port
// it listens on in boundPort.
bool AttachLine(const RemoteLine& line, std::string& error, uint16_t* boundPort = nullptr);

// Lets the opens of shared files wait for the other nodes
// (TakeTurnsWithOtherNodes), reads the drop file, opens the port (a
// listening line waits for its caller here), the language file, installs
// the hooks, routes the screen output to the caller too and shows the
// status line. The configuration's files are as DOS names them.
void StartRemoteMode(const RemoteConfig& config);

}  // namespace door
