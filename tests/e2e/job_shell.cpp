/*
 * Forks the job into its own process group, then loops on waitpid. At a stop or an end the parent
 * takes the terminal back and compares its modes with those saved before the fork. A stop waits
 * for a line and resumes the job; an end exits with the job's code.
 */
#include "tests/e2e/job_shell.h"

#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace e2e {

namespace {

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

void Say(const std::string& text) {
  std::string line = "\r\n" + text + "\r\n";
  [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, line.data(), line.size());
}

std::string Verdict(const termios& before) {
  termios now{};
  tcgetattr(STDIN_FILENO, &now);
  return SameModes(before, now) ? kModesKept : kModesChanged;
}

// Accepts \r too, since a stopped job may leave CR-to-NL translation off.
void ReadLine() {
  char c;
  while (read(STDIN_FILENO, &c, 1) == 1 && c != '\n' && c != '\r') {}
}

}  // namespace

void RunAsJob(const char* binary, char* const argv[], char* const envp[]) {
  termios before{};
  tcgetattr(STDIN_FILENO, &before);
  for (int sig : {SIGTTOU, SIGTTIN, SIGTSTP, SIGHUP}) signal(sig, SIG_IGN);
  pid_t job = fork();
  if (job < 0) _exit(125);
  if (job == 0) {
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
    // Only after tcsetpgrp, which would stop a background caller by SIGTTOU; ignored signals would
    // stay ignored across execve.
    for (int sig : {SIGTTOU, SIGTTIN, SIGTSTP, SIGHUP}) signal(sig, SIG_DFL);
    execve(binary, argv, envp);
    std::fprintf(stderr, "exec %s: %s\r\n", binary, std::strerror(errno));
    _exit(127);
  }
  setpgid(job, job);
  for (;;) {
    int status = 0;
    if (waitpid(job, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      _exit(125);
    }
    tcsetpgrp(STDIN_FILENO, getpgrp());
    if (WIFSTOPPED(status)) {
      Say(std::string(kStopped) + " " + Verdict(before));
      ReadLine();
      // Terminal before SIGCONT, or the job could wake in the background and stop again on
      // reading.
      tcsetpgrp(STDIN_FILENO, job);
      kill(-job, SIGCONT);
      continue;
    }
    // SIGTERM (15) gives 143.
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    Say(std::string(kEnded) + " " + std::to_string(code) + "] " + Verdict(before));
    _exit(code);
  }
}

}  // namespace e2e
