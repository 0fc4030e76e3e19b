/*
 * Checks FastWrite by reading back the emulated text memory: where it writes, where it cuts off,
 * which rows it refuses and which video segment it follows. Each test starts on a fresh machine,
 * with StrUtilInit run after it. FastWrite counts columns and rows from 0, the helpers that read
 * the screen from 1.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/drivers/multitasker_probes.h"
#include "platform/hardware/video.h"
#include "platform/host/headless.h"
#include "runtime/console.h"
#include "runtime/program_end.h"
#include "strutil/strutil.h"
#include "tests/support/support.h"

namespace {

using platform::host::AttrAt;
using platform::host::CharAt;
using platform::host::RowText;
using strutil::FastWrite;

class FastWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::FreshMachine();
    strutil::StrUtilInit();
    // Unlike the 0x07 of untouched cells, so a written cell can be told by its attribute.
    rt::TextAttr = 0x1E;
  }
  // The last two tests change the profile or the video segment; both are put back so that later
  // tests do not inherit them.
  void TearDown() override {
    platform::SetEnvironmentProfile(platform::ProfilePlainDos());
    strutil::StrUtilInit();
  }
};

// Turns the program's end into its code, and gives 0 when FastWrite returns normally.
int ErrorOf(uint8_t x, uint8_t y, const std::string& s) {
  try {
    FastWrite(x, y, s);
  } catch (const rt::ProgramEnd& end) { return end.code; }
  return 0;
}

TEST_F(FastWriteTest, WritesCellsWithTheAttributeIgnoringWindowAndCursor) {
  // A write that obeyed this window would land further right and down than column 3 of row 2.
  rt::Window(10, 10, 20, 20);
  rt::GotoXY(3, 4);
  const uint8_t row = platform::CursorRow(), col = platform::CursorCol();
  FastWrite(2, 1, "Hallo");
  EXPECT_EQ(RowText(2).substr(0, 8), "  Hallo ");
  for (int x = 3; x <= 7; ++x) EXPECT_EQ(AttrAt(x, 2), 0x1E) << x;
  EXPECT_EQ(AttrAt(8, 2), 0x07);
  EXPECT_EQ(platform::CursorRow(), row);
  EXPECT_EQ(platform::CursorCol(), col);
}

TEST_F(FastWriteTest, NothingIsWrittenBeyondColumn79) {
  const std::string blank(80, ' ');
  struct Case {
    uint8_t x;
    std::string text;
    std::size_t written;
  } cases[] = {
      // clang-format off
      {75, "0123456789", 5},
      {0, std::string(100, 'L'), 80},
      {79, "ab", 1},
      {80, "ab", 0},
      {255, "ab", 0},
      {10, "", 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.x));
    testsupport::FreshMachine();
    FastWrite(c.x, 3, c.text);
    std::string want = blank;
    // From column 75 only 80 - 75 = 5 of ten characters fit. The start is capped at 80 because
    // replace throws for a position past the end, as 255 would be.
    want.replace(std::min<std::size_t>(c.x, 80), c.written, c.text.substr(0, c.written));
    EXPECT_EQ(RowText(4), want);
    EXPECT_EQ(RowText(5), blank);  // nothing wraps into the next row
  }
}

TEST_F(FastWriteTest, RowsBeyond24EndTheProgramWithError255) {
  EXPECT_EQ(ErrorOf(0, 24, "last"), 0);
  EXPECT_EQ(RowText(25).substr(0, 4), "last");
  // Copied after the valid write to row 24, so the comparison shows that the refused rows changed
  // nothing at all.
  const std::string before(reinterpret_cast<const char*>(platform::TextMemory), platform::TextMemorySize);
  for (uint8_t y : {uint8_t(25), uint8_t(200)}) EXPECT_EQ(ErrorOf(0, y, "x"), 255) << int(y);
  EXPECT_EQ(std::memcmp(before.data(), platform::TextMemory, before.size()), 0);
}

TEST_F(FastWriteTest, UnderDesqviewItWritesIntoTheShadowBuffer) {
  platform::SetEnvironmentProfile(platform::ProfileDesqview(0x023C, 0x9C00));
  // Must follow the change of profile: this call takes over the segment of the shadow buffer.
  strutil::StrUtilInit();
  ASSERT_EQ(strutil::VideoSegment, 0x9C00);
  FastWrite(1, 2, "DV");
  const uint8_t* shadow = platform::VideoBufferAt(0x9C00);
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(strutil::VideoMemory(), shadow);
  // A row is 80 cells of two bytes, character then attribute, so column 1 of row 2 is at 2 * 160 +
  // 2 = 322.
  const uint8_t* cell = shadow + 2 * 160 + 1 * 2;
  EXPECT_EQ(cell[0], 'D');
  EXPECT_EQ(cell[1], 0x1E);
  EXPECT_EQ(cell[2], 'V');
  EXPECT_EQ(CharAt(2, 3), ' ');  // the screen itself is DESQview's business
}

TEST_F(FastWriteTest, AnUnknownSegmentTakesNothing) {
  // With no memory behind the segment FastWrite returns without ending the program, and the screen
  // stays blank.
  strutil::VideoSegment = 0x1234;
  EXPECT_EQ(strutil::VideoMemory(), nullptr);
  EXPECT_EQ(ErrorOf(0, 0, "gone"), 0);
  EXPECT_EQ(RowText(1).substr(0, 4), "    ");
}

}  // namespace
