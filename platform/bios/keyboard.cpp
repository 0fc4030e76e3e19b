/*
 * Queues each key as one word, the scan code above the character (0 and 0x3B give 0x3B00), and
 * hands the words out in order of arrival. Both interrupt services pump the presenter only when
 * the queue is empty.
 */
#include "platform/bios/keyboard.h"

#include <deque>

#include "platform/hardware/presenter.h"

namespace platform {

namespace {
constexpr int BufferKeys = 15;  // the BIOS ring holds 15 keys
std::deque<uint16_t> buffer;
KeyWaitHook keyWaitHook = PresentNow;
}  // namespace

void SetKeyWaitHook(KeyWaitHook hook) { keyWaitHook = hook ? hook : PresentNow; }

void PushKey(uint8_t ch, uint8_t scan) {
  if (int(buffer.size()) >= BufferKeys) {
    if (CurrentPresenter().Bell) CurrentPresenter().Bell();
    return;
  }
  buffer.push_back(uint16_t(ch | (scan << 8)));
}

void PushKeys(const char* text) {
  for (; *text; ++text) PushKey(uint8_t(*text), 0);
}

bool Int16_01_KeyAvailable(uint16_t& ax) {
  if (buffer.empty()) CurrentPresenter().PumpInput(0);
  if (buffer.empty()) return false;
  ax = buffer.front();
  return true;
}

uint16_t Int16_00_ReadKey() {
  if (buffer.empty()) {
    // Runs once per wait, ahead of the loop, and is skipped when a key is already queued.
    keyWaitHook();
    while (buffer.empty()) CurrentPresenter().PumpInput(-1);
  }
  uint16_t key = buffer.front();
  buffer.pop_front();
  return key;
}

int KeysBuffered() { return int(buffer.size()); }
void FlushKeyboard() { buffer.clear(); }

}  // namespace platform
