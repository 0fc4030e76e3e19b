/*
 * Turns the text of a DOOR32.SYS into a Door32Info, and that into the drop-file image in memory.
 * ReadDoor32 checks every numeric line before it writes to info, so a failed read leaves the
 * caller's record as it was. DropFileFromDoor32 starts from a zeroed image and sets the shared
 * mode flags to match it.
 */
#include "door/door32_sys.h"

#include <algorithm>
#include <vector>

#include "door/door_core.h"
#include "door/door_files.h"
#include "door/drop_files.h"
#include "strutil/strutil.h"

namespace door {

namespace {

// A whole decimal number of at most 9 digits, after trimming.
bool Number(const std::string& text, long& out) {
  // Nine digits fit even a 32-bit long, so stol cannot overflow. A sign is no digit: "-1" fails,
  // and no accepted value is negative. On failure out keeps its value.
  std::string t = strutil::Trim(text);
  if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::stol(t);
  return true;
}

// Cuts off at the ends of a word instead of wrapping: 115200 becomes 65535, not 49664.
uint16_t Clamp16(long v) { return uint16_t(std::clamp<long>(v, 0, 65535)); }

}  // namespace

bool ReadDoor32(std::string_view name, Door32Info& info, std::string& error) {
  auto lines = ReadTextLines(name, ReadDenyWrite, 4096);
  if (!lines) {
    error = "cannot read " + std::string(name);
    return false;
  }
  if (lines->size() < 11) {
    error = std::string(name) + " has " + std::to_string(lines->size()) + " lines, a DOOR32.SYS has 11";
    return false;
  }
  const std::vector<std::string>& l = *lines;
  long commType, emulation, node;
  // Counted from 1, hence the n - 1. Once these lines have passed, the Number calls below cannot
  // fail, so their results are ignored.
  static constexpr int numbered[] = {1, 2, 3, 5, 8, 9, 10, 11};
  for (int n : numbered) {
    long ignored;
    if (!Number(l[std::size_t(n - 1)], ignored)) {
      error = std::string(name) + ", line " + std::to_string(n) + ": \"" + l[std::size_t(n - 1)] + "\" is no number";
      return false;
    }
  }
  Number(l[0], commType);
  Number(l[9], emulation);
  Number(l[10], node);
  if (commType > 2 || emulation > 4 || node < 1 || node > 255) {
    error = std::string(name) + ": comm type, emulation or node out of range";
    return false;
  }
  info.commType = int(commType);
  Number(l[1], info.commHandle);
  Number(l[2], info.speed);
  info.bbsName = strutil::Trim(l[3]);
  Number(l[4], info.userRecord);
  info.userName = strutil::Trim(l[5]);
  info.handle = strutil::Trim(l[6]);
  Number(l[7], info.security);
  Number(l[8], info.timeLeft);
  info.emulation = int(emulation);
  info.node = int(node);
  return true;
}

void DropFileFromDoor32(const Door32Info& info) {
  DropFile.fill(0);
  SetImageWord(drop::Speed, info.commType == 0 ? 0 : Clamp16(info.speed));
  SetImageString(drop::UserName, drop::UserNameLen, info.userName);
  SetImageString(drop::Handle, drop::HandleLen, info.handle);
  SetImageWord(drop::Security, Clamp16(info.security));
  SetImageWord(drop::ScreenLength, 24);
  // Kept in locals because they serve twice, for the image and for the flags below: emulation 3
  // gives 0x08 and 0, so AnsiMode is on and AvatarMode off.
  uint8_t attribute = 0, attribute2 = 0;
  switch (info.emulation) {
    // clang-format off
    case 1: attribute = 0x08; break;                     // ANSI
    case 2: attribute2 = 0x02; break;                    // AVATAR
    case 3: attribute = 0x08; SetImageByte(drop::RipMode, 1); break;
    case 4: attribute = 0x08; attribute2 = 0x02; break;  // everything
    default: break;
      // clang-format on
  }
  SetImageByte(drop::Attribute, attribute);
  SetImageByte(drop::Attribute2, attribute2);
  // A time left of 0 is stored as 1 minute.
  SetTimeLeft(std::max<uint16_t>(Clamp16(info.timeLeft), 1));
  SetStatusPage(1);
  AnsiMode = attribute & 0x08;
  AvatarMode = attribute2 & 0x02;
  DropFileLoaded = true;
}

}  // namespace door
