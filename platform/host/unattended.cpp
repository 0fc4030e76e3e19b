#include "platform/host/unattended.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/drivers/fossil.h"
#include "platform/hardware/presenter.h"

namespace platform::host {

namespace {

// A wait for input that no one can give still ends now and then, so that
// the program's checks (the carrier, the time limit) go on.
constexpr int LongestWaitMs = 1000;

volatile sig_atomic_t endSignal = 0;
// Written by the signal, so that one coming just before the wait polls
// still ends it at once.
int wakeUp[2] = {-1, -1};

void Nothing() {}

// SIGHUP or SIGTERM: ends the wait, which then hangs up.
void TakeEndSignal(int sig) {
  endSignal = sig;
  int saved = errno;
  (void)!write(wakeUp[1], "", 1);
  errno = saved;
}

bool PumpInput(int timeoutMs) {
  // The line dropped, the program ends at its next look at the carrier.
  if (endSignal) Int14_06_Dtr(0, 0);
  if (timeoutMs == 0) return false;
  std::size_t count = 0;
  const int* fds = WaitDescriptors(count);
  std::vector<pollfd> polls;
  for (std::size_t i = 0; i < count; ++i) polls.push_back({fds[i], POLLIN, 0});
  polls.push_back({wakeUp[0], POLLIN, 0});
  int wait = timeoutMs < 0 || timeoutMs > LongestWaitMs ? LongestWaitMs : timeoutMs;
  poll(polls.data(), polls.size(), wait);
  char drained[8];
  if (polls.back().revents) (void)!read(wakeUp[0], drained, sizeof drained);
  if (endSignal) Int14_06_Dtr(0, 0);
  return false;
}

// clang-format off
const Presenter unattended{.Present = Nothing, .PumpInput = PumpInput, .Suspend = Nothing, .Resume = Nothing,
                           .Bell = Nothing, .PlainText = nullptr, .Shutdown = Nothing};
// clang-format on

}  // namespace

void StartUnattended() {
  if (wakeUp[0] < 0 && pipe2(wakeUp, O_CLOEXEC | O_NONBLOCK) != 0) wakeUp[0] = wakeUp[1] = -1;
  struct sigaction end {};
  end.sa_handler = TakeEndSignal;
  sigemptyset(&end.sa_mask);
  sigaction(SIGHUP, &end, nullptr);
  sigaction(SIGTERM, &end, nullptr);
  SetPresenter(&unattended);
}

int EndSignal() { return endSignal; }

}  // namespace platform::host
