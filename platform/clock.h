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

// BIOS data area 0040:006C: ticks since midnight, 18.2 per second.
uint32_t BiosTicks();

// Milliseconds on the host's monotonic clock.
uint64_t MonotonicMs();

}  // namespace platform
