#include "door/node_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/dos/dos_names.h"
#include "platform/machine.h"

namespace door {

namespace {

int heldFd = -1;

// The lock belongs to the open file description: nothing else in the
// program can drop it by closing another descriptor of the same file, and
// the kernel lets go of it when the door ends.
bool Lock(int fd) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &whole) == 0;
}

// Why a node file is no lock to take: what stands under its name, or the
// host's reason.
std::string NotALock(const struct stat& st, int why) {
  if (S_ISLNK(st.st_mode)) return "a symbolic link, not followed";
  if (S_ISDIR(st.st_mode)) return "a directory";
  if (!S_ISREG(st.st_mode)) return "no plain file";
  return std::strerror(why);
}

}  // namespace

uint8_t TakeFreeNode(const std::string& dir, std::string& error, std::vector<std::string>& passedOver) {
  ReleaseNode();
  platform::DosPath where = platform::ResolveDosName(dir);
  if (where.error || !where.exists || !where.isDir) {
    error = dir + " is no directory for the node locks";
    return 0;
  }
  for (int node = FirstAutoNode; node <= LastAutoNode; ++node) {
    std::string name = platform::JoinHostPath(where.host, "DoorNode." + std::to_string(node));
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0666);
    struct stat st;
    if (fd < 0) {
      int why = errno;
      // Whatever stands there and cannot be opened as a plain file of our
      // own costs this node only; a directory that takes no file costs all.
      if (lstat(name.c_str(), &st) != 0) {
        error = "cannot make the node lock " + name + ": " + std::strerror(why);
        return 0;
      }
      passedOver.push_back(name + " passed over: " + NotALock(st, why));
      continue;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      passedOver.push_back(name + " passed over: " + NotALock(st, 0));
      close(fd);
      continue;
    }
    if (Lock(fd)) {
      heldFd = fd;
      return uint8_t(node);
    }
    int why = errno;
    close(fd);
    if (why != EAGAIN && why != EACCES) {
      error = "cannot lock " + name + ": " + std::strerror(why);
      return 0;
    }
  }
  error = "every node from " + std::to_string(FirstAutoNode) + " to " + std::to_string(LastAutoNode) + " is in use";
  return 0;
}

void ReleaseNode() {
  if (heldFd >= 0) close(heldFd);
  heldFd = -1;
}

namespace {
// A power-on ends the program that held the node.
const bool nodeReset = platform::ResetAtPowerOn("door/node_lock", ReleaseNode);
}  // namespace

}  // namespace door
