// The command line of doordemo, in the form door launchers use today.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/drivers/caller_profile.h"

namespace doordemo {

struct Options {
  bool help = false, version = false;
  // At most one of these: where the caller comes from. None: the sysop
  // tries the door at the keyboard.
  std::string door32;        // -D DOOR32.SYS: connection (and caller) from it
  long handle = -1;          // -H N: an inherited socket
  std::string listen;        // -P ADDRESS:PORT: one caller on a loopback address
  std::string device;        // -C DEVICE: a serial line
  bool stdio = false;        // -I: the caller on standard input and output
  int node = 0;              // -N; 0: from DOOR32.SYS, or 1
  bool autoNode = false;     // -N auto: the lowest node no other door holds
  std::string systemDir;     // -S; empty: the current directory
  std::string dropFile;      // -E; empty: EXITINFO.BBS in the system directory
  std::string logFile;       // -L; empty: DOORDEMO.LOG there
  std::string languageFile;  // -G
  // -T auto|cp437|utf8: the caller's terminal found out, or forced.
  platform::CallerCharset charset = platform::CallerCharset::Detect;
};

// The arguments after the program's name. A refusal (an unknown option,
// one given twice, a value missing or out of range, two connections, an
// argument that is no option) comes back in refusal.
Options ReadOptions(const std::vector<std::string>& args, std::string& refusal);

// ADDRESS:PORT, also [IPv6]:PORT; false when it is no such thing.
bool SplitAddress(const std::string& text, std::string& address, uint16_t& port);

int ShowHelp();
constexpr const char* Version = "1.0";

}  // namespace doordemo
