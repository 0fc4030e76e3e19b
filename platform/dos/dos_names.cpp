#include "platform/dos/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "platform/codepage.h"
#include "platform/dos/critical_error.h"
#include "platform/dos/dos_env.h"

namespace platform {

namespace {
uint8_t currentDrive = DriveC;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::optional<std::string> HostCwd() {
  std::vector<char> buf(4096);
  while (!getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE || buf.size() > (1u << 20)) return std::nullopt;
    buf.resize(buf.size() * 2);
  }
  return std::string(buf.data());
}

std::vector<std::string> SplitHost(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// ---- aliases ---------------------------------------------------------------

bool HoldableInDos(uint8_t c) { return !IsBadDosNameChar(c) && c != '\\' && c != ':'; }

}  // namespace

// UTF-8 whose every character has a CP437 code of its own that a DOS name
// may hold.
bool ShownAsItIs(std::string_view name) {
  if (DeviceOfComponent(name) != DosDevice::None) return false;
  std::size_t i = 0;
  while (i < name.size()) {
    long u = DecodeUtf8(name.data(), name.size(), i);
    if (u < 0x20) return false;  // malformed, or a control code
    int c = Cp437FromUnicode(char32_t(u));
    if (c < 0 || !HoldableInDos(uint8_t(c))) return false;
  }
  return true;
}

namespace {
// The characters of a host name that DOS can hold, in CP437.
std::string HoldablePart(std::string_view name) {
  std::string out;
  std::size_t i = 0;
  while (i < name.size()) {
    std::size_t at = i;
    long u = DecodeUtf8(name.data(), name.size(), i);
    if (u < 0) {
      i = at + 1;
      continue;
    }
    int c = u < 0x20 ? -1 : Cp437FromUnicode(char32_t(u));
    if (c >= 0 && HoldableInDos(uint8_t(c))) out += char(c);
  }
  return out;
}

// Six hexadecimal digits of a hash of the host name's bytes (FNV-1a).
std::string NameHash(std::string_view name) {
  uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ uint8_t(c)) * 16777619u;
  h = (h ^ (h >> 24)) & 0xFFFFFF;
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out(6, '0');
  for (int k = 5; k >= 0; --k, h >>= 4) out[std::size_t(k)] = digits[h & 15];
  return out;
}

// stem~HASH.ext; the short form keeps at most six characters of the stem
// and three of the extension.
std::string AliasOf(std::string_view host, bool shortForm) {
  std::size_t dot = host.rfind('.');
  if (dot == 0 || dot == std::string_view::npos) dot = host.size();
  std::string stem = HoldablePart(host.substr(0, dot));
  std::string ext = dot < host.size() ? HoldablePart(host.substr(dot + 1)) : std::string();
  if (shortForm) {
    stem = stem.substr(0, 6);
    ext = ext.substr(0, 3);
  }
  return stem + "~" + NameHash(host) + (ext.empty() ? "" : "." + ext);
}

std::string DosCapitals(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = char(DosUpperCase(uint8_t(c)));
  return out;
}

// The aliases this program was shown, by their spelling in capitals, with
// the host name each stands for; empty where two names share one.
std::map<std::string, std::string>& ShownAliases() {
  static auto* shown = new std::map<std::string, std::string>;
  return *shown;
}

void RememberAlias(const std::string& alias, std::string_view host) {
  auto [at, added] = ShownAliases().emplace(DosCapitals(alias), std::string(host));
  if (!added && at->second != host) at->second.clear();
}

std::string ShownAlias(std::string_view host, bool shortForm) {
  std::string alias = AliasOf(host, shortForm);
  RememberAlias(alias, host);
  return alias;
}

enum class Lookup { Missing, Found, Ambiguous };

// The host entry of dir that a DOS component names: the exact spelling if
// it exists, else the smallest (in byte order) of those equal but for case,
// so that the choice never depends on the order the host lists them in;
// else the one entry whose alias it is. Two entries behind one alias are
// neither taken.
Lookup FindEntry(const std::string& dir, std::string_view dosComponent, std::string& found) {
  std::string wanted = Cp437ToUtf8(dosComponent);
  struct stat st;
  if (lstat(JoinHostPath(dir, wanted).c_str(), &st) == 0) {
    found = wanted;
    return Lookup::Found;
  }
  DIR* d = opendir(dir.c_str());
  if (!d) return Lookup::Missing;
  bool mayBeAlias = dosComponent.find('~') != std::string_view::npos;
  std::optional<std::string> best;
  std::vector<std::string> aliased;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    bool plain = ShownAsItIs(name);
    if (plain && DosNamesEqual(Utf8ToCp437(name), dosComponent)) {
      if (!best || name < *best) best = name;
    } else if (mayBeAlias && ((!plain && DosNamesEqual(AliasOf(name, false), dosComponent)) ||
                              DosNamesEqual(AliasOf(name, true), dosComponent))) {
      aliased.push_back(name);
    }
  }
  closedir(d);
  if (best) {
    found = *best;
    return Lookup::Found;
  }
  if (aliased.size() > 1) return Lookup::Ambiguous;
  if (aliased.empty()) return Lookup::Missing;
  found = aliased[0];
  return Lookup::Found;
}

