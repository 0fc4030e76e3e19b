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

// What a rewrite of an open file changes, by any program, one without
// locks too: which host file it is, its length or its modification time.
// A change of mode, owner, links or access time is no rewrite and changes
// none of them.
struct FileStamp {
  FileIdentity file;
  int64_t size = -1;  // -1: the handle is no open file
  timespec modified{};
  bool operator==(const FileStamp& o) const;
};
FileStamp StampOf(uint16_t handle);
// StampOf, taken once the host's clock has passed the file's modification
// time. The host counts that time in ticks of its clock (a few
// milliseconds): a write in the same tick as the one before leaves the time
// as it was, and a stamp taken in that tick would miss it. So a reader that
// takes this stamp before it reads and StampOf after it sees every write
// made meanwhile. Waits a tick or two at most.
FileStamp SettledStampOf(uint16_t handle);
// Whether the DOS name leads, without a link, to the very file open under
// handle.
bool NameLeadsTo(std::string_view name, uint16_t handle);
// Whether an open of the DOS name now would open the very file open under
// handle: links followed, as an open follows them.
bool NameOpens(std::string_view name, uint16_t handle);

}  // namespace platform
