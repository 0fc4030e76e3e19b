/*
 * Checks how a program ends: by Halt, by a run-time error, by running out of memory or by simply
 * returning. RunBody passes a body to RunProgram and gets the exit code, while the handlers linked
 * through ExitProc log their runs in order. Each handler must put back the one saved before it, or
 * the chain would not move on.
 */
#include "runtime/program_end.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

std::vector<std::string> order;
rt::ExitProcType savedA = nullptr, savedB = nullptr;

void HandlerA() {
  order.push_back("A" + std::to_string(rt::ErrorNumber));
  rt::ExitProc = savedA;
}
void HandlerB() {
  order.push_back("B" + std::to_string(rt::ErrorNumber));
  rt::ExitProc = savedB;
}
// Each step saves the handler in force before replacing it, so B leads to A and A to whatever was
// there first.
void InstallBoth() {
  savedA = rt::ExitProc;
  rt::ExitProc = HandlerA;
  savedB = rt::ExitProc;
  rt::ExitProc = HandlerB;
}

int RunBody(void (*body)()) {
  static char name[] = "PROG";
  static char* argv[] = {name, nullptr};
  order.clear();
  return rt::RunProgram(1, argv, body);
}

class ProgramEnd : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::FreshMachine(); }
};

TEST_F(ProgramEnd, TheChainRunsLastInstalledFirstAndTheErrorBecomesTheExitCode) {
  int code = RunBody([] {
    InstallBoth();
    rt::RunError(100);
  });
  EXPECT_EQ(code, 100);
  EXPECT_EQ(order, (std::vector<std::string>{"B100", "A100"}));
  EXPECT_NE(rt::ErrorAddress, 0u);
}

TEST_F(ProgramEnd, HaltEndsWithItsCodeAndNoAddress) {
  EXPECT_EQ(RunBody([] {
              InstallBoth();
              rt::Halt(3);
            }),
            3);
  EXPECT_EQ(rt::ErrorAddress, 0u);
  EXPECT_EQ(order.size(), 2u);
  EXPECT_EQ(RunBody([] {}), 0);
}

TEST_F(ProgramEnd, TheRunTimesOwnMessageAppearsOnlyWhileTheAddressIsSet) {
  RunBody([] { rt::RunError(2); });
  bool found = false;
  for (int row = 1; row <= 25; ++row)
    found |= platform::host::RowText(row).find("Runtime error 2 at ") != std::string::npos;
  EXPECT_TRUE(found);

  testsupport::FreshMachine();
  RunBody([] {
    savedA = rt::ExitProc;
    rt::ExitProc = [] {
      // Clearing the address suppresses the run time's message, yet ErrorNumber stays 2.
      rt::ErrorAddress = 0;  // a reporter that showed the error itself
      rt::ExitProc = savedA;
    };
    rt::RunError(2);
  });
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(platform::host::RowText(row).find("Runtime error"), std::string::npos);
  EXPECT_EQ(rt::ErrorNumber, 2);
}

TEST_F(ProgramEnd, HeapExhaustionIsError203) {
  // The C++ exception is turned into a run-time error with an address.
  EXPECT_EQ(RunBody([] { throw std::bad_alloc(); }), 203);
  EXPECT_NE(rt::ErrorAddress, 0u);
}

TEST_F(ProgramEnd, AFailingHandlerEndsTheProgramAnewAndTheRestStillRun) {
  int code = RunBody([] {
    savedA = rt::ExitProc;
    rt::ExitProc = HandlerA;
    savedB = rt::ExitProc;
    rt::ExitProc = [] {
      // Must come before RunError, which does not return here. A then runs with the new number, so
      // the log has "A3" and the exit code 0 from Halt is replaced by 3.
      rt::ExitProc = savedB;
      rt::RunError(3);
    };
    rt::Halt(0);
  });
  EXPECT_EQ(code, 3);
  EXPECT_EQ(order, (std::vector<std::string>{"A3"}));
}

}  // namespace
