#include "platform/interrupts.h"

#include <cstddef>

#include "platform/presenter.h"

namespace platform {

namespace {
bool recording = false;
std::vector<IssuedInterrupt> issued;
constexpr std::size_t MaxRecorded = 100000;
}  // namespace

void RecordInterrupts(bool on) { recording = on; }
const std::vector<IssuedInterrupt>& IssuedInterrupts() { return issued; }
void ClearIssuedInterrupts() { issued.clear(); }

void NoteInterrupt(uint8_t number, uint16_t ax) {
  if (recording && issued.size() < MaxRecorded) issued.push_back({number, ax});
}

// The DOS idle call. On the host it is where a waiting program sleeps: the
// screen is shown, then the process blocks on input for a short while.
void Int28_Idle() {
  NoteInterrupt(0x28, 0);
  IdleUntilInput(IdleTimeoutMs);
}

}  // namespace platform
