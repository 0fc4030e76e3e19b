#include "platform/dos/dos_sharing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_faults.h"
#include "platform/dos/dos_file_kinds.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/file_identity.h"

namespace platform {

namespace {
// Far beyond the 4 GiB a DOS file can reach, and beyond where record locks
// of data could ever lie.
constexpr off_t LockBase = off_t(0x7FFFFFFF00000000);
constexpr off_t ByteReading = LockBase + 0;
constexpr off_t ByteWriting = LockBase + 1;
constexpr off_t ByteDeniesReading = LockBase + 2;
constexpr off_t ByteDeniesWriting = LockBase + 3;
constexpr off_t ByteShareMode = LockBase + 4;
// One byte per process for its compatibility-mode opens; process ids stay
// below 2^22 on Linux.
constexpr off_t CompatBase = LockBase + 0x100;
constexpr off_t PidSpan = off_t(1) << 22;

// 0 or errno.
int Place(int fd, short type, off_t at, off_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = length;
  return fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 0 : errno;
}

// Whether another open description holds a lock on a byte of the range.
bool HeldByOthers(int fd, off_t at, off_t length) {
  if (length <= 0) return false;
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = length;
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

bool NoLocksHere(int error) { return error == EINVAL || error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS; }

uint16_t sharingRetries = DefaultSharingRetries, sharingPause = DefaultSharingPause;

void PauseBeforeRetry() {
  timespec until;
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_nsec += long(sharingPause % 1000) * 1000000L;
  until.tv_sec += sharingPause / 1000 + until.tv_nsec / 1000000000L;
  until.tv_nsec %= 1000000000L;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {}
}

uint16_t TryToTakeLocks(int fd, uint8_t mode, bool readOnlyFile) {
  const uint8_t access = mode & 7;
  uint8_t share = mode & ShareModeMask;
  const bool compatOpen = share == ShareCompatibility;
  if (compatOpen && access == OpenRead && readOnlyFile) share = ShareDenyWrite;
  const bool asCompat = share == ShareCompatibility;
  const bool reads = access != OpenWrite, writes = access != OpenRead;
  const bool deniesReading = share == ShareDenyAll || share == ShareDenyRead;
  const bool deniesWriting = share == ShareDenyAll || share == ShareDenyWrite;
  const off_t own = CompatBase + off_t(getpid()) % PidSpan;

  // Own locks first, then the look at the others'.
  off_t mine[5];
  int count = 0;
  if (reads) mine[count++] = ByteReading;
  if (writes) mine[count++] = ByteWriting;
  if (deniesReading) mine[count++] = ByteDeniesReading;
  if (deniesWriting) mine[count++] = ByteDeniesWriting;
  mine[count++] = asCompat ? own : ByteShareMode;
  for (int i = 0; i < count; ++i) {
    int error = Place(fd, F_RDLCK, mine[i], 1);
    if (error == 0) continue;
    if (NoLocksHere(error)) return 0;
    if (error == EBADF) break;  // open for writing only: it can still look
    Place(fd, F_UNLCK, LockBase, 0);
    return SharingViolation;
  }

  uint16_t refused = 0;
  if (asCompat) {
    if (HeldByOthers(fd, ByteShareMode, 1) || HeldByOthers(fd, CompatBase, own - CompatBase) ||
        HeldByOthers(fd, own + 1, CompatBase + PidSpan - own - 1))
      refused = SharingViolation;
  } else if (HeldByOthers(fd, CompatBase, PidSpan)) {
    refused = SharingViolation;
  } else if ((reads && HeldByOthers(fd, ByteDeniesReading, 1)) || (writes && HeldByOthers(fd, ByteDeniesWriting, 1)) ||
             (deniesReading && HeldByOthers(fd, ByteReading, 1)) ||
             (deniesWriting && HeldByOthers(fd, ByteWriting, 1))) {
    refused = compatOpen ? SharingViolation : DosError::AccessDenied;
  }
  if (refused) Place(fd, F_UNLCK, LockBase, 0);
  return refused;
}
}  // namespace

DosResult Int21_440B_SetSharingRetry(uint16_t pause, uint16_t retries) {
  sharingPause = pause;
  sharingRetries = retries;
  return DosOk();
}

uint16_t TakeSharingLocks(int fd, uint8_t mode, bool readOnlyFile) {
  uint16_t refused = TryToTakeLocks(fd, mode, readOnlyFile);
  for (uint16_t tried = 0; refused && tried < sharingRetries; ++tried) {
    if (uint16_t fault = TakeFault(FaultOp::SharingRetry)) return fault;
    PauseBeforeRetry();
    refused = TryToTakeLocks(fd, mode, readOnlyFile);
  }
  return refused;
}

uint16_t ShareCreatedFile(int fd, const std::string& host, bool existed) {
  if (uint16_t busy = TakeSharingLocks(fd, OpenReadWrite | ShareCompatibility, false)) return busy;
  if (existed) return ftruncate(fd, 0) == 0 ? 0 : DosErrorFromErrno(errno);
  struct stat held;
  if (fstat(fd, &held) != 0 || !SameFile(IdentityOf(held), IdentityOfHostName(host))) return SharingViolation;
  return 0;
}

namespace {
// The deletion's last step, as 41h but for the file held alone: another
// program may put a file of its own under the name even now. The name is
// taken to one of our own in one move, and only when what it took along is
// the file held is that deleted; another file goes back (32), and if the
// name was taken once more meanwhile it stays where it went, for nothing
// but the file held is ever deleted. A file system that cannot move
// without replacing gets the plain deletion.
uint16_t DeleteNameOfHeld(const std::string& host, const struct stat& held) {
  if (uint16_t f = TakeFault(FaultOp::Delete)) return f;
  if (HostAttributes(host) & AttrReadOnly) return DosError::AccessDenied;
  static unsigned moves = 0;
  const std::string aside =
      host.substr(0, host.rfind('/') + 1) + ".deleting-" + std::to_string(getpid()) + "-" + std::to_string(++moves);
  if (renameat2(AT_FDCWD, host.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == ENOENT) return 0;  // taken away meanwhile: the name is free
    if (errno != EINVAL && errno != ENOSYS) return DosErrorFromErrno(errno);
    if (unlink(host.c_str()) != 0) return DosErrorFromErrno(errno);
  } else {
    const bool ours = SameFile(IdentityOf(held), IdentityOfHostName(aside));
    if (!ours || unlink(aside.c_str()) != 0) {
      const uint16_t error = ours ? DosErrorFromErrno(errno) : SharingViolation;
      renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, host.c_str(), RENAME_NOREPLACE);
      return error;
    }
  }
  ForgetAttributes(host);
  return 0;
}
}  // namespace

uint16_t DeleteIfUnused(std::string_view name) {
  DosPath p = ResolveDosName(name);
  if (p.error || !p.exists || p.isDir || p.drive != DriveC) return Int21_41_Delete(name).error;
  // Only a plain file is opened to look: never a device, a pipe or a link.
  if (!IsPlainHostFile(p.host)) return Int21_41_Delete(name).error;
  int fd = open(p.host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0 && errno == EACCES) fd = open(p.host.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // Nothing to hold: what cannot be told apart from a file in use stays.
    if (errno == EACCES) return DosError::AccessDenied;
    return Int21_41_Delete(name).error;
  }
  struct stat held;
  uint16_t error = 0;
  if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
    error = Int21_41_Delete(name).error;  // refuses what is no plain file
  } else if (TakeSharingLocks(fd, OpenRead | ShareCompatibility, false) != 0) {
    error = SharingViolation;
  } else if (uint16_t fault = TakeFault(FaultOp::DeleteHeld)) {
    error = fault;
  } else if (FileIdentity now = IdentityOfHostName(p.host); !now.known) {
    error = 0;  // its holder took it away while we waited (a rebuild put in place): the name is free
  } else if (!SameFile(IdentityOf(held), now)) {
    error = SharingViolation;  // another program put a file of its own there meanwhile
  } else {
    error = DeleteNameOfHeld(p.host, held);
  }
  close(fd);
  return error;
}

}  // namespace platform