// The host name a new file gets: the one behind an alias this program was
// shown, else the name as written. Empty when the alias stands for two.
std::string NewHostName(std::string_view dosComponent) {
  if (dosComponent.find('~') != std::string_view::npos) {
    auto at = ShownAliases().find(DosCapitals(dosComponent));
    if (at != ShownAliases().end()) return at->second;
  }
  return Cp437ToUtf8(dosComponent);
}

bool IsHostDir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "C:\" and the DOS names of the host components; a path longer than
// MaxDosDirectory has its components shortened from the first on until it
// fits.
std::string DosFromHostParts(const std::vector<std::string>& parts) {
  std::vector<std::string> names;
  std::size_t length = 2;
  for (const auto& p : parts) {
    names.push_back(DosComponentOfHost(p));
    length += 1 + names.back().size();
  }
  for (std::size_t i = 0; i < parts.size() && length > MaxDosDirectory; ++i) {
    if (parts[i] == "." || parts[i] == "..") continue;
    std::string shorter = ShownAlias(parts[i], true);
    if (shorter.size() >= names[i].size()) continue;
    length -= names[i].size() - shorter.size();
    names[i] = shorter;
  }
  std::string dos = "C:\\";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) dos += '\\';
    dos += names[i];
  }
  return dos;
}

DosPath ResolveOnZ(const std::vector<std::string_view>& components) {
  DosPath out;
  out.drive = DriveZ;
  std::vector<std::string_view> parts;
  for (auto c : components) {
    if (c == ".") continue;
    if (c == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(c);
  }
  if (parts.empty()) {
    out.dos = "Z:\\";
    out.exists = out.isDir = true;
  } else if (parts.size() == 1) {
    bool found = DosNamesEqual(parts[0], CommandComName);
    out.host = found ? std::string(CommandComName) : std::string(parts[0]);
    out.dos = "Z:\\" + out.host;
    out.exists = found;
  } else {
    out.error = DosError::PathNotFound;
  }
  return out;
}
}  // namespace

namespace {
// A: and B: hold no disk: the critical error decides. Ignored, the drive
// answers as an empty disk: its root and nothing else.
DosPath ResolveOnFloppy(uint8_t drive, std::string_view rest) {
  DosPath out;
  out.drive = drive;
  out.dos = std::string(1, char('A' + drive)) + ":\\";
  out.error = DriveNotReady(drive);
  if (out.error) return out;
  bool root = rest.find_first_not_of("\\/.") == std::string_view::npos;
  if (root) {
    out.exists = out.isDir = true;
  } else if (rest.substr(0, rest.find_last_of("\\/") + 1).find_first_not_of("\\/") != std::string_view::npos) {
    out.error = DosError::PathNotFound;
  }
  return out;
}
}  // namespace

