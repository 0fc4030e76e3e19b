// Which host file a name or a handle leads to, and the stamp of an open
// file that shows whether any program, one without locks too, rewrote it.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace platform {

// The device and inode of a host file: the same through every name, link
// and handle that leads to it, and no other file's while it exists.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool known = false;  // false: no host file (a device, a name that leads nowhere)
};
// Whether a and b are the same host file; an unknown identity is no file's.
bool SameFile(const FileIdentity& a, const FileIdentity& b);

FileIdentity IdentityOf(const struct stat& st);
// The entry under the host name itself: a link is not followed.
FileIdentity IdentityOfHostName(const std::string& host);
// The file behind a DOS handle: IdentityOfHandle in platform/dos/dos_files.h.

// Which host file an open handle is, and its length and times as the host
// tells them now. A write by any program, one without locks too, changes
// the length or the times.
struct FileStamp {
  FileIdentity file;
  int64_t size = -1;  // -1: the handle is no open file
  timespec modified{};
  timespec changed{};
  bool operator==(const FileStamp& o) const;
};
FileStamp StampOf(uint16_t handle);
// Whether the DOS name leads, without a link, to the very file open under
// handle.
bool NameLeadsTo(std::string_view name, uint16_t handle);

}  // namespace platform
