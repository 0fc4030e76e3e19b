// What the sample door does with its caller.
#pragma once
#include <cstdint>

namespace doordemo {

// Welcome, the question for the snack stand's name and its answer, the
// news page by page, a key to go back; each step in the log.
void RunDemo();

// The door's hooks: a warning and then the end after minutes of silence,
// a warning when the time runs out.
bool InactivityHook(uint16_t minutesIdle);
void MinuteHook(uint16_t minutesLeft);

constexpr uint16_t IdleWarningMinutes = 4, IdleLimitMinutes = 5;

}  // namespace doordemo