std::string JoinHostPath(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

std::string HostParentPath(const std::string& host) {
  std::size_t cut = host.rfind('/');
  return cut == 0 || cut == std::string::npos ? "/" : host.substr(0, cut);
}

bool IsBadDosNameChar(uint8_t c) {
  switch (c) {
    // clang-format off
    case '*': case '?': case '<': case '>': case '|': case '"':
      return true;
    default:
      return c < 0x20;
      // clang-format on
  }
}

std::string DosComponentOfHost(std::string_view hostName) {
  if (ShownAsItIs(hostName)) return Utf8ToCp437(hostName);
  return ShownAlias(hostName, false);
}

std::string HostArgumentToDos(std::string_view word) {
  std::string out;
  std::size_t start = 0;
  while (start <= word.size()) {
    std::size_t end = std::min(word.find('/', start), word.size());
    std::string_view part = word.substr(start, end - start);
    // What the user typed stays as typed where CP437 can carry it, control
    // codes and wildcards included: the DOS services judge them.
    bool carried = true;
    for (std::size_t i = 0; i < part.size() && carried;) {
      long u = DecodeUtf8(part.data(), part.size(), i);
      carried = u >= 0 && (u < 0x80 || Cp437FromUnicode(char32_t(u)) >= 0x7F);
    }
    out += carried ? Utf8ToCp437(part) : DosComponentOfHost(part);
    if (end < word.size()) out += '/';
    start = end + 1;
  }
  return out;
}

uint8_t DosUpperCase(uint8_t c) { return Cp437UpperCase(c); }

bool DosNamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (DosUpperCase(uint8_t(a[i])) != DosUpperCase(uint8_t(b[i]))) return false;
  return true;
}

std::string HostNameForMessage(std::string_view dosName) {
  for (const std::string& word : CommandLineArgs())
    if (!word.empty() && DosNamesEqual(HostArgumentToDos(word), dosName)) return word;
  DosPath path = ResolveDosName(dosName);
  // A device has no host path: it is named as given.
  if (!path.error && path.drive == DriveC && !path.host.empty()) return path.host;
  return Cp437ToUtf8(dosName);
}

DosPath ResolveDosName(std::string_view name) {
  DosPath out;
  if (name.empty()) {
    out.error = DosError::FileNotFound;
    return out;
  }
  if (name.size() > MaxDosName || name.find('\0') != std::string_view::npos) {
    out.error = DosError::PathNotFound;
    return out;
  }
  uint8_t drive = currentDrive;
  std::string_view rest = name;
  if (name.size() >= 2 && name[1] == ':') {
    uint8_t letter = DosUpperCase(uint8_t(name[0]));
    drive = letter >= 'A' && letter <= 'Z' ? uint8_t(letter - 'A') : 0xFF;
    rest = name.substr(2);
  }
  if (IsFloppyDrive(drive)) return ResolveOnFloppy(drive, rest);
  if (drive != DriveC && drive != DriveZ) {
    out.error = DosError::InvalidDrive;
    return out;
  }
  bool absolute = !rest.empty() && IsSeparator(rest[0]);
  bool trailingSeparator = !rest.empty() && IsSeparator(rest.back());
  std::vector<std::string_view> components;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || IsSeparator(rest[i])) {
      if (i > start) components.push_back(rest.substr(start, i - start));
      start = i + 1;
    }
  }
  for (std::size_t i = 0; i < components.size(); ++i)
    for (char c : components[i])
      if (IsBadDosNameChar(uint8_t(c))) {
        out.error = i + 1 == components.size() ? DosError::FileNotFound : DosError::PathNotFound;
        return out;
      }
  if (drive == DriveZ) return ResolveOnZ(components);

  std::vector<std::string> parts;
  if (!absolute) {
    auto cwd = HostCwd();
    if (!cwd) {
      out.error = DosError::PathNotFound;
      return out;
    }
    parts = SplitHost(*cwd);
  }
  auto hostOf = [&] {
    std::string h = "/";
    for (const auto& p : parts) h = JoinHostPath(h, p);
    return h;
  };
  std::string dir = hostOf();
  bool exists = true;
  for (std::size_t i = 0; i < components.size(); ++i) {
    std::string_view c = components[i];
    bool last = i + 1 == components.size();
    if (c == ".") continue;
    if (c == "..") {
      if (!parts.empty()) parts.pop_back();
      dir = hostOf();
      continue;
    }
    if (last && (out.device = DeviceOfComponent(c)) != DosDevice::None) {
      // The device, in whatever directory; the host is not asked.
      out.dos = std::string(DeviceName(out.device));
      out.exists = true;
      return out;
    }
    std::string found;
    Lookup lookup = FindEntry(dir, c, found);
    if (lookup == Lookup::Found) {
      parts.push_back(found);
      dir = JoinHostPath(dir, found);
      if (!last && !IsHostDir(dir)) {
        out.error = DosError::PathNotFound;
        return out;
      }
    } else if (lookup == Lookup::Missing && last && !(found = NewHostName(c)).empty()) {
      parts.push_back(found);
      dir = JoinHostPath(dir, found);
      exists = false;
    } else if (lookup == Lookup::Ambiguous || last) {
      // An alias of two host names names neither.
      out.error = DosError::AccessDenied;
      return out;
    } else {
      out.error = DosError::PathNotFound;
      return out;
    }
  }
  out.drive = DriveC;
  out.host = dir;
  out.dos = DosFromHostParts(parts);
  out.exists = exists;
  if (exists) {
    struct stat st;
    out.exists = lstat(dir.c_str(), &st) == 0;
    out.isDir = IsHostDir(dir);
    if (trailingSeparator && out.exists && !out.isDir) out.error = DosError::PathNotFound;
  }
  return out;
}

