#include "platform/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/codepage.h"
#include "platform/critical_error.h"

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

// The host entry of dir that a DOS component names: the exact spelling if
// it exists, else the smallest (in byte order) of those equal but for case,
// so that the choice never depends on the order the host lists them in.
// Host names without an exact CP437 form only match exactly.
std::optional<std::string> FindEntry(const std::string& dir, std::string_view dosComponent) {
  std::string wanted = Cp437ToUtf8(dosComponent);
  struct stat st;
  if (lstat(JoinHostPath(dir, wanted).c_str(), &st) == 0) return wanted;
  DIR* d = opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string asDos = Utf8ToCp437(name);
    if (Cp437ToUtf8(asDos) != name) continue;
    if (DosNamesEqual(asDos, dosComponent) && (!best || name < *best)) best = name;
  }
  closedir(d);
  return best;
}

bool IsHostDir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string DosFromHostParts(const std::vector<std::string>& parts) {
  std::string dos = "C:\\";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) dos += '\\';
    dos += Utf8ToCp437(parts[i]);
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

uint8_t DosUpperCase(uint8_t c) {
  if (c >= 'a' && c <= 'z') return uint8_t(c - 32);
  switch (c) {
    case 0x81: return 0x9A;  // ü
    case 0x84: return 0x8E;  // ä
    case 0x94: return 0x99;  // ö
    case 0x82: return 0x90;  // é
    case 0x86: return 0x8F;  // å
    case 0x87: return 0x80;  // ç
    case 0x91: return 0x92;  // æ
    case 0xA4: return 0xA5;  // ñ
    default: return c;
  }
}

bool DosNamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (DosUpperCase(uint8_t(a[i])) != DosUpperCase(uint8_t(b[i]))) return false;
  return true;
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
    auto found = FindEntry(dir, c);
    if (found) {
      parts.push_back(*found);
      dir = JoinHostPath(dir, *found);
      if (!last && !IsHostDir(dir)) {
        out.error = DosError::PathNotFound;
        return out;
      }
    } else if (last) {
      parts.push_back(Cp437ToUtf8(c));
      dir = JoinHostPath(dir, parts.back());
      exists = false;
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
  std::string dos = "C:";
  for (char c : Utf8ToCp437(normal)) dos += c == '/' ? '\\' : c;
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
  std::string out;
  for (char c : Utf8ToCp437(*cwd)) out += c == '/' ? '\\' : c;
  while (!out.empty() && out[0] == '\\') out.erase(0, 1);
  dir = out;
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
