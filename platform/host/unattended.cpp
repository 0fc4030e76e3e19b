#include "platform/host/unattended.h"

#include <poll.h>
#include <signal.h>

#include <vector>

#include "platform/hardware/presenter.h"

namespace platform::host {

namespace {

// A wait for input that no one can give still ends now and then, so that
// the program's checks (the carrier, the time limit) go on.
constexpr int LongestWaitMs = 1000;

void Nothing() {}

bool PumpInput(int timeoutMs) {
  if (timeoutMs == 0) return false;
  std::size_t count = 0;
  const int* fds = WaitDescriptors(count);
  std::vector<pollfd> polls;
  for (std::size_t i = 0; i < count; ++i) polls.push_back({fds[i], POLLIN, 0});
  int wait = timeoutMs < 0 || timeoutMs > LongestWaitMs ? LongestWaitMs : timeoutMs;
  poll(polls.data(), polls.size(), wait);
  return false;
}

const Presenter unattended{.Present = Nothing, .PumpInput = PumpInput, .Suspend = Nothing, .Resume = Nothing,
                           .Bell = Nothing, .PlainText = nullptr, .Shutdown = Nothing};

}  // namespace

void StartUnattended() {
  signal(SIGHUP, SIG_IGN);
  SetPresenter(&unattended);
}

}  // namespace platform::host
