/*
 * Identifies files by device and inode and builds stamps from the descriptor behind a DOS handle.
 * A failed lookup gives an unknown identity or a stamp of size -1 instead of an error. The two
 * name checks resolve the DOS name first, then compare its host entry with the file under the
 * handle.
 */
#include "platform/dos/file_identity.h"

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_names.h"

namespace platform {

namespace {
bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// A time in the future (a file touched ahead) is not waited for.
constexpr int MostTicksToWait = 3;
}  // namespace

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

FileIdentity IdentityOf(const struct stat& st) { return FileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino), true}; }

FileIdentity IdentityOfHostName(const std::string& host) {
  struct stat st;
  return lstat(host.c_str(), &st) == 0 ? IdentityOf(st) : FileIdentity{};
}

bool FileStamp::operator==(const FileStamp& o) const {
  // SameFile is false for two unknown identities, so that pair is admitted separately; without it
  // two stamps of handles with no open file would never be equal.
  return (SameFile(file, o.file) || (!file.known && !o.file.known)) && size == o.size && SameTime(modified, o.modified);
}

FileStamp StampOf(uint16_t handle) {
  FileStamp s;
  struct stat st;
  int fd = HostDescriptor(handle);
  if (fd < 0 || fstat(fd, &st) != 0) return s;
  s.file = IdentityOf(st);
  s.size = int64_t(st.st_size);
  s.modified = st.st_mtim;
  return s;
}

FileStamp SettledStampOf(uint16_t handle) {
  timespec tick;
  if (clock_getres(CLOCK_REALTIME_COARSE, &tick) != 0) tick = timespec{0, 10000000};
  for (int waited = 0;; ++waited) {
    FileStamp s = StampOf(handle);
    timespec now;
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    // The time must lie strictly before the clock: a file modified in the current tick is stamped
    // afresh after each sleep until the clock moves on. One dated ahead is returned after three
    // sleeps, a handle with no open file at once.
    if (s.size < 0 || Before(s.modified, now) || waited == MostTicksToWait) return s;
    nanosleep(&tick, nullptr);
  }
}

bool NameLeadsTo(std::string_view name, uint16_t handle) {
  DosPath p = ResolveDosName(name);
  if (p.error || !p.exists || p.drive != DriveC) return false;
  struct stat named;
  return lstat(p.host.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
         SameFile(IdentityOf(named), IdentityOfHandle(handle));
}

bool NameOpens(std::string_view name, uint16_t handle) {
  DosPath p = ResolveDosName(name);
  if (p.error || !p.exists || p.drive != DriveC) return false;
  struct stat named;
  return stat(p.host.c_str(), &named) == 0 && SameFile(IdentityOf(named), IdentityOfHandle(handle));
}

}  // namespace platform
