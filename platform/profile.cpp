#include "platform/profile.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {
MachineProfile current;

enum class Verdict { Taken, Malformed, OutOfRange };

// A whole decimal number; one that is written right but lies outside
// lo..hi is out of range, not malformed.
Verdict Number(std::string_view text, uint32_t& value, uint32_t lo, uint32_t hi) {
  if (text.empty()) return Verdict::Malformed;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (end != text.data() + text.size()) return Verdict::Malformed;
  if (ec == std::errc::result_out_of_range) return Verdict::OutOfRange;
  if (ec != std::errc()) return Verdict::Malformed;
  return value < lo || value > hi ? Verdict::OutOfRange : Verdict::Taken;
}

// "5.0", "3.30", "6.22": the minor part as DOS reports it (30 for 3.30, 3 for 3.3).
Verdict Version(std::string_view text, DosVersion& version) {
  std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return Verdict::Malformed;
  uint32_t a = 0, b = 0;
  Verdict major = Number(text.substr(0, dot), a, 2, 99);
  Verdict minor = Number(text.substr(dot + 1), b, 0, 99);
  if (major == Verdict::Malformed || minor == Verdict::Malformed) return Verdict::Malformed;
  if (major != Verdict::Taken || minor != Verdict::Taken) return Verdict::OutOfRange;
  version = {uint8_t(a), uint8_t(b)};
  return Verdict::Taken;
}

// "4.0" becomes 40h, "3.2" 32h, as the drivers report their versions.
Verdict BcdVersion(std::string_view text, uint32_t& bcd, std::initializer_list<std::string_view> allowed) {
  for (auto a : allowed)
    if (text == a) {
      bcd = uint32_t((a[0] - '0') << 4 | (a[2] - '0'));
      return Verdict::Taken;
    }
  return Verdict::Malformed;
}

Verdict Entry(std::string_view key, std::string_view value, MachineProfile& p) {
  uint32_t n = 0;
  Verdict v = Verdict::Malformed;
  if (key == "conventional") {
    if ((v = Number(value, n, LeastConventionalKb, 640)) == Verdict::Taken) p.conventionalKb = uint16_t(n);
  } else if (key == "dos") {
    v = Version(value, p.dos);
  } else if (key == "ems") {
    if ((v = Number(value, n, 0, 32768)) == Verdict::Taken) p.emsKb = uint16_t(n);
  } else if (key == "ems-version") {
    if ((v = BcdVersion(value, n, {"2.0", "3.2", "4.0"})) == Verdict::Taken) p.emsVersion = uint8_t(n);
  } else if (key == "xms") {
    if ((v = Number(value, n, 0, 65535)) == Verdict::Taken) p.xmsKb = uint16_t(n);
  } else if (key == "xms-version") {
    if ((v = BcdVersion(value, n, {"2.0", "3.0"})) == Verdict::Taken) p.xmsVersion = uint16_t(n << 4);  // 2.0 is 0200h
  } else if (key == "exec-min") {
    if ((v = Number(value, n, 0, 640)) == Verdict::Taken) p.execMinKb = uint16_t(n);
  }
  return v;
}

// What a value of the key may be, said when one lies outside it.
std::string RangeOf(std::string_view key) {
  if (key == "conventional") return "conventional memory is " + std::to_string(LeastConventionalKb) + " to 640 KB";
  if (key == "dos") return "the DOS version is 2.0 to 99.99";
  if (key == "ems") return "expanded memory is 0 to 32768 KB";
  if (key == "xms") return "extended memory is 0 to 65535 KB";
  if (key == "exec-min") return "the EXEC minimum is 0 to 640 KB";
  return {};
}
}  // namespace

bool ParseMachineProfile(std::string_view text, MachineProfile& profile, std::string& badEntry, std::string* why) {
  std::vector<std::string_view> given;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view entry = text.substr(start, end - start);
    start = end + 1;
    if (entry.empty() && end == text.size()) break;  // a trailing comma or an empty value
    std::size_t eq = entry.find('=');
    std::string_view key = eq == std::string_view::npos ? entry : entry.substr(0, eq);
    Verdict v = eq == std::string_view::npos ? Verdict::Malformed : Entry(key, entry.substr(eq + 1), profile);
    std::string reason;
    if (v == Verdict::OutOfRange) reason = RangeOf(key);
    // The same key twice: which of the two was meant is anybody's guess.
    if (v == Verdict::Taken && std::find(given.begin(), given.end(), key) != given.end()) {
      v = Verdict::Malformed;
      reason = std::string(key) + " is given twice";
    }
    if (v != Verdict::Taken) {
      badEntry = std::string(entry);
      if (why) *why = reason;
      return false;
    }
    given.push_back(key);
  }
  return true;
}

bool MachineProfileFromHost(MachineProfile& profile, std::string& message) {
  profile = MachineProfile{};
  const char* text = std::getenv("DOSPC");
  std::string bad, why;
  if (!text || ParseMachineProfile(text, profile, bad, &why)) return true;
  if (why.empty()) message = "DOSPC: unknown or malformed entry \"" + bad + "\"";
  else message = "DOSPC: entry \"" + bad + "\": " + why;
  return false;
}

const MachineProfile& CurrentMachineProfile() { return current; }
void SetMachineProfile(const MachineProfile& profile) { current = profile; }

void SetDosVersion(DosVersion version) { current.dos = version; }

}  // namespace platform
