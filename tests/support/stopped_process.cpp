/*
 * Two pipes steer a forked child: it reports its number on one and blocks reading the other until
 * the parent closes that end. Finish and Kill both end in Reap, which collects the exit status and
 * clears the members, so a second call does nothing.
 */
#include "tests/support/stopped_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

StoppedProcess::StoppedProcess(const std::function<int(const Stop& stop)>& run) {
  int up[2], down[2];
  if (pipe(up) != 0) return;
  if (pipe(down) != 0) {
    close(up[0]);
    close(up[1]);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    close(up[0]);
    // If the child kept its own copy of this write end, the parent's close would not wake it.
    close(down[1]);
    Stop stop = [&](int number) {
      (void)!write(up[1], &number, sizeof number);
      char c;
      (void)!read(down[0], &c, 1);  // until the test lets go: the pipe closes
    };
    _exit(run(stop));  // no test teardown in the copy of the test
  }
  close(up[1]);
  close(down[0]);
  up_ = up[0];
  down_ = down[1];
}

StoppedProcess::~StoppedProcess() {
  if (pid_ > 0) Kill();
}

std::optional<int> StoppedProcess::WaitUntilStopped() {
  int number;
  if (up_ < 0 || read(up_, &number, sizeof number) != sizeof number) return std::nullopt;
  return number;
}

int StoppedProcess::Finish() {
  if (pid_ <= 0) return -1;
  close(down_);
  return Reap();
}

void StoppedProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  close(down_);
  Reap();
}

int StoppedProcess::Reap() {
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  close(up_);
  up_ = down_ = -1;
  // A child ended by SIGKILL, signal 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace testsupport
