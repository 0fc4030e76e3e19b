// The owner of the signals holds an ending signal while the program's end
// is held (a child run, the launcher's swap), and lets it take its course
// at the last release; each case in a process of its own.
#include "platform/host/terminal_modes.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "platform/dos/dos_exec.h"

namespace {

void Say(const char* text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
}

TEST(TerminalSignalsDeathTest, AnEndingSignalWaitsForTheLastRelease) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    EXPECT_EXIT(
        {
          platform::host::InstallTerminalSignals(nullptr);
          platform::HoldProgramEnd();
          platform::HoldProgramEnd();
          raise(sig);
          Say("held;");
          platform::ReleaseProgramEnd();
          Say("still held;");
          platform::ReleaseProgramEnd();
          Say("not ended;");
          _exit(0);
        },
        ::testing::KilledBySignal(sig), "held;still held;$");
  }
}

TEST(TerminalSignalsDeathTest, WithoutAHoldTheSignalEndsTheProgramAtOnce) {
  EXPECT_EXIT(
      {
        platform::host::InstallTerminalSignals(nullptr);
        platform::HoldProgramEnd();
        platform::ReleaseProgramEnd();
        raise(SIGTERM);
        Say("not ended;");
        _exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "^$");
}

}  // namespace
