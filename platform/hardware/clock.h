// Date, time and the BIOS tick counter.
#pragma once
#include <cstdint>

namespace platform {

struct DosDate { uint16_t year; uint8_t month, day, dayOfWeek; };  // dayOfWeek 0 = Sunday
struct DosTime { uint8_t hour, minute, second, hundredths; };

DosDate Int21_2A_GetDate();
DosTime Int21_2C_GetTime();

// Tests fix the clock in-process; the fixed time then runs on from there.
void SetClock(const DosDate& date, const DosTime& time);
void UseHostClock();

// BIOS data area 0040:006C: ticks since midnight, 18.2 per second. The
// count lives there and runs on from whatever is found there, so a test
// may set it (just before midnight, say); at midnight it wraps to 0 and
// the BIOS's midnight flag at 0040:0070 is set.
uint32_t BiosTicks();
constexpr uint16_t BiosTicksOffset = 0x6C, BiosMidnightOffset = 0x70;
constexpr uint32_t TicksPerDay = 1573040;

// Power-on: the host's clock again (no fixed time, nothing advanced), the
// tick count from its time of day.
void ResetClock();

// The one monotonic clock of the machine, in milliseconds and nanoseconds:
// the host's, run on by what the tests advanced. The VGA's retrace, the
// presenters' pacing and the waits all count on it.
uint64_t MonotonicMs();
int64_t MonotonicNs();
// Sleeps until the clock shows t (ns), or returns at once when it does.
void SleepUntilMonotonicNs(int64_t t);
// Tests: lets the monotonic clock (and with it the ticks and a fixed
// time of day) run on by ms at once.
void AdvanceClockForTests(uint64_t ms);

}  // namespace platform
