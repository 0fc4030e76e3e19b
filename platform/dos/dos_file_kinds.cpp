#include "platform/dos/dos_file_kinds.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos_errors.h"

namespace platform {

uint16_t DosFileKindError(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return DosError::AccessDenied;
  if (uint64_t(st.st_size) > MaxDosFileLength) return DosError::AccessDenied;
  return 0;
}

int OpenDosHostFile(const std::string& host, int flags, uint16_t& error) {
  error = 0;
  // Non-blocking, so that a pipe put in a file's place cannot hold the
  // program in open(2); the file itself is then checked on its descriptor.
  int fd = open(host.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = errno == ENXIO ? DosError::AccessDenied : DosErrorFromErrno(errno);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    error = DosErrorFromErrno(errno);
  } else {
    error = DosFileKindError(st);
  }
  int fl = error ? -1 : fcntl(fd, F_GETFL);
  if (!error && (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0)) error = DosErrorFromErrno(errno);
  if (error) {
    close(fd);
    return -1;
  }
  return fd;
}

bool IsPlainHostFile(const std::string& host) {
  struct stat st;
  return lstat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsReadOnlyHostFile(const std::string& host, const struct stat& st) {
  // DOS's read-only attribute is the owner's write bit, also for root.
  return !(st.st_mode & S_IWUSR) || access(host.c_str(), W_OK) != 0;
}

HostFileKind KindOfHostFile(const std::string& host) {
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return HostFileKind::Missing;
  if (S_ISDIR(st.st_mode)) return HostFileKind::Directory;
  if (S_ISFIFO(st.st_mode)) return HostFileKind::Pipe;
  if (S_ISSOCK(st.st_mode)) return HostFileKind::Socket;
  if (!S_ISREG(st.st_mode)) return HostFileKind::Device;
  if (uint64_t(st.st_size) > MaxDosFileLength) return HostFileKind::TooLong;
  if (IsReadOnlyHostFile(host, st)) return HostFileKind::ReadOnly;
  return HostFileKind::Plain;
}

}  // namespace platform
