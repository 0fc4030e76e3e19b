// DOS's date and time: interrupt 21h functions 2Ah and 2Ch, read from the
// real-time clock.
#pragma once
#include <cstdint>

namespace platform {

// clang-format off
struct DosDate { uint16_t year; uint8_t month, day, dayOfWeek; };  // dayOfWeek 0 = Sunday
struct DosTime { uint8_t hour, minute, second, hundredths; };
// clang-format on

DosDate Int21_2A_GetDate();
DosTime Int21_2C_GetTime();

// Tests fix the clock in-process, as functions 2Bh and 2Dh set it; the
// fixed time then runs on from there (UseHostClock ends it).
void SetClock(const DosDate& date, const DosTime& time);

}  // namespace platform
