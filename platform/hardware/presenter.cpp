#include "platform/hardware/presenter.h"

#include <algorithm>
#include <vector>

#include "platform/hardware/clock.h"

namespace platform {

namespace {
void NoPresent() {}
bool NoInput(int) { return false; }
void Nothing() {}
void NoBell() {}

const Presenter silent{.Present = NoPresent, .PumpInput = NoInput, .Suspend = Nothing, .Resume = Nothing,
                       .Bell = NoBell, .PlainText = nullptr, .Shutdown = Nothing};
const Presenter* current = &silent;
uint64_t lastPresentMs = 0;
std::vector<int> waitDescriptors;
}  // namespace

void SetPresenter(const Presenter* presenter) { current = presenter ? presenter : &silent; }
const Presenter& CurrentPresenter() { return *current; }

void ResetPresenterTiming() { lastPresentMs = MonotonicMs(); }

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
  uint64_t now = MonotonicMs();
  if (now - lastPresentMs >= PresentIntervalMs) {
    lastPresentMs = now;
    current->Present();
  }
}

}  // namespace platform
