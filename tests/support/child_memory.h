// Memory held to a bound without timing anything: work run in a child
// process, and how far the child's peak resident memory rose while it ran.
#pragma once
#include <functional>
#include <string>

namespace testsupport {

struct ChildRun {
  bool ended = false;   // false: the child died (a crash, a signal)
  std::string how;      // how it died, for the failure message
  long result = 0;      // what work returned
  long grownKiB = 0;    // the peak resident memory's rise during work
};

// Forks; the child runs work and ends at once (_exit), so nothing of the
// test runs twice. What the child built before work started counts as the
// base: pass the input in, built by the parent.
ChildRun RunInChild(const std::function<long()>& work);

}  // namespace testsupport
