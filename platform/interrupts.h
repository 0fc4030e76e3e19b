// Interrupt services that are neither video, keyboard, clock nor files:
// the DOS idle call and the multitasker probes, answered from the
// environment profile the program runs under.
#pragma once
#include <cstdint>
#include <vector>

namespace platform {

// The DOS idle interrupt: presents the screen, then blocks until host
// input arrives or IdleTimeoutMs pass.
void Int28_Idle();
constexpr int IdleTimeoutMs = 50;

// Every interrupt a test may want to see is recorded here while recording
// is on: the interrupt number and AX as issued.
struct IssuedInterrupt {
  uint8_t number;
  uint16_t ax;
  bool operator==(const IssuedInterrupt&) const = default;
};
void RecordInterrupts(bool on);
const std::vector<IssuedInterrupt>& IssuedInterrupts();
void ClearIssuedInterrupts();
void NoteInterrupt(uint8_t number, uint16_t ax);

}  // namespace platform
