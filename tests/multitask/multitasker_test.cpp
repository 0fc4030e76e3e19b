/*
 * Sets up simulated environments one after another and checks which multitasker kind is detected
 * and which interrupts a released time slice then issues. A profile must be in place before
 * DetectMultitasker runs; detection stores its finding in the global MultitaskerKind, and
 * ReleaseTimeSlice is checked against that kind through the log of issued interrupts. The table of
 * environments covers version limits and mixed cases, while the other tests cover repeated
 * detection, unknown kinds and two-code keys.
 */
#include "multitask/multitasker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/drivers/multitasker_probes.h"
#include "platform/hardware/interrupts.h"
#include "platform/host/headless.h"
#include "runtime/console.h"
#include "tests/support/interrupt_log.h"
#include "tests/support/support.h"

namespace {

using multitask::MultitaskerKind;
using platform::EnvironmentProfile;
using platform::IssuedInterrupt;
using Calls = std::vector<IssuedInterrupt>;

// The lists below pair an interrupt number with a function code. They are compared whole, so a
// missing, extra or reordered interrupt fails a test.
const Calls Idle{{0x28, 0}};
const Calls DesqviewRelease{{0x15, 0x1000}};
// The order matters: 101Ah switches to the system stack, 1000h gives up the slice, and 1025h
// switches back to the program's stack.
const Calls TopViewRelease{{0x15, 0x101A}, {0x15, 0x1000}, {0x15, 0x1025}};
const Calls F4Release{{0xF4, 0}};
const Calls VmRelease{{0x2F, 0x1680}};

// The log is a member, so it is constructed before SetUp makes the machine fresh and lasts until
// the test is over.
class Multitasker : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::FreshMachine(); }
  testsupport::InterruptLog interruptLog;
};

// Works on its own copy of the profile. The change is passed as a plain function pointer, so a
// lambda given here must not capture anything.
EnvironmentProfile With(EnvironmentProfile p, void (*change)(EnvironmentProfile&)) {
  change(p);
  return p;
}

struct Case {
  const char* name;
  EnvironmentProfile profile;
  // The value expected in MultitaskerKind. 0 means nothing was recognised, yet such an environment
  // still gets the DOS idle interrupt as its release.
  uint16_t kind;
  Calls release;
};

std::vector<Case> Environments() {
  using namespace platform;
  // DESQview versions carry the major number in the high byte and the minor in the low one: 0x021A
  // is 2.26 and still kind 1, while 0x0219 is 2.25 and falls to kind 2. The mixed cases at the end
  // pin the order of the tests: kind 2 wins over 8, 8 over 4, 4 over 5, and 5 over both 3 and 7.
  return {
      {"plain DOS", ProfilePlainDos(), 0, Idle},
      {"DESQview 2.60", ProfileDesqview(0x023C), 1, DesqviewRelease},
      {"DESQview 2.26", ProfileDesqview(0x021A), 1, DesqviewRelease},
      {"DESQview 2.25 via TopView", ProfileDesqview(0x0219), 2, TopViewRelease},
      {"TopView", ProfileTopView(), 2, TopViewRelease},
      {"Windows standard", ProfileWindowsRealOrStandard(), 8, VmRelease},
      {"F400h host", ProfileF400Host(), 4, F4Release},
      {"Windows 3.1 enhanced", ProfileWindowsEnhanced(3, 10), 5, VmRelease},
      {"Windows 4 enhanced", ProfileWindowsEnhanced(4, 0), 5, VmRelease},
      {"Windows/386 AL=FFh", ProfileWindows386(0xFF), 6, VmRelease},
      {"Windows/386 AL=01h", ProfileWindows386(0x01), 6, VmRelease},
      {"1600h answers 80h", ProfileWindows386(0x80), 0, Idle},
      {"task switcher", ProfileTaskSwitcher(), 7, Idle},
      {"OS/2 2.x", ProfileOs2(20), 3, Idle},
      {"OS/2 1.x", ProfileOs2(10), 3, Idle},
      {"DOS 11 is no OS/2", ProfileOs2(11), 0, Idle},
      // Environments that pass several tests: the first in the order wins.
      // clang-format off
      {"OS/2 answering the Windows test", With(ProfileOs2(20), [](EnvironmentProfile& p) { p.windows1600Al = 3; }), 5, VmRelease},
      {"Windows enhanced with a task switcher", With(ProfileWindowsEnhanced(), [](EnvironmentProfile& p) { p.taskSwitcher = true; }), 5, VmRelease},
      {"Windows standard with a task switcher", With(ProfileTaskSwitcher(), [](EnvironmentProfile& p) { p.windowsRealOrStandard = true; }), 8, VmRelease},
      {"F400h host under Windows", With(ProfileWindowsEnhanced(), [](EnvironmentProfile& p) { p.answersF400 = true; }), 4, F4Release},
      {"Windows standard before F400h", With(ProfileF400Host(), [](EnvironmentProfile& p) { p.windowsRealOrStandard = true; }), 8, VmRelease},
      {"TopView inside Windows", With(ProfileWindowsRealOrStandard(), [](EnvironmentProfile& p) { p.topViewVersion = 1; }), 2, TopViewRelease},
  };
  // clang-format on
}

