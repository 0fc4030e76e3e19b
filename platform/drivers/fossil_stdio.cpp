// The caller on the program's standard input and output: a pseudo-terminal
// that BBS software bridges to its caller, or the pipes of ssh with a
// forced command. No telnet: the bytes are the caller's.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/drivers/fossil.h"
#include "platform/drivers/fossil_line.h"

namespace platform {

namespace {

struct StdioModes {
  bool rawTerminal = false;
  struct termios terminal {};
  // Where the descriptors could not be opened afresh, the flags of the
  // file descriptions shared with whoever started the program.
  int sharedInFlags = -1, sharedOutFlags = -1;
} modes;

void GiveBackModes() {
  if (modes.rawTerminal) tcsetattr(STDIN_FILENO, TCSANOW, &modes.terminal);
  if (modes.sharedInFlags >= 0) fcntl(STDIN_FILENO, F_SETFL, modes.sharedInFlags);
  if (modes.sharedOutFlags >= 0) fcntl(STDOUT_FILENO, F_SETFL, modes.sharedOutFlags);
  modes = StdioModes();
}

// A descriptor of the program's own for fd that does not block. Opened
// afresh where the system lets it (a terminal, a pipe), so the nonblocking
// mode stays ours; otherwise (a socket) a duplicate with the mode set on
// the shared description, which is given back at the end.
int OwnNonblocking(int fd, int access, int& sharedFlags) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  int own = open(path, access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (own >= 0) return own;
  own = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (own < 0) return -1;
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && !(flags & O_NONBLOCK)) {
    sharedFlags = flags;
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  }
  return own;
}

}  // namespace

void ReleaseStdioLine(FossilLine& line) {
  if (line.outFd >= 0) close(line.outFd);
  line.outFd = -1;
  GiveBackModes();
}

bool FossilUseStdio(std::string& error) {
  if (fcntl(STDIN_FILENO, F_GETFL) < 0 || fcntl(STDOUT_FILENO, F_GETFL) < 0) {
    error = "standard input or output is closed";
    return false;
  }
  FossilDetach();
  StdioModes fresh;
  int in = OwnNonblocking(STDIN_FILENO, O_RDONLY, fresh.sharedInFlags);
  // Appending: output redirected into a file goes on behind what is there.
  int out = in < 0 ? -1 : OwnNonblocking(STDOUT_FILENO, O_WRONLY | O_APPEND, fresh.sharedOutFlags);
  modes = fresh;
  if (in < 0 || out < 0) {
    error = std::string("standard input and output: ") + std::strerror(errno);
    if (in >= 0) close(in);
    GiveBackModes();
    return false;
  }
  // A terminal passes every byte as it comes: no echo, no line editing,
  // no signals from Ctrl-C (the caller's key), no line-end translation.
  if (tcgetattr(STDIN_FILENO, &modes.terminal) == 0) {
    struct termios raw = modes.terminal;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    modes.rawTerminal = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
  static bool atExit = false;
  if (!atExit) std::atexit(GiveBackModes);
  atExit = true;
  // A caller who closes the pipe is a lost carrier, not the end of the program.
  signal(SIGPIPE, SIG_IGN);

  FossilLine& line = TheFossilLine();
  line.kind = FossilLine::Stdio;
  line.outFd = out;
  Connected(line, in);
  return true;
}

}  // namespace platform
