#include "platform/hardware/presenter.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "platform/hardware/clock.h"

namespace platform {

namespace {
void NoPresent() {}
bool NoInput(int) { return false; }
void Nothing() {}
void NoBell() {}

// clang-format off
const Presenter silent{.Present = NoPresent, .PumpInput = NoInput, .Suspend = Nothing, .Resume = Nothing,
                       .Bell = NoBell, .PlainText = nullptr, .Shutdown = Nothing};
// clang-format on
const Presenter* current = &silent;
uint64_t lastPresentMs = 0;
std::vector<int> waitDescriptors;
// The runs of output open, and the calls of PresentIfDue in them since the
// clock was last looked at.
int burstDepth = 0;
unsigned burstUnlooked = 0;

void PresentIfIntervalPassed() {
  burstUnlooked = 0;
  uint64_t now = MonotonicMs();
  if (now - lastPresentMs >= PresentIntervalMs) {
    lastPresentMs = now;
    current->Present();
  }
}
}  // namespace

void SetPresenter(const Presenter* presenter) { current = presenter ? presenter : &silent; }
const Presenter& CurrentPresenter() { return *current; }

void ResetPresenterTiming() {
  lastPresentMs = MonotonicMs();
  burstUnlooked = 0;
}

void EndIfNoKeysCanCome() {
  if (current->EndIfNoKeys) current->EndIfNoKeys();
}

void PresentNow() {
  lastPresentMs = MonotonicMs();
  current->Present();
}

void AddWaitDescriptor(int fd) {
  if (fd >= 0 && std::find(waitDescriptors.begin(), waitDescriptors.end(), fd) == waitDescriptors.end())
    waitDescriptors.push_back(fd);
}

void RemoveWaitDescriptor(int fd) { std::erase(waitDescriptors, fd); }

const int* WaitDescriptors(std::size_t& count) {
  count = waitDescriptors.size();
  return waitDescriptors.data();
}

void PresentIfDue() {
  if (current == &silent) return;
  if (burstDepth > 0 && ++burstUnlooked < PresentBurstLook) return;
  PresentIfIntervalPassed();
}

PresentBurst::PresentBurst() : unwinding(std::uncaught_exceptions()) { ++burstDepth; }

// A run that ends by an exception (the program ending) leaves its last
// changes to the next present.
PresentBurst::~PresentBurst() {
  if (--burstDepth > 0 || burstUnlooked == 0) return;
  if (std::uncaught_exceptions() > unwinding || current == &silent) {
    burstUnlooked = 0;
    return;
  }
  PresentIfIntervalPassed();
}

}  // namespace platform
