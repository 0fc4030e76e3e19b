#include "platform/hardware/interrupts.h"

#include <cstddef>
#include <map>

#include "platform/hardware/presenter.h"

namespace platform {

namespace {
bool recording = false;
std::vector<IssuedInterrupt> issued;
constexpr std::size_t MaxRecorded = 100000;
std::map<uint32_t, Routine> routines;  // by linear address
}  // namespace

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

FarPtr Int21_35_GetVector(uint8_t number) { return PeekFar(0, uint16_t(number * 4)); }
void Int21_25_SetVector(uint8_t number, FarPtr handler) { PokeFar(0, uint16_t(number * 4), handler); }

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