std::string HostPathToDos(std::string_view hostPath) {
  std::filesystem::path p{std::string(hostPath)};
  if (p.is_relative()) {
    auto cwd = HostCwd();
    p = std::filesystem::path(cwd ? *cwd : std::string("/")) / p;
  }
  std::string normal = p.lexically_normal().string();
  std::string dos = DosFromHostParts(SplitHost(normal));
  if (normal.size() > 1 && normal.back() == '/') dos += '\\';
  return dos;
}

uint8_t Int21_19_GetCurrentDrive() { return currentDrive; }

uint8_t Int21_0E_SelectDrive(uint8_t drive) {
  if (drive == DriveC || drive == DriveZ) currentDrive = drive;
  return LastDrive;
}

DosResult Int21_47_GetCurrentDir(uint8_t drive, std::string& dir) {
  uint8_t d = drive == 0 ? currentDrive : uint8_t(drive - 1);
  if (IsFloppyDrive(d)) {
    if (uint16_t error = DriveNotReady(d)) return DosFail(error);
    dir.clear();
    return DosOk();
  }
  if (d == DriveZ) {
    dir.clear();
    return DosOk();
  }
  if (d != DriveC) return DosFail(DosError::InvalidDrive);
  auto cwd = HostCwd();
  if (!cwd) return DosFail(DosError::InvalidDrive);
  dir = DosFromHostParts(SplitHost(*cwd)).substr(3);  // without "C:\"
  return DosOk();
}

DosResult Int21_3B_ChangeDir(std::string_view path) {
  DosPath p = ResolveDosName(path);
  if (p.error) return DosFail(p.error == DosError::FileNotFound ? DosError::PathNotFound : p.error);
  if (!p.exists || !p.isDir) return DosFail(DosError::PathNotFound);
  if (p.drive != DriveC) return DosOk();
  if (chdir(p.host.c_str()) != 0) return DosFail(DosErrorFromErrno(errno, DosError::PathNotFound));
  return DosOk();
}

std::string CurrentDirDos() {
  std::string dir;
  Int21_47_GetCurrentDir(0, dir);
  return std::string(1, char('A' + currentDrive)) + ":\\" + dir;
}

void ResetDosNames() { currentDrive = DriveC; }

}  // namespace platform
