#include "platform/host/headless.h"

#include <poll.h>

#include <deque>
#include <vector>

#include "platform/bios/keyboard.h"
#include "platform/codepage.h"
#include "platform/hardware/presenter.h"
#include "platform/hardware/video.h"

namespace platform::host {

namespace {
std::deque<uint16_t> script;
int bells = 0;
int presents = 0;

void Present() { ++presents; }

// One scripted key per wait: a program that polls between its key tests
// gets the next key only when it would have waited for one. A wait while
// keys are still buffered delivers nothing. The run time keeps the second
// code of an extended key itself, so one idle call with nothing to deliver
// is allowed before an empty script counts as run out.
int idleWithoutKey = 0;

// With the script run out, a wait still ends when a descriptor of the
// caller's (a serial line) has data; one that never gets any ends the
// test as an exhausted script does, after a while instead of never.
constexpr int LongestDescriptorWaitMs = 10000;

bool DescriptorReady(int timeoutMs) {
  std::size_t count = 0;
  const int* fds = WaitDescriptors(count);
  if (count == 0) return false;
  std::vector<pollfd> polled;
  for (std::size_t i = 0; i < count; ++i) polled.push_back({fds[i], POLLIN, 0});
  int wait = timeoutMs < 0 || timeoutMs > LongestDescriptorWaitMs ? LongestDescriptorWaitMs : timeoutMs;
  return poll(polled.data(), polled.size(), wait) > 0;
}

bool PumpInput(int timeoutMs) {
  if (timeoutMs == 0) return false;
  if (KeysBuffered() > 0) {
    idleWithoutKey = 0;
    return false;
  }
  if (script.empty() && DescriptorReady(timeoutMs)) {
    idleWithoutKey = 0;
    return false;
  }
  if (script.empty()) {
    if (timeoutMs < 0 || ++idleWithoutKey >= 2) throw ScriptExhausted();
    return false;
  }
  idleWithoutKey = 0;
  uint16_t key = script.front();
  script.pop_front();
  PushKey(uint8_t(key & 0xFF), uint8_t(key >> 8));
  return true;
}

void Nothing() {}
void Bell() { ++bells; }

// clang-format off
const Presenter headless{.Present = Present, .PumpInput = PumpInput, .Suspend = Nothing, .Resume = Nothing,
                         .Bell = Bell, .PlainText = nullptr, .Shutdown = Nothing};
// clang-format on
}  // namespace

void StartHeadless() {
  script.clear();
  idleWithoutKey = 0;
  bells = 0;
  presents = 0;
  FlushKeyboard();
  ResetVideo();
  SetPresenter(&headless);
}

void ScriptKey(uint8_t ch, uint8_t scan) { script.push_back(uint16_t(ch | (scan << 8))); }
void ScriptExtended(uint8_t scan) { ScriptKey(0, scan); }
void ScriptText(std::string_view cp437) {
  for (char c : cp437) ScriptKey(uint8_t(c));
}
size_t ScriptRemaining() { return script.size(); }
void ClearScript() { script.clear(); }

std::string TextAt(int x, int y, int length) {
  std::string out;
  for (int col = x; col < x + length && col <= ScreenCols; ++col) AppendUtf8(out, UnicodeFromCp437(CharAt(col, y)));
  return out;
}

std::string RowText(int row) { return TextAt(1, row, ScreenCols); }

uint8_t CharAt(int x, int y) { return CellChar(y - 1, x - 1); }
uint8_t AttrAt(int x, int y) { return CellAttr(y - 1, x - 1); }

int BellCount() { return bells; }
int PresentCount() { return presents; }

}  // namespace platform::host
