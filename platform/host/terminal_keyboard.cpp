#include "platform/host/terminal_keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <vector>

#include "platform/clock.h"
#include "platform/host/terminal_input.h"
#include "platform/keyboard.h"
#include "platform/presenter.h"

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

bool Deliver() {
  bool any = false;
  while (!waiting.empty() && KeysBuffered() < BiosBufferKeys) {
    PushKey(waiting.front().ch, waiting.front().scan);
    waiting.pop_front();
    any = true;
  }
  return any;
}

void Take(const std::vector<KeyEvent>& events) {
  for (const KeyEvent& e : events) {
    if (e.bell) CurrentPresenter().Bell();
    else waiting.push_back(e);
  }
}

void DrainWakePipe() {
  char buf[64];
  while (read(wakeRead, buf, sizeof buf) > 0) {
  }
}

}  // namespace

void OpenKeyboard(int fd, bool utf8) {
  inputFd = fd;
  ResetDecoder(decoder, utf8);
  waiting.clear();
  if (wakeRead < 0) {
    int p[2];
    if (pipe2(p, O_NONBLOCK | O_CLOEXEC) == 0) {
      wakeRead = p[0];
      wakeWrite = p[1];
    }
  }
}

void WakeKeyboardWait() {
  if (wakeWrite >= 0) {
    int saved = errno;
    [[maybe_unused]] ssize_t n = write(wakeWrite, "", 1);
    errno = saved;
  }
}

void ForgetPartialInput() { ResetDecoder(decoder, decoder.utf8); }

bool PumpKeys(int timeoutMs, void (*onWake)()) {
  uint64_t start = MonotonicMs();
  bool pushed = Deliver();
  std::vector<KeyEvent> events;
  for (;;) {
    uint64_t now = MonotonicMs();
    int elapsed = int(now - start);
    int wait = pushed ? 0 : timeoutMs < 0 ? -1 : std::max(0, timeoutMs - elapsed);
    int due = InputDeadlineMs(decoder, now);
    if (due >= 0 && (wait < 0 || due < wait)) wait = due;

    bool reading = inputFd >= 0 && waiting.size() < ReadAheadKeys;
    pollfd fds[2] = {{wakeRead, POLLIN, 0}, {inputFd, POLLIN, 0}};
    int r = poll(fds, reading ? 2 : 1, wait);
    if (r < 0 && errno != EINTR) return pushed;  // nothing sensible to wait on
    now = MonotonicMs();

    if (r > 0 && (fds[0].revents & POLLIN)) {
      DrainWakePipe();
      if (onWake) onWake();
    }
    bool gotBytes = false;
    if (r > 0 && reading && fds[1].revents) {
      char buf[256];
      ssize_t n = read(inputFd, buf, sizeof buf);
      if (n > 0) {
        FeedInput(decoder, std::string_view(buf, std::size_t(n)), now, events);
        gotBytes = true;
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        inputFd = -1;  // end of input: no more keys will come
      }
    }
    if (!gotBytes && r >= 0) ExpireInput(decoder, now, events);  // nothing more waiting right now
    Take(events);
    events.clear();
    pushed = Deliver() || pushed;
    if (gotBytes) continue;  // read on while bytes keep coming
    if (pushed) return true;
    if (timeoutMs >= 0 && int(MonotonicMs() - start) >= timeoutMs) return false;
  }
}

}  // namespace platform::host
