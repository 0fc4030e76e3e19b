/*
 * Checks the three steps that turn the 320x200 picture into terminal output. LayoutFor picks a
 * centred area measured in half cells, ScalePicture reduces the indexed pixels to one colour for
 * each half cell, and DrawCells writes the escape sequences for the cells that differ from the
 * picture before. The layout ties them together: the colour vector must hold exactly width x
 * height entries, and two half rows share one character row. Everything is compared as numbers and
 * strings, so no terminal is needed.
 */
#include "platform/host/halfblock_terminal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/vga.h"

namespace {

using platform::host::DrawCells;
using platform::host::HalfblockLayout;
using platform::host::LayoutFor;
using platform::host::ScalePicture;

// Counts matches that do not overlap. The searched text must not be empty, or the search would
// never move on.
size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
  return n;
}

TEST(HalfblockLayout, FitsTheTerminalWithTheShapeOfAMonitor) {
  struct Case { int cols, rows, cellWidth, cellHeight; } cases[] = {
      {80, 24, 0, 0},  {80, 25, 0, 0},  {100, 30, 0, 0}, {200, 30, 0, 0}, {40, 100, 0, 0},
      {320, 100, 0, 0}, {1, 1, 0, 0},   {80, 24, 10, 20}, {80, 24, 8, 8},  {132, 43, 9, 21},
  };
  for (const Case& c : cases) {
    HalfblockLayout l = LayoutFor(c.cols, c.rows, c.cellWidth, c.cellHeight);
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
    EXPECT_GE(l.width, 1);
    EXPECT_GE(l.height, 1);
    EXPECT_LE(l.width, c.cols);
    EXPECT_LE(l.height, 2 * c.rows);
    // Either the columns are used up or the half rows are, with one half row allowed for rounding.
    EXPECT_TRUE(l.width == c.cols || l.height >= 2 * c.rows - 1) << "uses the room it has";
    EXPECT_EQ(l.left, (c.cols - l.width) / 2);
    // An odd height still takes a whole character row for its last half: 47 half rows need (47 +
    // 1) / 2 = 24 rows.
    EXPECT_EQ(l.top, (c.rows - (l.height + 1) / 2) / 2);
    // In smaller areas rounding to whole cells distorts the shape too much to measure.
    if (l.width >= 8 && l.height >= 8) {
      // A cell size of 0 means unknown, and half cells then count as square. A cell of 9x21 has
      // halves of 9 by 10.5.
      double halfWidth = c.cellWidth ? c.cellWidth : 1, halfHeight = c.cellHeight ? c.cellHeight / 2.0 : 1;
      double shape = (l.width * halfWidth) / (l.height * halfHeight);
      EXPECT_NEAR(shape, 4.0 / 3.0, 4.0 / 3.0 * 2.0 / std::min(l.width, l.height));
    }
  }
}

TEST(HalfblockLayout, SquareHalfCellsOnACommonTerminal) {
  // 48 half rows at 4:3 give 48 * 4 / 3 = 64 columns, which leaves (80 - 64) / 2 = 8 free on the
  // left.
  HalfblockLayout l = LayoutFor(80, 24, 0, 0);
  EXPECT_EQ(l.height, 48);
  EXPECT_EQ(l.width, 64);
  EXPECT_EQ(l.left, 8);
  EXPECT_EQ(l.top, 0);
}

TEST(HalfblockScale, SingleDotSurvivesShrinking) {
  std::vector<uint8_t> pixels(platform::GraphicsMemorySize, 0);
  uint32_t palette[256] = {};
  palette[7] = 0x102030;
  palette[255] = 0xFFFFFF;
  struct Dot { int x, y; } dots[] = {{0, 0}, {319, 199}, {160, 100}, {5, 198}, {317, 3}};
  // The first two layouts shrink the picture; the third enlarges it to 400 columns.
  for (HalfblockLayout l : {LayoutFor(80, 24, 0, 0), LayoutFor(30, 10, 0, 0), LayoutFor(400, 200, 0, 0)}) {
    for (const Dot& d : dots) {
      std::fill(pixels.begin(), pixels.end(), 7);
      pixels[size_t(d.y * 320 + d.x)] = 255;
      std::vector<uint32_t> rgb;
      ScalePicture(pixels.data(), palette, l, rgb);
      ASSERT_EQ(rgb.size(), size_t(l.width * l.height));
      // Whole numbers only: the dot is near its proportional place.
      size_t white = 0;
      for (int ty = 0; ty < l.height; ++ty) {
        for (int tx = 0; tx < l.width; ++tx) {
          uint32_t c = rgb[size_t(ty * l.width + tx)];
          if (c == 0x102030) continue;
          // A third colour would mean that neighbouring pixels were blended.
          ASSERT_EQ(c, 0xFFFFFFu);
          ++white;
          EXPECT_LE(std::abs(tx - d.x * l.width / 320), 1);
          EXPECT_LE(std::abs(ty - d.y * l.height / 200), 1);
        }
      }
      // The divisions drop fractions: at 64x48 the limit is 2 * 2 = 4 half cells, at 400x300 it is
      // 3 * 3 = 9.
      size_t most = size_t(l.width / 320 + 2) * size_t(l.height / 200 + 2);
      EXPECT_GE(white, 1u) << "dot " << d.x << "," << d.y << " in " << l.width << "x" << l.height;
      EXPECT_LE(white, most) << "the dot stays a dot";
    }
  }
}

