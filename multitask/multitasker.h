// Which DOS multitasker the program runs under, and how to give the rest of
// the time slice back to it while waiting for a key.
#pragma once
#include <cstdint>

namespace multitask {

// The detected environment; set by every DetectMultitasker call.
extern uint16_t MultitaskerKind;

constexpr uint16_t KindPlainDos = 0;
constexpr uint16_t KindDesqview = 1;  // 2.26 or later
constexpr uint16_t KindTopView = 2;   // the TopView interface (also older DESQview)
constexpr uint16_t KindOs2 = 3;
constexpr uint16_t KindF400Host = 4;         // answers interrupt 21h function F400h
constexpr uint16_t KindWindowsEnhanced = 5;  // 386 enhanced mode, 3.0 or later
constexpr uint16_t KindWindows386 = 6;       // Windows/386 2.x
constexpr uint16_t KindTaskSwitcher = 7;
constexpr uint16_t KindWindowsRealOrStandard = 8;

void DetectMultitasker();
// Returns when the environment lets the program run again.
void ReleaseTimeSlice();

}  // namespace multitask
