/*
 * Runs a function in a forked child and brings its result and memory growth back through a pipe.
 * The parent reads the answer before it waits for the child, then judges from the exit status and
 * the byte count whether the run counts as ended.
 */
#include "tests/support/child_memory.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace testsupport {

namespace {
long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;  // KiB on Linux
}
}  // namespace

ChildRun RunInChild(const std::function<long()>& work) {
  ChildRun run;
  int channel[2];
  if (pipe(channel) != 0) {
    run.how = std::string("pipe: ") + std::strerror(errno);
    return run;
  }
  pid_t pid = fork();
  if (pid < 0) {
    run.how = std::string("fork: ") + std::strerror(errno);
    return run;
  }
  if (pid == 0) {
    close(channel[0]);
    // The peak so far is what the child shares with the parent: the base.
    const long before = PeakKiB();
    // The initializer runs work to its end, so the second peak is taken after it.
    long answer[2] = {work(), 0};
    answer[1] = PeakKiB() - before;
    ssize_t written = write(channel[1], answer, sizeof answer);
    _exit(written == ssize_t(sizeof answer) ? 0 : 1);
  }
  // With this write end left open, the read below would never see end of file when the child dies
  // without answering.
  close(channel[1]);
  long answer[2] = {};
  std::size_t got = 0;
  // A read may deliver part of the answer or be interrupted by a signal, so it goes on until both
  // longs are in.
  while (got < sizeof answer) {
    ssize_t n = read(channel[0], reinterpret_cast<char*>(answer) + got, sizeof answer - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += std::size_t(n);
  }
  close(channel[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  if (WIFSIGNALED(status)) {
    run.how = std::string("killed by signal ") + strsignal(WTERMSIG(status));
  } else if (got != sizeof answer || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    run.how = "ended without an answer, exit status " + std::to_string(WEXITSTATUS(status));
  } else {
    run.ended = true;
    run.result = answer[0];
    run.grownKiB = answer[1];
  }
  return run;
}

}  // namespace testsupport