TEST(HalfblockScale, BrightestOfEachComponent) {
  std::vector<uint8_t> pixels(platform::GraphicsMemorySize, 1);
  uint32_t palette[256] = {};
  palette[1] = 0x400000;
  palette[2] = 0x008000;
  palette[3] = 0x0000C0;
  pixels[1] = 2;
  pixels[320] = 3;
  HalfblockLayout l = LayoutFor(20, 10, 0, 0);  // each half cell covers many pixels
  std::vector<uint32_t> rgb;
  ScalePicture(pixels.data(), palette, l, rgb);
  // Pixels 0, 1 and 320 all fall into the first half cell. Red, green and blue are maximised
  // separately, which gives a colour that none of the pixels has.
  EXPECT_EQ(rgb[0], 0x4080C0u);
  EXPECT_EQ(rgb[1], 0x400000u);
}

TEST(HalfblockDraw, WritesOnlyWhatChanged) {
  HalfblockLayout l = LayoutFor(20, 6, 0, 0);
  // With an even height each character has both halves, so the number of characters is width *
  // height / 2.
  ASSERT_EQ(l.height % 2, 0);
  std::vector<uint32_t> before(size_t(l.width * l.height), 0x112233);

  std::string all = DrawCells(l, {}, before);
  EXPECT_EQ(Count(all, "\x1b[2J"), 1u) << "a first picture clears the screen";
  // Both halves have the same colour, so a cell may be written as a space or as a half block; the
  // sum counts it either way.
  EXPECT_EQ(Count(all, " ") + Count(all, "\xe2\x96\x80"), size_t(l.width * l.height / 2));

  EXPECT_EQ(DrawCells(l, before, before), "");

  std::vector<uint32_t> after = before;
  // Half row 3 belongs to character row 3 / 2 = 1 and, being odd, is its lower half.
  after[size_t(3 * l.width + 5)] = 0xFFFFFF;  // lower half of cell row 1, column 5
  std::string one = DrawCells(l, before, after);
  EXPECT_EQ(Count(one, "\xe2\x96\x80"), 1u);
  EXPECT_EQ(Count(one, " "), 0u);
  // Terminal positions count from 1, so row 1 and column 5 of the area become top + 2 and left +
  // 6.
  std::string at = "\x1b[" + std::to_string(l.top + 2) + ";" + std::to_string(l.left + 6) + "H";
  EXPECT_EQ(one.find(at), 0u) << one;
  // The glyph is an upper half block: the foreground colours the upper half, the background the
  // lower. 0x112233 is 17, 34, 51.
  EXPECT_NE(one.find("\x1b[38;2;17;34;51m"), std::string::npos) << "upper half in the old colour";
  EXPECT_NE(one.find("\x1b[48;2;255;255;255m"), std::string::npos) << "lower half white";
}

TEST(HalfblockDraw, OddHeightLeavesTheLastLowerHalfBlack) {
  HalfblockLayout l{10, 5, 3, 3, 0, 0};
  std::vector<uint32_t> cells(9, 0xFFFFFF);
  std::string out = DrawCells(l, {}, cells);
  // Three half rows need two character rows, so 2 * 3 = 6 characters are written.
  EXPECT_EQ(Count(out, " ") + Count(out, "\xe2\x96\x80"), 6u);
  EXPECT_NE(out.find("\x1b[48;2;0;0;0m"), std::string::npos);
  EXPECT_EQ(DrawCells(l, {}, std::vector<uint32_t>(4)), "") << "a picture of the wrong size is not drawn";
}

}  // namespace
