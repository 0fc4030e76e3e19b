/*
 * Turns a machine description such as "dos=5.0,ems=2048" into a MachineProfile, and holds the
 * profile in force. MachineProfileFromHost starts from the defaults and hands the DOSPC
 * environment variable to ParseMachineProfile, which splits it at commas and gives each key and
 * value to Entry. Parsing installs nothing: that takes SetMachineProfile. SetDosVersion changes
 * the installed profile alone, not the one a caller passed in.
 */
#include "platform/profile.h"

#include <charconv>
#include <cstdlib>

namespace platform {

namespace {
MachineProfile current;

bool Number(std::string_view text, uint32_t& value, uint32_t max) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Requiring the parse to stop at the end of the text refuses "64k", which from_chars alone would
  // accept as 64.
  return ec == std::errc() && end == text.data() + text.size() && value <= max;
}

// "5.0", "3.30", "6.22": the minor part as DOS reports it (30 for 3.30, 3 for 3.3).
bool Version(std::string_view text, uint8_t& major, uint8_t& minor) {
  std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return false;
  uint32_t a = 0, b = 0;
  if (!Number(text.substr(0, dot), a, 99) || !Number(text.substr(dot + 1), b, 99)) return false;
  major = uint8_t(a);
  minor = uint8_t(b);
  return true;
}

// "4.0" becomes 40h, "3.2" 32h, as the drivers report their versions.
bool BcdVersion(std::string_view text, uint32_t& bcd, std::initializer_list<std::string_view> allowed) {
  for (auto a : allowed)
    if (text == a) {
      // Takes characters 0 and 2 as the digits, so each allowed text must be one digit, a dot and
      // one digit.
      bcd = uint32_t((a[0] - '0') << 4 | (a[2] - '0'));
      return true;
    }
  return false;
}

bool Entry(std::string_view key, std::string_view value, MachineProfile& p) {
  uint32_t n = 0;
  if (key == "conventional") {
    if (!Number(value, n, 640) || n < 64) return false;
    p.conventionalKb = uint16_t(n);
  } else if (key == "dos") {
    if (!Version(value, p.dos.major, p.dos.minor) || p.dos.major < 2) return false;
  } else if (key == "ems") {
    if (!Number(value, n, 32768)) return false;
    p.emsKb = uint16_t(n);
  } else if (key == "ems-version") {
    if (!BcdVersion(value, n, {"2.0", "3.2", "4.0"})) return false;
    p.emsVersion = uint8_t(n);
  } else if (key == "xms") {
    if (!Number(value, n, 65535)) return false;
    p.xmsKb = uint16_t(n);
  } else if (key == "xms-version") {
    if (!BcdVersion(value, n, {"2.0", "3.0"})) return false;
    p.xmsVersion = uint16_t(n << 4);  // 2.0 is 0200h
  } else if (key == "exec-min") {
    if (!Number(value, n, 640)) return false;
    p.execMinKb = uint16_t(n);
  } else {
    return false;
  }
  return true;
}
}  // namespace

bool ParseMachineProfile(std::string_view text, MachineProfile& profile, std::string& badEntry) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view entry = text.substr(start, end - start);
    start = end + 1;
    // With "ems=64," the last entry is empty and ends the loop with success. In "ems=64,,xms=64"
    // the empty entry lies before the end of the text, so it is refused for want of an equals
    // sign.
    if (entry.empty() && end == text.size()) break;  // a trailing comma or an empty value
    std::size_t eq = entry.find('=');
    // Entries are applied as they are read, so after a failure the profile keeps the values set
    // before the bad one.
    if (eq == std::string_view::npos || !Entry(entry.substr(0, eq), entry.substr(eq + 1), profile)) {
      badEntry = std::string(entry);
      return false;
    }
  }
  return true;
}

bool MachineProfileFromHost(MachineProfile& profile, std::string& message) {
  profile = MachineProfile{};
  const char* text = std::getenv("DOSPC");
  std::string bad;
  // An unset variable counts as success and leaves the defaults in place.
  if (!text || ParseMachineProfile(text, profile, bad)) return true;
  message = "DOSPC: unknown or malformed entry \"" + bad + "\"";
  return false;
}

const MachineProfile& CurrentMachineProfile() { return current; }
void SetMachineProfile(const MachineProfile& profile) { current = profile; }

DosVersion Int21_30_Version() { return current.dos; }
void SetDosVersion(DosVersion version) { current.dos = version; }

}  // namespace platform
