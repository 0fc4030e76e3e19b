// The real-time clock, the BIOS tick counter and the one monotonic clock.
#pragma once
#include <cstdint>
#include <ctime>

namespace platform {

// The real-time clock: the host's local time of day and date, or a time
// set by a test that runs on from there (DOS reads it through
// platform/dos/dos_date_time.h). nanoseconds gets the part of the second.
struct tm LocalClock(long& nanoseconds);
// Sets the clock to a host time (seconds since 1970); it runs on from it.
void SetClockTo(time_t t);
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
