/*
 * Exercises the text routines of screen against the emulated text screen: colours, upper-casing,
 * centring, repetition, direct cell access and the cursor shape. The output tests call a routine
 * and read the cells back, and where the cursor ends up is checked as strictly as the text itself.
 * Columns and rows count from 1, except in platform::PutCell, which takes row and column from 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/hardware/video.h"
#include "runtime/console.h"
#include "runtime/text.h"
#include "screen/screen.h"
#include "tests/support/support.h"

using namespace rt::literals;
using platform::host::AttrAt;
using platform::host::CharAt;
using platform::host::TextAt;

namespace {

class TextOutput : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::FreshMachine(); }
};

TEST_F(TextOutput, SetColoursGivesTheAttributeOfWhatIsWritten) {
  // Bits 0 to 3 are the foreground, bits 4 to 6 the background, and a foreground above 15 sets bit
  // 7. So 30 on 4 is 0Eh + 40h + 80h = CEh.
  struct Case {
    uint8_t fg, bg, attr;
  } cases[] = {
      // clang-format off
      {30, 4, 0xCE},   // yellow blinking on red
      {15, 12, 0x4F},  // white on red: only the low three bits of the background
      {14, 1, 0x1E},
      {7, 0, 0x07},
      {16, 0, 0x80},   // black blinking
      {31, 15, 0xFF},
      {0, 8, 0x00},
  };
  // clang-format on
  int x = 1;
  for (const Case& c : cases) {
    screen::SetColours(c.fg, c.bg);
    rt::GotoXY(x, 1);
    rt::Write('x');
    EXPECT_EQ(AttrAt(x, 1), c.attr) << "SetColours(" << int(c.fg) << ", " << int(c.bg) << ")";
    ++x;
  }
}

TEST_F(TextOutput, UpperCaseAsciiTouchesOnlyTheAsciiLetters) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"pivara.dat", "PIVARA.DAT"},
      {"c:\\quarx\\neu.dat", "C:\\QUARX\\NEU.DAT"},
      {std::string("ärger"_cp437), std::string("äRGER"_cp437)},  // ä (132) stays
      {std::string("Öl über Maß"_cp437), std::string("ÖL üBER MAß"_cp437)},
      {"`az{@AZ[", "`AZ{@AZ["},  // the neighbours of the letter ranges
      {"", ""},
      {std::string("\0a\xff", 3), std::string("\0A\xff", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(screen::UpperCaseAscii(c.in), c.out) << c.in;
}

TEST_F(TextOutput, WriteCentredStartsWhereTheFormulaSays) {
  struct Case {
    // On the full screen the column is (80 - length) div 2: 61 div 2 = 30 for 19 characters, 40
    // for an empty text.
    int length, column;
  } cases[] = {{34, 23}, {19, 30}, {1, 39}, {0, 40}, {2, 39}, {78, 1}};
  int row = 1;
  for (const Case& c : cases) {
    std::string text(size_t(c.length), 'c');
    rt::GotoXY(1, 25);
    screen::WriteCentred(text, row);
    EXPECT_EQ(rt::WhereY(), row) << c.length;
    EXPECT_EQ(rt::WhereX(), c.column + c.length) << c.length;
    if (c.length > 0) {
      EXPECT_EQ(CharAt(c.column, row), 'c') << c.length;
      EXPECT_NE(CharAt(c.column - 1, row), 'c') << c.length;
      EXPECT_EQ(CharAt(c.column + c.length - 1, row), 'c') << c.length;
    }
    ++row;
  }
}

TEST_F(TextOutput, WriteCentredInAWindowUsesTheWindowsRightEdge) {
  // The right edge enters the formula as a screen column, while the result counts from the
  // window's left edge: 21 + 24 - 1 = 44.
  rt::Window(21, 7, 59, 11);
  screen::WriteCentred("0123456789", 2);
  // R = 58, so column (59 - 10) div 2 = 24 of the window, screen column 44.
  EXPECT_EQ(TextAt(44, 8, 10), "0123456789");
  EXPECT_EQ(CharAt(43, 8), ' ');
}

TEST_F(TextOutput, WriteRepeatedWritesCountCopiesAtTheCursor) {
  for (int count : {0, 1, 7, 80, 255}) {
    testsupport::FreshMachine();
    rt::GotoXY(1, 3);
    screen::WriteRepeated('*', count);
    int stars = 0;
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x) stars += CharAt(x, y) == '*';
    EXPECT_EQ(stars, count);
    // Turns the cursor position back into a distance from the start: 255 copies from row 3 fill
    // three rows and 15 cells, ending at column 16 of row 6.
    EXPECT_EQ((rt::WhereY() - 3) * 80 + rt::WhereX() - 1, count) << "cursor after " << count;
  }
}

TEST_F(TextOutput, WriteAtAndReadCharAtLeaveTheCursorAlone) {
  rt::GotoXY(12, 20);
  screen::WriteAt(70, 4, "Ende");
  EXPECT_EQ(TextAt(70, 4, 4), "Ende");
  EXPECT_EQ(rt::WhereX(), 12);
  EXPECT_EQ(rt::WhereY(), 20);
  EXPECT_EQ(screen::ReadCharAt(72, 4), 'd');
  EXPECT_EQ(screen::ReadCharAt(1, 1), ' ');
  EXPECT_EQ(rt::WhereX(), 12);
  EXPECT_EQ(rt::WhereY(), 20);
  // ReadCharAt reads through the video BIOS, whatever the attribute.
  platform::PutCell(24, 79, char(219), 0xCE);
  // The cast matters where char is signed: char(219) would be negative there and never equal 219.
  EXPECT_EQ(uint8_t(screen::ReadCharAt(80, 25)), 219);
}

TEST_F(TextOutput, CursorShapes) {
  screen::HideCursor();
  EXPECT_EQ(platform::CursorShape(), 0x2607);
  EXPECT_TRUE(platform::CursorHidden());
  // Called while the cursor is hidden, so both the shape and the hidden flag have to change back.
  screen::ShowCursor();
  EXPECT_EQ(platform::CursorShape(), 0x0506);
  EXPECT_FALSE(platform::CursorHidden());
}

}  // namespace
