/*
 * Checks the state StrUtilInit leaves behind for a given machine: console output mode, DESQview
 * flag and version, and video segment. Each test starts from FreshMachine, picks an environment
 * profile and runs StrUtilInit again, because a profile set later is not reflected in those
 * globals until the next start. The fixture's interrupt log records meanwhile, so a test can also
 * compare which interrupts were issued.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/bios/video_services.h"
#include "platform/drivers/multitasker_probes.h"
#include "platform/hardware/interrupts.h"
#include "platform/hardware/video.h"
#include "platform/host/headless.h"
#include "runtime/console.h"
#include "strutil/strutil.h"
#include "tests/support/interrupt_log.h"
#include "tests/support/support.h"

namespace {

class StrUtilStart : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::FreshMachine(); }
  void TearDown() override {
    // The strutil globals outlive the fixture, so they are set up once more for plain DOS before
    // the next test.
    platform::SetEnvironmentProfile(platform::ProfilePlainDos());
    strutil::StrUtilInit();
  }
  testsupport::InterruptLog interruptLog;
};

TEST_F(StrUtilStart, FindsTheScreenAndDesqviewInEachEnvironment) {
  using namespace platform;
  // A version holds the major number in the high byte and the minor in the low one: 2.60 is
  // 0x023C, as 0x3C is 60. Segment 0 in a profile means no shadow buffer, and the segment then
  // follows the video mode: 0xB000 for mode 7.
  struct Case {
    const char* name;
    EnvironmentProfile profile;
    uint8_t mode;
    bool present;
    uint16_t version, segment;
  } cases[] = {
      {"plain DOS", ProfilePlainDos(), 3, false, 0, 0xB800},
      {"plain DOS, monochrome", ProfilePlainDos(), 7, false, 0, 0xB000},
      {"DESQview 2.60", ProfileDesqview(0x023C, 0x9C00), 3, true, 0x023C, 0x9C00},
      {"DESQview 2.00 counts here too", ProfileDesqview(0x0200, 0x8800), 3, true, 0x0200, 0x8800},
      {"DESQview, monochrome", ProfileDesqview(0x023C, 0x9000), 7, true, 0x023C, 0x9000},
      {"DESQview without a shadow buffer", ProfileDesqview(0x023C, 0), 7, true, 0x023C, 0xB000},
      {"Windows is no DESQview", ProfileWindowsEnhanced(), 3, false, 0, 0xB800},
      {"TopView alone is no DESQview", ProfileTopView(), 3, false, 0, 0xB800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Left over from a previous start, to be replaced.
    strutil::DesqviewPresent = !c.present;
    // Neither marker value occurs in the table, so a field the start leaves untouched fails the
    // comparison.
    strutil::DesqviewVersion = 0x5555;
    strutil::VideoSegment = 0x1111;
    rt::DirectVideo = true;
    SetEnvironmentProfile(c.profile);
    Int10_00_SetMode(c.mode);
    strutil::StrUtilInit();
    EXPECT_FALSE(rt::DirectVideo);
    EXPECT_EQ(strutil::DesqviewPresent, c.present);
    EXPECT_EQ(strutil::DesqviewVersion, c.version);
    EXPECT_EQ(strutil::VideoSegment, c.segment);
    EXPECT_NE(strutil::VideoMemory(), nullptr);
  }
}

TEST_F(StrUtilStart, ThePauseReleasesOnlyUnderDesqview) {
  strutil::StrUtilInit();
  strutil::DesqviewPause();  // the key script is empty: a wait would fail the test
  EXPECT_TRUE(platform::IssuedInterrupts().empty());

  platform::SetEnvironmentProfile(platform::ProfileDesqview());
  strutil::StrUtilInit();
  platform::host::ScriptKey('a');
  strutil::DesqviewPause();
  const std::vector<platform::IssuedInterrupt> want{{0x15, 0x1000}};
  // The whole log is compared, so a second release would fail as well.
  EXPECT_EQ(platform::IssuedInterrupts(), want);
  EXPECT_TRUE(rt::KeyPressed());  // the key arrived while DESQview had the processor
}

TEST_F(StrUtilStart, ConsoleOutputLooksTheSameThroughTheBios) {
  // On 80 columns a and b fill the end of row 1 and c wraps to column 1 of row 2, so both rows are
  // compared.
  rt::GotoXY(79, 1);
  rt::TextAttr = 0x4F;
  rt::Write("abc");
  const std::string direct = platform::host::RowText(1) + platform::host::RowText(2);
  const uint8_t attr = platform::host::AttrAt(80, 1);

  testsupport::FreshMachine();
  strutil::StrUtilInit();
  rt::GotoXY(79, 1);
  rt::TextAttr = 0x4F;
  rt::Write("abc");
  EXPECT_EQ(platform::host::RowText(1) + platform::host::RowText(2), direct);
  EXPECT_EQ(platform::host::AttrAt(80, 1), attr);
  EXPECT_EQ(platform::host::AttrAt(1, 2), 0x4F);
}

}  // namespace
