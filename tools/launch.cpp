// launch: runs one command line through the program launcher on the
// virtual PC, as the editor's DOS shell runs the interpreter: the program's
// memory swapped out meanwhile, the child on this terminal. Then the
// launcher's result as four hexadecimal digits on a line of its own (a
// line end first when the child's output stopped inside a line).
//   launch "DIR /W"      launch "C:\UTIL\LIST.COM README.TXT"      launch ""
// The arguments are joined by blanks into the one command line; --help
// alone shows how.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "launcher/run_command.h"
#include "platform/host/terminal_modes.h"
#include "runtime/program_end.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: launch COMMAND LINE...\n"
    "Runs one DOS command line through PIVARA's program launcher on the virtual\n"
    "PC, its memory swapped out meanwhile as for ALT-J, and prints the launcher's\n"
    "result as four hexadecimal digits (00cc: the program ended with exit code cc).\n"
    "The arguments are joined by blanks into the one line.\n"
    "\n"
    "  launch \"\"                          the interpreter alone, until exit\n"
    "  launch \"dir\"                       through the interpreter: /C dir\n"
    "  launch \"C:\\util\\list.com a.txt\"    a program with a path runs directly\n"
    "  launch \"sort <in.txt >out.txt\"     redirections done by the launcher\n"
    "\n"
    "Folders: \\ and / both separate them in the name of the program to run and in\n"
    "every name a program gives DOS. In the file name of a redirection (<, >, >>,\n"
    ">&) and in COMSPEC, / ends the name, as DOS reads it there (so do blank, tab\n"
    "and ; , = + \" [ ] | < >): launch 'echo x >nodir/y.txt' writes \"x /y.txt\" into\n"
    "a file named nodir. Write \\ there: launch 'echo x >nodir\\y.txt'.\n"
    "\n"
    "Environment: COMSPEC (the interpreter, Z:\\COMMAND.COM: $SHELL, else /bin/sh),\n"
    "PATH, TEMP (also TMP, TEMP4DOS, TMPARC: where the swap file may go), DOSPC\n"
    "(the virtual PC, e.g. ems=0,xms=0).\n"
    "More in docs/dos-shell.md of the source tree.\n";

bool AsksForHelp(int argc, char** argv) {
  if (argc != 2) return false;
  std::string_view a = argv[1];
  return a == "--help" || a == "-h";
}

// How long a terminal may take to say where its cursor is; one that says
// nothing is taken to stand at the start of a line.
constexpr int kReportWaitMs = 500;

// The terminal's answer to the cursor position request: the column, or 0.
// Not asked while typed lines wait, which the answer would be read among,
// nor from the background, where setting the terminal's modes stops us.
int CursorColumn(int fd) {
  int waiting = 0;
  if (tcgetpgrp(fd) != getpgrp() || ioctl(fd, FIONREAD, &waiting) != 0 || waiting > 0) return 0;
  if (!platform::host::EnterRawMode(fd)) return 0;
  std::string reply;
  if (write(fd, "\033[6n", 4) == 4) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReportWaitMs);
    while (reply.empty() || reply.back() != 'R') {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{fd, POLLIN, 0};
      char c;
      if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0 || read(fd, &c, 1) != 1) break;
      reply += c;
    }
  }
  platform::host::LeaveRawMode();
  // ESC [ row ; column R, after whatever was typed ahead.
  std::size_t start = reply.rfind("\033["), semicolon = reply.rfind(';');
  if (reply.empty() || reply.back() != 'R' || start == std::string::npos || semicolon < start) return 0;
  return std::atoi(reply.c_str() + semicolon + 1);
}

// Whether what stands on standard output so far ends with a line end (or
// is nothing): on a terminal where its cursor is, in a file its last byte.
// A pipe keeps no record; it is taken to.
bool OutputEndsALine() {
  struct stat out;
  if (fstat(1, &out) != 0) return true;
  if (isatty(1)) {
    int keys = platform::host::KeyboardTerminal();
    struct stat in;
    if (keys < 0 || fstat(keys, &in) != 0 || in.st_rdev != out.st_rdev) return true;
    return CursorColumn(keys) <= 1;
  }
  if (!S_ISREG(out.st_mode) || out.st_size == 0) return true;
  int fd = open("/proc/self/fd/1", O_RDONLY | O_CLOEXEC);
  char last = '\n';
  if (fd >= 0) {
    if (pread(fd, &last, 1, out.st_size - 1) != 1) last = '\n';
    close(fd);
  }
  return last == '\n';
}

void LaunchBody() {
  // Ctrl-C in the child is the child's, and the terminal is ours again
  // after it, however it ended.
  platform::host::InstallTerminalSignals(nullptr);
  launcher::LauncherInit();
  std::string line;
  for (int i = 1; i <= rt::ParamCount(); ++i) {
    if (i > 1) line += ' ';
    line += rt::ParamStr(i);
  }
  uint16_t result = launcher::RunCommand(line);
  std::fflush(stdout);
  std::printf("%s%04X\n", OutputEndsALine() ? "" : "\n", result);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // Alone on the line: no DOS command is called so.
  if (AsksForHelp(argc, argv)) {
    std::fwrite(kHelp.data(), 1, kHelp.size(), stdout);
    return 0;
  }
  return rt::RunProgram(argc, argv, LaunchBody);
}
