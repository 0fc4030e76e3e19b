// How many calls of a file service a run makes, for the tests that then
// make a call fail at every one of them. The fault hook counts down to the
// call that fails: with a fault set far away before the run, the calls
// still left to it afterwards tell how many the run made.
#pragma once
#include "platform/dos/dos_faults.h"

namespace testsupport {

constexpr int FarAwayCall = 1000000;

// Before the run.
inline void CountCalls(platform::FaultOp op) { platform::InjectFault(op, FarAwayCall, 99); }
inline void CountWrites() { platform::InjectDiskFull(FarAwayCall, 0); }

// After it: the calls made, -1 when the counting fault went (the run
// cleared the faults).
inline int CallsCounted(platform::FaultOp op) {
  int left = 1;
  while (left <= FarAwayCall && platform::TakeFault(op) == 0) ++left;
  return left > FarAwayCall ? -1 : FarAwayCall - left;
}
inline int WritesCounted() {
  int left = 1;
  while (left <= FarAwayCall && platform::WriteRoom(1) != 0) ++left;
  return left > FarAwayCall ? -1 : FarAwayCall - left;
}

}  // namespace testsupport
