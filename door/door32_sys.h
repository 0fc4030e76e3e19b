// DOOR32.SYS, the drop file that today's BBS software writes for every
// door: eleven text lines, the connection first.
//
//   1 comm type (0 local, 1 serial, 2 telnet)   7 handle (alias)
//   2 comm or socket handle                     8 security level
//   3 speed in bit/s                            9 minutes left
//   4 BBS name and version                     10 emulation (0 ASCII, 1 ANSI,
//   5 user record number                          2 AVATAR, 3 RIP, 4 all)
//   6 user name                                11 node number
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace door {

struct Door32Info {
  int commType = 0;
  long commHandle = -1;
  long speed = 0;
  std::string bbsName;
  long userRecord = 0;
  std::string userName, handle;
  long security = 0;
  long timeLeft = 0;
  int emulation = 0;
  int node = 1;
};

// false and a one-line reason when the file cannot be read or is not a
// DOOR32.SYS (fewer than 11 lines, a field that should be a number is
// none, a comm type or emulation out of range).
bool ReadDoor32(std::string_view name, Door32Info& info, std::string& error);

// A drop-file image made from it (name, handle, time left, emulation,
// security, speed; a screen of 24 lines), loaded as if read from
// EXITINFO.BBS.
void DropFileFromDoor32(const Door32Info& info);

}  // namespace door
