// The run time's modules start afresh at every power-on of the machine,
// as a program's variables do when it is started again.
#include <gtest/gtest.h>

#include <string>

#include "platform/machine.h"
#include "runtime/console.h"
#include "runtime/files.h"
#include "runtime/heap.h"
#include "runtime/program_end.h"
#include "tests/support/support.h"

namespace {

void NoExit() {}

TEST(RunTimePowerOn, EveryModuleIsBackAtItsStart) {
  testsupport::FreshMachine();
  const platform::FarPtr heapStart = rt::HeapPtr();
  // Each module moved away from its start.
  rt::IOChecking = false;
  rt::FileMode = 0;
  rt::File missing;
  rt::Assign(missing, "C:\\NO\\SUCH\\DIR\\FILE.DAT");
  rt::Reset(missing);  // the error now waits for IOResult
  rt::Window(10, 5, 20, 8);
  rt::TextAttr = 0x4E;
  rt::GetMem(4096);
  rt::ExitProc = NoExit;
  rt::ErrorNumber = 7;
  ASSERT_NE(rt::HeapPtr(), heapStart);

  platform::PowerOn();
  EXPECT_TRUE(rt::IOChecking);
  EXPECT_EQ(rt::FileMode, 2);
  rt::IOChecking = false;
  EXPECT_EQ(rt::IOResult(), 0) << "no error left waiting from before";
  rt::IOChecking = true;
  rt::GotoXY(80, 25);
  EXPECT_EQ(rt::WhereX(), 80) << "the window is the whole screen again";
  EXPECT_EQ(rt::TextAttr, 0x07);
  EXPECT_EQ(rt::HeapPtr(), heapStart);
  EXPECT_EQ(rt::ExitProc, nullptr);
  EXPECT_EQ(rt::ErrorNumber, 0);
}

}  // namespace
