// What the virtual PC asks of whoever shows it on the host: a terminal,
// a window, or the headless presenter of the tests.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

struct Presenter {
  // Show video memory now (only what changed since the last call).
  void (*Present)();
  // Move host input into the keyboard buffer. Waits at most timeoutMs
  // (0 = just look, negative = until input arrives) and returns whether any
  // key was put into the buffer.
  bool (*PumpInput)(int timeoutMs);
  // Around a child program: give the host terminal back, and take it again.
  void (*Suspend)();
  void (*Resume)();
  // The speaker: character 7 and the refused key.
  void (*Bell)();
  // Characters written through the console when the output is plain text
  // (standard output is no terminal); null otherwise.
  void (*PlainText)(uint8_t ch);
  // At the end of the program: give the terminal back, leaving the last
  // screen readable on it.
  void (*Shutdown)();
  // Ends the program as its first wait for a key would, when no key can
  // ever come (no terminal for the keys, a screen that shows nowhere);
  // null when keys can come.
  void (*EndIfNoKeys)() = nullptr;
};

// Installs a presenter; null installs the silent one (no display, no keys).
void SetPresenter(const Presenter* presenter);
const Presenter& CurrentPresenter();

// Before a program changes anything it would not change unseen: ends it
// here, with the presenter's one line, if no key can ever come.
void EndIfNoKeysCanCome();

// Present now; used at every key wait.
void PresentNow();
// Present if at least 30 ms have passed since the last present, so that
// long work (a progress bar) stays visible. Cheap to call often.
void PresentIfDue();

// A run of output (one console write): inside it PresentIfDue looks at the
// clock only every PresentBurstLook calls, and once more when the
// outermost run ends, so that a run of cells costs a few clock reads, not
// one per cell. Runs may nest.
struct PresentBurst {
  PresentBurst();
  ~PresentBurst();
  PresentBurst(const PresentBurst&) = delete;
  PresentBurst& operator=(const PresentBurst&) = delete;

 private:
  int unwinding;
};
constexpr unsigned PresentBurstLook = 32;

// More descriptors for the waits (a serial line's socket): the idle wait
// and the key waits also return when one of them has data to read. Its
// owner reads it; while it stays unread, a wait returns at once.
void AddWaitDescriptor(int fd);
void RemoveWaitDescriptor(int fd);
// For the presenters' waits: the descriptors added, and how many.
const int* WaitDescriptors(std::size_t& count);

// Power-on: the interval of PresentIfDue counts from now.
void ResetPresenterTiming();

// The interval after which PresentIfDue presents.
constexpr int PresentIntervalMs = 30;

}  // namespace platform
