#include "platform/host/terminal_keyboard.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/bios/keyboard.h"
#include "platform/hardware/clock.h"
#include "platform/hardware/presenter.h"
#include "platform/host/terminal_modes.h"
#include "platform/host/write_all.h"
#include "platform/keys/terminal_input.h"

namespace platform::host {

namespace {

constexpr int BiosBufferKeys = 15;  // as many as the BIOS ring holds
// Decoded keys wait here while the BIOS buffer is full (a paste), rather
// than being refused with the bell; past this the kernel holds the bytes.
constexpr std::size_t ReadAheadKeys = 256;

int inputFd = -1;
int wakeRead = -1, wakeWrite = -1;
InputDecoder decoder;
std::deque<KeyEvent> waiting;
std::string refusal;
bool (*holdKeys)() = nullptr;

// True only if a key was moved; under a hold the keys stay in waiting, in order.
bool Deliver() {
  if (holdKeys && holdKeys()) return false;
  bool any = false;
  while (!waiting.empty() && KeysBuffered() < BiosBufferKeys) {
    PushKey(waiting.front().ch, waiting.front().scan);
    waiting.pop_front();
    any = true;
  }
  return any;
}

constexpr uint8_t CtrlC = 3;

// Ctrl-C while the notice shows: the program ends as SIGINT ends it at a
// key wait. Where SIGINT is ignored (a job started in the background), it
// ends with the same code all the same; the user asked to get out.
[[noreturn]] void EndAsInterrupted() {
  raise(SIGINT);
  std::exit(128 + SIGINT);
}

void Take(const std::vector<KeyEvent>& events) {
  // Keys typed while the screen cannot be shown answer nothing: refused
  // with the bell, so that none fires once the screen is back.
  bool held = holdKeys && holdKeys();
  for (const KeyEvent& e : events) {
    if (held && e.ch == CtrlC) EndAsInterrupted();
    if (e.bell || held) CurrentPresenter().Bell();
    else waiting.push_back(e);
  }
}

void DrainWakePipe() {
  char buf[64];
  while (read(wakeRead, buf, sizeof buf) > 0) {}
}

[[noreturn]] void EndUnanswerable() {
  CurrentPresenter().Shutdown();  // the message goes below what stays on the terminal
  std::string line = std::string(program_invocation_short_name) + ": " + refusal + "\n";
  WriteAll(STDERR_FILENO, line);
  std::exit(1);
}

}  // namespace

int EscPauseFromEnvironment() { return EscPauseFrom(std::getenv("ESCDELAY")); }

void OpenKeyboard(int fd, bool utf8) {
  inputFd = fd;
  ResetDecoder(decoder, utf8, EscPauseFromEnvironment());
  waiting.clear();
  if (wakeRead < 0) {
    int p[2];
    if (pipe2(p, O_NONBLOCK | O_CLOEXEC) == 0) {
      wakeRead = p[0];
      wakeWrite = p[1];
    }
  }
}

void RefuseKeyWaits(const std::string& message) { refusal = message; }

void EndIfKeyWaitsRefused() {
  std::size_t extraCount = 0;
  WaitDescriptors(extraCount);
  if (!refusal.empty() && extraCount == 0) EndUnanswerable();
}
void SetKeyHold(bool (*hold)()) { holdKeys = hold; }

void WakeKeyboardWait() {
  if (wakeWrite >= 0) {
    // A handler may run between a failed call and its errno test, so errno is put back. A full
    // pipe refuses the byte, but it is readable already and still wakes poll.
    int saved = errno;
    [[maybe_unused]] ssize_t n = write(wakeWrite, "", 1);
    errno = saved;
  }
}

// Keys already decoded stay in waiting; only the unfinished sequence goes.
void ForgetPartialInput() { ResetDecoder(decoder, decoder.utf8, decoder.escPauseMs); }

bool PumpKeys(int timeoutMs, void (*onWake)()) {
  std::size_t extraCount = 0;
  const int* extra = WaitDescriptors(extraCount);
  if (timeoutMs != 0 && !refusal.empty() && extraCount == 0) EndUnanswerable();

  uint64_t start = MonotonicMs();
  bool pushed = Deliver();
  std::vector<KeyEvent> events;
  std::vector<pollfd> fds;
  for (;;) {
    uint64_t now = MonotonicMs();
    int elapsed = int(now - start);
    // Once a key is pushed the loop only collects what is already there. A pending sequence
    // shortens the wait: with timeoutMs 200 and 50 ms left for an Esc, poll waits 50.
    int wait = pushed ? 0 : timeoutMs < 0 ? -1 : std::max(0, timeoutMs - elapsed);
    int due = InputDeadlineMs(decoder, now);
    if (due >= 0 && (wait < 0 || due < wait)) wait = due;

    bool reading = inputFd >= 0 && waiting.size() < ReadAheadKeys;
    // A negative descriptor is ignored by poll, which keeps slots 0 and 1 fixed and the caller's
    // descriptors from 2 on.
    fds.assign({{wakeRead, POLLIN, 0}, {reading ? inputFd : -1, POLLIN, 0}});
    for (std::size_t i = 0; i < extraCount; ++i) fds.push_back({extra[i], POLLIN, 0});
    int r = poll(fds.data(), fds.size(), wait);
    if (r < 0 && errno != EINTR) return pushed;  // nothing sensible to wait on
    now = MonotonicMs();

    if (r > 0 && (fds[0].revents & POLLIN)) {
      DrainWakePipe();
      if (onWake) onWake();
    }
    bool gotBytes = false;
    // Not just POLLIN: a hang-up or error must reach read too, which then reports it.
    if (r > 0 && fds[1].revents) {
      char buf[256];
      ssize_t n = read(inputFd, buf, sizeof buf);
      if (n > 0) {
        FeedInput(decoder, std::string_view(buf, std::size_t(n)), now, events);
        gotBytes = true;
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        EndAsHangUp();  // the terminal is gone: no key will ever come
      }
    }
    bool extraReady = false;
    for (std::size_t i = 2; r > 0 && i < fds.size(); ++i) extraReady = extraReady || fds[i].revents != 0;
    if (!gotBytes && r >= 0) ExpireInput(decoder, now, events);  // nothing more waiting right now
    Take(events);
    events.clear();
    pushed = Deliver() || pushed;
    if (gotBytes) continue;  // read on while bytes keep coming
    if (pushed) return true;
    if (extraReady) return false;  // the caller's descriptor has something for it
    // poll may have returned early, for a wake or a dropped sequence, so the clock decides.
    if (timeoutMs >= 0 && int(MonotonicMs() - start) >= timeoutMs) return false;
  }
}

}  // namespace platform::host
