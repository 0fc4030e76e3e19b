/*
 * Maps far addresses to C++ routines, reads and sets vectors in arena memory, and logs issued
 * interrupts while recording is on.
 */
#include "platform/hardware/interrupts.h"

#include <cstddef>
#include <map>

namespace platform {

namespace {
bool recording = false;
std::vector<IssuedInterrupt> issued;
constexpr std::size_t MaxRecorded = 100000;
std::map<uint32_t, Routine> routines;  // by linear address
}  // namespace

// Keyed by linear address, so 0040:0010 and 0041:0000 name one entry (0x410); placing again
// replaces the routine.
void PlaceRoutine(FarPtr at, Routine routine) { routines[Linear(at)] = routine; }

Routine RoutineAt(FarPtr at) {
  auto it = routines.find(Linear(at));
  return it == routines.end() ? nullptr : it->second;
}

void ForgetRoutines() { routines.clear(); }

bool CallFar(FarPtr at, Registers& regs) {
  Routine r = RoutineAt(at);
  if (!r) return false;
  r(regs);
  return true;
}

// Four bytes per vector: 21h is read at 0000:0084.
FarPtr VectorOf(uint8_t number) { return PeekFar(0, uint16_t(number * 4)); }
void SetVector(uint8_t number, FarPtr handler) { PokeFar(0, uint16_t(number * 4), handler); }

void RecordInterrupts(bool on) { recording = on; }
const std::vector<IssuedInterrupt>& IssuedInterrupts() { return issued; }
void ClearIssuedInterrupts() { issued.clear(); }

void NoteInterrupt(uint8_t number, uint16_t ax) {
  // Once full, the earliest entries stay and later ones are dropped.
  if (recording && issued.size() < MaxRecorded) issued.push_back({number, ax});
}

}  // namespace platform