TEST_F(Multitasker, EachEnvironmentIsDetectedAndReleasedItsOwnWay) {
  for (const Case& c : Environments()) {
    SCOPED_TRACE(c.name);
    platform::SetEnvironmentProfile(c.profile);
    // The machine is made fresh once per test, not per case, so the previous case's release has to
    // be cleared from the log here.
    platform::ClearIssuedInterrupts();
    multitask::DetectMultitasker();
    EXPECT_EQ(MultitaskerKind, c.kind);
    EXPECT_TRUE(platform::IssuedInterrupts().empty()) << "probes are not releases";

    // The key wait: release until a key is there, then read it. The
    // environment hands the program the key while it is suspended.
    platform::host::ScriptKey('k');
    int releases = 0;
    while (!rt::KeyPressed()) {
      multitask::ReleaseTimeSlice();
      // Bounds the wait: if the key never arrives, the tenth release ends the whole test instead
      // of looping forever, and the remaining environments are not tried.
      ASSERT_LT(++releases, 10);
    }
    EXPECT_EQ(rt::ReadKey(), 'k');
    EXPECT_EQ(releases, 1);
    // Since the log was cleared before detection, this also shows that KeyPressed and ReadKey
    // issue no recorded interrupt of their own.
    EXPECT_EQ(platform::IssuedInterrupts(), c.release);
  }
}

// The second profile matches no multitasker, so a detection that stored only its successes would
// leave the 5 of the first run standing.
TEST_F(Multitasker, EveryDetectionStartsAfresh) {
  platform::SetEnvironmentProfile(platform::ProfileWindowsEnhanced());
  multitask::DetectMultitasker();
  ASSERT_EQ(MultitaskerKind, 5);
  platform::SetEnvironmentProfile(platform::ProfilePlainDos());
  multitask::DetectMultitasker();
  EXPECT_EQ(MultitaskerKind, 0);
}

TEST_F(Multitasker, AnUnknownKindReleasesNothing) {
  // 9 is the first number past the kinds in the table, 0xFFFF the largest the variable can hold.
  for (uint16_t kind : {uint16_t(9), uint16_t(0xFFFF)}) {
    MultitaskerKind = kind;
    multitask::ReleaseTimeSlice();  // the key script is empty: a wait would fail the test
  }
  EXPECT_TRUE(platform::IssuedInterrupts().empty());
}

TEST_F(Multitasker, ExtendedKeyWaitsReleaseOnlyBeforeTheFirstCode) {
  // The second code of an extended key is already there: no release for it.
  platform::SetEnvironmentProfile(platform::ProfileDesqview());
  multitask::DetectMultitasker();
  platform::host::ScriptExtended(59);  // F1
  std::string codes;
  for (int i = 0; i < 2; ++i) {
    while (!rt::KeyPressed()) multitask::ReleaseTimeSlice();
    codes += rt::ReadKey();
  }
  // The length is given because the string starts with a zero byte, which would otherwise end it
  // at once. 0x3B is the scripted 59.
  EXPECT_EQ(codes, std::string("\0\x3B", 2));
  EXPECT_EQ(platform::IssuedInterrupts(), DesqviewRelease);
}

}  // namespace
