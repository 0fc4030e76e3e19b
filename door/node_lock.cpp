#include "door/node_lock.h"

#include <errno.h>
#include <fcntl.h>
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

}  // namespace

uint8_t TakeFreeNode(const std::string& dir, std::string& error) {
  ReleaseNode();
  platform::DosPath where = platform::ResolveDosName(dir);
  if (where.error || !where.exists || !where.isDir) {
    error = dir + " is no directory for the node locks";
    return 0;
  }
  for (int node = FirstAutoNode; node <= LastAutoNode; ++node) {
    std::string name = platform::JoinHostPath(where.host, "DoorNode." + std::to_string(node));
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);
    if (fd < 0) {
      error = "cannot make the node lock " + name + ": " + std::strerror(errno);
      return 0;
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
