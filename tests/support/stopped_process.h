// A function run in a process of its own (fork) that can stop once at a
// point of its choosing: it tells the test a number there and waits until
// the test lets it go on. For tests of two programs at the same files,
// each ordering forced by the test rather than by time.
#pragma once
#include <sys/types.h>

#include <functional>
#include <optional>

namespace testsupport {

class StoppedProcess {
 public:
  // The stop run is given: called with a number, it stops there.
  using Stop = std::function<void(int)>;
  explicit StoppedProcess(const std::function<int(const Stop& stop)>& run);
  ~StoppedProcess();  // kills it if it still runs
  StoppedProcess(const StoppedProcess&) = delete;
  StoppedProcess& operator=(const StoppedProcess&) = delete;

  // The number it stopped with; nothing when it ended without stopping.
  std::optional<int> WaitUntilStopped();
  // Lets it go on; its exit code (128 + the signal that ended it).
  int Finish();
  // Ends it with SIGKILL where it stands.
  void Kill();

 private:
  int Reap();
  pid_t pid_ = -1;
  int up_ = -1, down_ = -1;
};

}  // namespace testsupport
