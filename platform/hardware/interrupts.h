// The interrupt vector table at 0000:0000, far entry points that lead to
// the virtual PC's own code, and the record of issued interrupts that tests
// read. (The DOS idle call lives in platform/dos/dos_idle.h, the
// multitasker probes in platform/drivers/multitasker_probes.h.)
#pragma once
#include <cstdint>
#include <vector>

#include "platform/hardware/memory.h"

namespace platform {

// The registers a routine reached through a far address takes and returns.
struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, ds = 0, es = 0;
  bool carry = false;
  uint8_t al() const { return uint8_t(ax); }
  uint8_t ah() const { return uint8_t(ax >> 8); }
  uint8_t bl() const { return uint8_t(bx); }
  void setAl(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
  void setAh(uint8_t v) { ax = uint16_t((ax & 0x00FF) | v << 8); }
  void setBl(uint8_t v) { bx = uint16_t((bx & 0xFF00) | v); }
};
using Routine = void (*)(Registers&);

// A far address at which C++ code runs: a vector that points there, or a
// far call to it, reaches the routine. The address stays taken until
// ForgetRoutines (power-on).
void PlaceRoutine(FarPtr at, Routine routine);
Routine RoutineAt(FarPtr at);
void ForgetRoutines();
// Calls the routine at a far address; false (and nothing done) when no code
// of ours is there.
bool CallFar(FarPtr at, Registers& regs);

// The vector of an interrupt in the table (DOS's calls for it are in
// platform/dos/dos_vectors.h).
FarPtr VectorOf(uint8_t number);
void SetVector(uint8_t number, FarPtr handler);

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
