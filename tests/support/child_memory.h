// Memory held to a bound without timing anything: work run in a child
// process, and how far the child's peak resident memory rose while it ran.
#pragma once
#include <functional>
#include <string>

namespace testsupport {

struct ChildRun {
  bool ended = false;  // false: the child died (a crash, a signal)
  std::string how;     // how it died, for the failure message
  long result = 0;     // what work returned
  long grownKiB = 0;   // the peak resident memory's rise during work
};

// Under AddressSanitizer freed memory waits in a quarantine, so the peak
// rises with every allocation: a bound on it holds only without.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool PeakMemoryIsTheProgramsOwn = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool PeakMemoryIsTheProgramsOwn = false;
#else
constexpr bool PeakMemoryIsTheProgramsOwn = true;
#endif
#else
constexpr bool PeakMemoryIsTheProgramsOwn = true;
#endif

// Forks; the child runs work and ends at once (_exit), so nothing of the
// test runs twice. What the child built before work started counts as the
// base: pass the input in, built by the parent.
ChildRun RunInChild(const std::function<long()>& work);

}  // namespace testsupport
