// Directory entries: delete, rename, attributes, directories, the full
// name and the directory search.
#include "platform/dos/dos_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

#include "platform/codepage.h"
#include "platform/dos/dos_faults.h"
#include "platform/dos/dos_file_kinds.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_sharing.h"
#include "platform/dos/file_identity.h"

namespace platform {

namespace {
std::vector<int> replacedFiles;  // held until the program next waits

constexpr uint8_t SearchableAttributes = AttrHidden | AttrSystem | AttrDirectory;

// A name that cannot be a directory's own name answers "path not found".
uint16_t PathError(uint16_t error) { return error == DosError::FileNotFound ? DosError::PathNotFound : error; }

// The last component of a DOS name as written.
std::string_view LastComponent(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  std::size_t cut = name.find_last_of("\\/");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

void PackTime(time_t t, FindData& dta) {
  struct tm lt;
  localtime_r(&t, &lt);
  if (lt.tm_year < 80) {
    dta.date = (1 << 5) | 1;  // 1 January 1980, the first day DOS knows
    dta.time = 0;
    return;
  }
  int year = std::min(lt.tm_year + 1900 - 1980, 127);
  dta.date = uint16_t(year << 9 | (lt.tm_mon + 1) << 5 | lt.tm_mday);
  dta.time = uint16_t(lt.tm_hour << 11 | lt.tm_min << 5 | lt.tm_sec / 2);
}

// '*' matches any run of characters, '?' one character or none at the end.
bool GlobMatch(std::string_view p, std::string_view s) {
  std::size_t i = 0, j = 0, star = std::string_view::npos, mark = 0;
  while (j < s.size() || (i < p.size() && p[i] == '?')) {
    if (i < p.size() && p[i] == '?') {
      ++i;
      if (j < s.size()) ++j;
    } else if (i < p.size() && p[i] == '*') {
      star = i++;
      mark = j;
    } else if (j < s.size() && i < p.size() && DosUpperCase(uint8_t(p[i])) == DosUpperCase(uint8_t(s[j]))) {
      ++i;
      ++j;
    } else if (star != std::string_view::npos) {
      i = star + 1;
      j = ++mark;
    } else {
      return false;
    }
  }
  while (i < p.size() && p[i] == '*') ++i;
  return i == p.size();
}

void SplitExtension(std::string_view s, std::string_view& base, std::string_view& ext) {
  std::size_t dot = s.rfind('.');
  if (s == "." || s == ".." || dot == std::string_view::npos) {
    base = s;
    ext = {};
  } else {
    base = s.substr(0, dot);
    ext = s.substr(dot + 1);
  }
}
}  // namespace

bool DosWildcardMatch(std::string_view pattern, std::string_view name) {
  std::string_view pb, pe, nb, ne;
  SplitExtension(pattern, pb, pe);
  SplitExtension(name, nb, ne);
  return GlobMatch(pb, nb) && GlobMatch(pe, ne);
}

DosResult Int21_41_Delete(std::string_view name) {
  if (uint16_t f = TakeFault(FaultOp::Delete)) return DosFail(f);
  DosPath p = ResolveDosName(name);
  if (p.error) return DosFail(p.error);
  if (!p.exists) return DosFail(DosError::FileNotFound);
  if (p.drive == DriveZ || p.isDir) return DosFail(DosError::AccessDenied);
  // A link, a pipe or a device is not a file DOS could delete.
  if (!IsPlainHostFile(p.host)) return DosFail(DosError::AccessDenied);
  if (HostAttributes(p.host) & AttrReadOnly) return DosFail(DosError::AccessDenied);
  if (unlink(p.host.c_str()) != 0) return DosFail(DosErrorFromErrno(errno));
  ForgetAttributes(p.host);
  return DosOk();
}

namespace {
// What a rename and a replacement ask alike of the two names: both valid,
// on the same drive, the first one there and not on Z:. 0 or the error.
uint16_t ResolveMove(std::string_view oldName, std::string_view newName, DosPath& from, DosPath& to) {
  from = ResolveDosName(oldName);
  if (from.error) return from.error;
  to = ResolveDosName(newName);
  if (to.error) return PathError(to.error);
  if (from.drive != to.drive) return DosError::NotSameDevice;
  if (!from.exists) return DosError::FileNotFound;
  if (from.drive == DriveZ) return DosError::AccessDenied;
  // Only files and directories move: a link, a pipe or a device is
  // nothing DOS could have named.
  struct stat st;
  if (lstat(from.host.c_str(), &st) != 0) return DosErrorFromErrno(errno);
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return DosError::AccessDenied;
  return 0;
}

// Gives the file behind fd the owner, group and access rights of the file
// it is to replace, so that a rebuild run by another user (root, say)
// neither locks the owner out nor opens a private file to others. What
// the process may not set stays as it is.
void TakeOwnerAndMode(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, uid_t(-1), old.st_gid) != 0) errno = 0;
  if (fchmod(fd, old.st_mode & 07777) != 0) errno = 0;
}
}  // namespace

