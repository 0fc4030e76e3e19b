#include "platform/presenter.h"

#include "platform/clock.h"

namespace platform {

namespace {
void NoPresent() {}
bool NoInput(int) { return false; }
void Nothing() {}
void NoBell() {}

const Presenter silent{NoPresent, NoInput, Nothing, Nothing, NoBell, nullptr, Nothing};
const Presenter* current = &silent;
uint64_t lastPresentMs = 0;
}  // namespace

// Only the pointer is kept, so the presenter must stay alive while it is installed.
void SetPresenter(const Presenter* presenter) { current = presenter ? presenter : &silent; }
const Presenter& CurrentPresenter() { return *current; }

void PresentNow() {
  lastPresentMs = MonotonicMs();
  current->Present();
}

void IdleUntilInput(int timeoutMs) {
  PresentNow();
  current->PumpInput(timeoutMs);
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