DosResult Int21_56_Rename(std::string_view oldName, std::string_view newName) {
  if (uint16_t f = TakeFault(FaultOp::Rename)) return DosFail(f);
  DosPath from, to;
  if (uint16_t error = ResolveMove(oldName, newName, from, to)) return DosFail(error);
  std::string target = to.host;
  if (to.exists) {
    if (!SameFile(IdentityOfHostName(from.host), IdentityOfHostName(to.host))) return DosFail(DosError::AccessDenied);
    // Named by its alias, a file keeps its host name.
    std::string_view own = LastComponent(to.host);
    if (!ShownAsItIs(own) || !DosNamesEqual(Utf8ToCp437(own), LastComponent(newName))) return DosOk();
    // The same file under another spelling: a change of case only.
    target = JoinHostPath(HostParentPath(to.host), Cp437ToUtf8(LastComponent(newName)));
  }
  if (target == from.host) return DosOk();
  if (rename(from.host.c_str(), target.c_str()) != 0)
    return DosFail(errno == EINVAL ? DosError::AccessDenied : DosErrorFromErrno(errno, DosError::PathNotFound));
  MoveAttributes(from.host, target);
  return DosOk();
}

namespace {
// ReplaceFile without the fault hook; stillSo, when given, is asked last
// before the rename, and the replacement is refused (32) when it says no.
DosResult Replace(std::string_view oldName, std::string_view newName, const std::function<bool()>& stillSo) {
  DosPath from, to;
  if (uint16_t error = ResolveMove(oldName, newName, from, to)) return DosFail(error);
  if (from.isDir || to.isDir) return DosFail(DosError::AccessDenied);
  if (to.exists && SameFile(IdentityOfHostName(from.host), IdentityOfHostName(to.host))) return DosOk();
  // Both must be plain files: a link in the target's place would be
  // replaced instead of the file it leads to (callers resolve it first),
  // and a pipe or a device is no file to replace.
  if (!IsPlainHostFile(from.host) || (to.exists && !IsPlainHostFile(to.host))) return DosFail(DosError::AccessDenied);
  if (to.exists && (HostAttributes(to.host) & AttrReadOnly)) return DosFail(DosError::AccessDenied);
  // Owner and rights are set on the file itself, through a descriptor,
  // never through a name that could lead elsewhere meanwhile.
  uint16_t error;
  int fd = OpenDosHostFile(from.host, O_RDONLY | O_NOFOLLOW, error);
  if (fd < 0) return DosFail(error);
  struct stat old;
  if (to.exists && stat(to.host.c_str(), &old) == 0) TakeOwnerAndMode(fd, old);
  close(fd);
  // Held open across the rename, the replaced file is freed when it is let
  // go of, not inside the rename: freeing a large file can take longer than
  // writing it, and the user should not wait for that.
  int replaced = to.exists ? open(to.host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) : -1;
  if (stillSo && !stillSo()) {
    if (replaced >= 0) close(replaced);
    return DosFail(SharingViolation);
  }
  if (rename(from.host.c_str(), to.host.c_str()) != 0) {
    if (replaced >= 0) close(replaced);
    return DosFail(DosErrorFromErrno(errno, DosError::PathNotFound));
  }
  if (replaced >= 0) replacedFiles.push_back(replaced);
  MoveAttributes(from.host, to.host);
  // The new directory entry is what keeps the data: put it on the disk too.
  // The rename itself has happened, so a directory that cannot be committed
  // is no failure of it.
  int dir = open(HostParentPath(to.host).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return DosOk();
}
}  // namespace

DosResult ReplaceFile(std::string_view oldName, std::string_view newName) {
  if (uint16_t f = TakeFault(FaultOp::Rename)) return DosFail(f);
  return Replace(oldName, newName, nullptr);
}

DosResult ReplaceHeldFile(std::string_view oldName, std::string_view newName, uint16_t rebuild, uint16_t held,
                          const FileStamp* stamp) {
  if (uint16_t f = TakeFault(FaultOp::Rename)) return DosFail(f);
  return Replace(oldName, newName, [&] {
    return NameLeadsTo(oldName, rebuild) && NameLeadsTo(newName, held) && (!stamp || StampOf(held) == *stamp);
  });
}

void LetGoOfReplacedFiles() {
  for (int fd : replacedFiles) close(fd);
  replacedFiles.clear();
}

DosResult Int21_4300_GetAttributes(std::string_view name) {
  DosPath p = ResolveDosName(name);
  if (p.error) return DosFail(p.error);
  if (!p.exists) return DosFail(DosError::FileNotFound);
  if (p.drive == DriveZ) return DosOk(p.isDir ? AttrDirectory : AttrArchive);
  return DosOk(HostAttributes(p.host));
}

DosResult Int21_4301_SetAttributes(std::string_view name, uint16_t attributes) {
  DosPath p = ResolveDosName(name);
  if (p.error) return DosFail(p.error);
  if (!p.exists) return DosFail(DosError::FileNotFound);
  if (p.drive == DriveZ) return DosFail(DosError::AccessDenied);
  uint16_t structural = p.isDir ? AttrVolume : AttrVolume | AttrDirectory;
  if (attributes & (structural | 0xFF00)) return DosFail(DosError::AccessDenied);
  struct stat st;
  if (stat(p.host.c_str(), &st) != 0) return DosFail(DosErrorFromErrno(errno));
  mode_t mode = (attributes & AttrReadOnly) ? st.st_mode & ~mode_t(0222) : st.st_mode | S_IWUSR;
  if ((mode & 07777) != (st.st_mode & 07777) && chmod(p.host.c_str(), mode & 07777) != 0)
    return DosFail(DosErrorFromErrno(errno));
  RememberAttributes(p.host, uint8_t(attributes));
  return DosOk();
}

DosResult Int21_39_MakeDir(std::string_view name) {
  DosPath p = ResolveDosName(name);
  if (p.error) return DosFail(PathError(p.error));
  if (p.drive == DriveZ || p.exists) return DosFail(DosError::AccessDenied);
  if (mkdir(p.host.c_str(), 0777) != 0) return DosFail(DosErrorFromErrno(errno, DosError::PathNotFound));
  return DosOk();
}

DosResult Int21_3A_RemoveDir(std::string_view name) {
  DosPath p = ResolveDosName(name);
  if (p.error) return DosFail(PathError(p.error));
  if (!p.exists || !p.isDir) return DosFail(DosError::PathNotFound);
  if (p.drive == DriveZ || p.host == "/") return DosFail(DosError::CurrentDirectory);
  if (SameFile(IdentityOfHostName(p.host), IdentityOfHostName("."))) return DosFail(DosError::CurrentDirectory);
  if (rmdir(p.host.c_str()) != 0)
    return DosFail(errno == ENOTEMPTY || errno == EEXIST ? DosError::AccessDenied
                                                         : DosErrorFromErrno(errno, DosError::PathNotFound));
  ForgetAttributes(p.host);
  return DosOk();
}

DosResult Int21_60_Truename(std::string_view name, std::string& full) {
  DosPath p = ResolveDosName(name);
  if (p.error) return DosFail(p.error);
  full = p.dos;
  // As DOS names the place a substituted drive stands for, a symbolic
  // link is named by the file it leads to.
  struct stat st;
  if (p.exists && p.drive == DriveC && lstat(p.host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char* real = realpath(p.host.c_str(), nullptr);
    if (real) {
      full = HostPathToDos(real);
      free(real);
    }
  }
  return DosOk();
}

DosResult Int21_4E_FindFirst(std::string_view pattern, uint16_t attributes, FindData& dta) {
  dta = FindData{};
  std::string_view last = LastComponent(pattern);
  std::string dirPart(pattern.substr(0, pattern.size() - last.size()));
  DosPath d = ResolveDosName(dirPart + ".");
  if (d.error) return DosFail(PathError(d.error));
  if (!d.exists || !d.isDir) return DosFail(DosError::PathNotFound);
  dta.searchAttributes = uint8_t(attributes);
  if (last.empty() || attributes == AttrVolume) return DosFail(DosError::NoMoreFiles);
  std::vector<std::string> found;
  if (d.drive == DriveZ) {
    if (DosWildcardMatch(last, CommandComName)) found.emplace_back(CommandComName);
  } else {
    dta.directory = d.host;
    if (d.host != "/") {
      for (const char* dots : {".", ".."})
        if (DosWildcardMatch(last, dots)) found.emplace_back(dots);
    }
    if (DIR* dir = opendir(d.host.c_str())) {
      std::vector<std::string> names;
      while (dirent* e = readdir(dir)) {
        std::string host = e->d_name;
        if (host == "." || host == "..") continue;
        if (DosWildcardMatch(last, DosComponentOfHost(host))) names.push_back(host);
      }
      closedir(dir);
      std::sort(names.begin(), names.end());
      found.insert(found.end(), names.begin(), names.end());
    }
  }
  // Kept in reverse, so that each step takes the last.
  dta.pending.assign(found.rbegin(), found.rend());
  return Int21_4F_FindNext(dta);
}

DosResult Int21_4F_FindNext(FindData& dta) {
  while (!dta.pending.empty()) {
    std::string name = std::move(dta.pending.back());
    dta.pending.pop_back();
    if (dta.directory.empty()) {  // drive Z:
      dta.attributes = AttrArchive;
      dta.size = 0;
      dta.date = (1 << 5) | 1;
      dta.time = 0;
      dta.name = name;
      return DosOk();
    }
    // clang-format off
    std::string host = name == "." ? dta.directory : name == ".." ? HostParentPath(dta.directory) : JoinHostPath(dta.directory, name);
    // clang-format on
    struct stat st;
    if (stat(host.c_str(), &st) != 0) continue;  // gone since the search began
    uint8_t attr = HostAttributes(host);
    if (attr & SearchableAttributes & ~dta.searchAttributes) continue;
    dta.attributes = attr;
    dta.size = S_ISDIR(st.st_mode) ? 0 : uint32_t(std::min<uint64_t>(uint64_t(st.st_size), 0xFFFFFFFFu));
    PackTime(st.st_mtime, dta);
    dta.name = DosComponentOfHost(name);
    return DosOk();
  }
  return DosFail(DosError::NoMoreFiles);
}

}  // namespace platform
