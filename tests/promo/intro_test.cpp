/*
 * Runs the intro in the test process and checks the globals, pixels and palette it leaves behind.
 * The start-up gives each pixel its row number as colour, so the bars light whole rows by changing
 * the palette alone, while stars and text are pixels from the grey ramp at 248 to 255. Erasing
 * therefore means writing the row number back. Some tests run whole frames; others set the globals
 * by hand and call a single step such as MoveBars, MoveStars or ScrollText. Random draws come from
 * the shared RandomSeed, so their order is part of the result.
 */
#include "promo/intro.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <vector>

#include "platform/bios/keyboard.h"
#include "platform/hardware/vga.h"
#include "platform/hardware/video.h"
#include "promo/advert_text.h"
#include "promo/random.h"
#include "tests/support/support.h"

namespace {

using platform::DacEntry;
using platform::GraphicsMemory;
using platform::GraphicsWidth;

class Intro : public ::testing::Test {
 protected:
  // Runs before each test of the fixture. StartUp comes last because it paints the screen and sets
  // the palette that the tests begin with.
  void SetUp() override {
    testsupport::FreshMachine();
    platform::ResetVga();
    platform::SetRetracePacing(false);
    promo::StartUp();
  }

  // There is no range check: x must be 0 to 319 and y 0 to 199.
  static uint8_t Pixel(int x, int y) { return GraphicsMemory[y * GraphicsWidth + x]; }

  // Only bar b lights the palette; the others are made invisible.
  static void OnlyBar(int b, int16_t y, int16_t dy, uint16_t halfWidth) {
    // The masks are ANDed with the brightness, so a mask of 0 adds nothing to the sum, while 255
    // lets the full value through. The dark bars still move.
    for (promo::Bar& bar : promo::Bars) bar.RedMask = bar.GreenMask = bar.BlueMask = 0;
    promo::Bars[b] = {y, dy, halfWidth, 255, 255, 255};
  }
};

// What step a lights, worked out from the bars after their move: row g of a
// bar adds its brightness to entry g + 1; the DAC keeps six bits of the sum.
std::vector<platform::DacColour> ExpectedBarPalette() {
  // Three sums for each of the entries 0 to 199. They are ints so that overlapping bars add up in
  // full before the cut to six bits.
  std::vector<int> sum(3 * 200, 0);
  for (const promo::Bar& bar : promo::Bars) {
    for (int g = bar.Y - bar.HalfWidth; g <= bar.Y + bar.HalfWidth; ++g) {
      // Row 198 writes entry 199, the last one here; rows beyond that would leave the vector.
      if (g < 1 || g > 198) continue;
      // The centre has 63 and each row away from it 4 less. At the largest half width drawn, 7 + 4
      // = 11, the edge still has 63 - 44 = 19.
      int b = 63 - 4 * std::abs(g - bar.Y);
      sum[3 * (g + 1) + 0] += bar.RedMask & b;
      sum[3 * (g + 1) + 1] += bar.GreenMask & b;
      sum[3 * (g + 1) + 2] += bar.BlueMask & b;
    }
  }
  std::vector<platform::DacColour> out(200);
  // Overlapping bars wrap instead of staying at full brightness: 63 + 19 = 82 keeps 82 - 64 = 18,
  // darker than either bar.
  for (int e = 1; e < 200; ++e)
    out[e] = {uint8_t(sum[3 * e] & 63), uint8_t(sum[3 * e + 1] & 63), uint8_t(sum[3 * e + 2] & 63)};
  return out;
}

TEST_F(Intro, StartUpPaintsRowsAndSetsOnlyTheGreyRamp) {
  EXPECT_EQ(platform::BiosVideoMode(), 0x13);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) ASSERT_EQ(Pixel(x, y), y) << "pixel " << x << "," << y;
  for (int e = 0; e < 200; ++e) EXPECT_EQ(DacEntry(e), (platform::DacColour{0, 0, 0})) << "entry " << e;
  // The ramp runs from 35 in entry 248 to 35 + 28 = 63, the brightest DAC value, in entry 255.
  for (int k = 0; k < 8; ++k) {
    uint8_t v = uint8_t(35 + 4 * k);
    EXPECT_EQ(DacEntry(248 + k), (platform::DacColour{v, v, v})) << "entry " << 248 + k;
  }
}

TEST_F(Intro, StartUpDrawsInTheFixedOrder) {
  // Replaying the draws in their documented order from the fixed seed must
  // give the very bars and stars the start-up made.
  promo::RandomSeed = promo::StartSeed;
  // Each call of Random advances the seed, so one draw added, dropped or swapped in the start-up
  // shifts all values after it. EXPECT_EQ evaluates its arguments once, which keeps the replay in
  // step.
  for (const promo::Bar& bar : promo::Bars) {
    EXPECT_EQ(bar.Y, promo::Random(150) + 4);
    EXPECT_EQ(bar.HalfWidth, promo::Random(8) + 4);
    EXPECT_EQ(bar.RedMask, promo::Random(2) * 255);
    EXPECT_EQ(bar.GreenMask, promo::Random(2) * 255);
    EXPECT_EQ(bar.BlueMask, promo::Random(2) * 255);
    // The draw gives -3 to 2, and a 0 is drawn again because such a bar would stand still. Each
    // repeat uses up a number too.
    int dy;
    do dy = promo::Random(6) - 3;
    while (dy == 0);
    EXPECT_EQ(bar.DY, dy);
  }
  for (const promo::Star& star : promo::Stars) {
    EXPECT_EQ(star.X, promo::Random(320));
    EXPECT_EQ(star.Y, promo::Random(200));
    // The possible speeds are 1, 2 and 4.
    EXPECT_EQ(star.Speed, 1 << promo::Random(3));
  }
  EXPECT_EQ(promo::TextLength, 297);
  EXPECT_EQ(promo::TextPos, 1);
  EXPECT_EQ(promo::NextSlot, 0);
  // -1 marks an entry that has not been used yet.
  for (const promo::ScrollDot& dot : promo::ScrollDots) EXPECT_EQ(dot.X, -1);
}

TEST(Random, FollowsTheLinearCongruentialRule) {
  uint64_t seed = 4845267;
  promo::RandomSeed = promo::StartSeed;
  for (uint16_t n : {1, 2, 3, 6, 8, 150, 200, 320, 65535}) {
    // The product stays below 2^59, so 64 bits hold it before it is reduced to 32. The starting
    // value here has to equal StartSeed for the first result to match.
    seed = (seed * 134775813 + 1) % (uint64_t(1) << 32);
    uint16_t r = promo::Random(n);
    // The result is the upper half of seed * n. As the seed is below 2^32, it is always less than
    // n.
    EXPECT_EQ(r, (seed * n) >> 32) << "n = " << n;
    EXPECT_LT(r, n);
  }
}

TEST(SineTable, UsesTheDecimalFactor) {
  testsupport::FreshMachine();
  platform::SetRetracePacing(false);
  promo::StartUp();
  // 148 and 356 are entries where 0.01745 and pi/180 round differently.
  // clang-format off
  struct Case { int i; uint16_t value; } cases[] = {{0, 100}, {90, 150}, {148, 127}, {180, 100}, {270, 50}, {356, 96}, {360, 100}};
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(promo::SineTable[c.i], c.value) << "entry " << c.i;
  // The table swings by 50 around 100. With the largest row offset of a text dot, 28, the lowest
  // row is 150 + 28 = 178, so text stays on the screen.
  for (int i = 0; i < promo::SineEntries; ++i) {
    EXPECT_GE(promo::SineTable[i], 50);
    EXPECT_LE(promo::SineTable[i], 150);
  }
}

TEST_F(Intro, PaletteAfterEachFrameIsTheSumOfTheBars) {
  for (int frame = 1; frame <= 400; ++frame) {
    promo::RunFrame();
    // Checks frames 1 and 2 and then every 57th, up to 399.
    if (frame != 1 && frame != 2 && frame % 57 != 0) continue;
    // Must follow RunFrame, since the palette shows the bars at their places after the move.
    std::vector<platform::DacColour> expected = ExpectedBarPalette();
    for (int e = 1; e < 200; ++e) ASSERT_EQ(DacEntry(e), expected[e]) << "frame " << frame << ", entry " << e;
    EXPECT_EQ(DacEntry(0), (platform::DacColour{0, 0, 0}));
    EXPECT_EQ(DacEntry(248).red, 35) << "the bars never reach the grey ramp";
  }
}

TEST_F(Intro, BarsLightRowsOneTo198Only) {
  // clang-format off
  struct Case { int16_t y, dy; uint16_t halfWidth; } cases[] = {
      {5, -1, 11},    // reaches up to row -7
      {189, 1, 11},   // reaches down to row 201
      {100, 1, 4},
      {4, 1, 8},
  };
  // clang-format on
  for (const Case& c : cases) {
    OnlyBar(2, c.y, c.dy, c.halfWidth);
    promo::MoveBars();
    // Read after the move: the bar at 5 moves to 4 and, with half width 11, would light rows -7 to
    // 15, of which 1 to 15 remain.
    int centre = promo::Bars[2].Y;
    for (int g = 0; g < 199; ++g) {
      int distance = std::abs(g - centre);
      bool lit = g >= 1 && g <= 198 && distance <= c.halfWidth;
      uint8_t b = lit ? uint8_t(63 - 4 * distance) : 0;
      for (int k = 0; k < 3; ++k) ASSERT_EQ(promo::PaletteBuffer[3 * g + k], b) << "centre " << centre << ", row " << g;
    }
    // 597 is 3 * 199, the first byte of row 199, which must stay dark.
    EXPECT_EQ(promo::PaletteBuffer[597], 0);
  }
}

TEST_F(Intro, BarsTurnWhenTheyLeaveFourTo190) {
  // clang-format off
  struct Case { int16_t y, dy, wantY, wantDY; } cases[] = {
      {6, -2, 4, -2},    // 4 is still inside
      {5, -2, 5, 2},     // 3 is out: turn and step back
      {4, -1, 4, 1},
      {4, -3, 4, 3},
      {188, 2, 190, 2},  // 190 is still inside
      {189, 2, 189, -2},
      {190, 1, 190, -1},
      {100, 2, 102, 2},
  };
  // clang-format on
  for (const Case& c : cases) {
    OnlyBar(0, c.y, c.dy, 4);
    promo::MoveBars();
    // A bar that would leave turns and takes the step back at once, so it stands still for that
    // frame: 189 + 2 = 191 is out, the step becomes -2 and Y is 189 again.
    EXPECT_EQ(promo::Bars[0].Y, c.wantY) << "from " << c.y << " by " << c.dy;
    EXPECT_EQ(promo::Bars[0].DY, c.wantDY) << "from " << c.y << " by " << c.dy;
  }
}

TEST_F(Intro, RestartedStarStandsAtColumnSpeedForTwoFrames) {
  // One star about to leave on the right; the others out of its way on row 0.
  for (int i = 0; i < promo::StarCount; ++i) promo::Stars[i] = {uint16_t(i), 0, 1};
  promo::Stars[50] = {318, 77, 4};

  // Draws the two numbers in advance and puts the seed back, so that MoveStars draws the same ones
  // for the new star. No other star may restart before it, or it would take them.
  uint32_t seed = promo::RandomSeed;
  uint16_t newY = promo::Random(200);
  uint16_t newSpeed = uint16_t(1 << promo::Random(3));
  promo::RandomSeed = seed;
  ASSERT_NE(newY, 0) << "the test needs the star off row 0";

  promo::MoveStars();
  const promo::Star& star = promo::Stars[50];
  // After a restart X is 0, but the star is already drawn at column newSpeed. The next move adds
  // the speed to X and arrives at that same column, hence two frames on one pixel.
  EXPECT_EQ(star.X, 0);
  EXPECT_EQ(star.Y, newY);
  EXPECT_EQ(star.Speed, newSpeed);
  // Speeds 1, 2 and 4 give the greys 249, 251 and 255, so faster stars are brighter.
  uint8_t lit = uint8_t(newSpeed * 2 + 247);
  EXPECT_EQ(Pixel(318, 77), 77) << "the old place is erased";
  EXPECT_EQ(Pixel(newSpeed, newY), lit);
  EXPECT_EQ(Pixel(0, newY), newY);

  promo::MoveStars();
  EXPECT_EQ(star.X, newSpeed);
  EXPECT_EQ(Pixel(newSpeed, newY), lit) << "second frame on the same pixel";

  promo::MoveStars();
  EXPECT_EQ(Pixel(newSpeed, newY), newY);
  EXPECT_EQ(Pixel(2 * newSpeed, newY), lit);
}

TEST_F(Intro, StarsAreDrawnBySpeed) {
  // Each star has a row of its own, so none can draw over or erase another.
  for (int i = 0; i < promo::StarCount; ++i) promo::Stars[i] = {10, uint16_t(i), uint16_t(1 << (i % 3))};
  promo::MoveStars();
  for (int i = 0; i < promo::StarCount; ++i) {
    int speed = 1 << (i % 3);
    EXPECT_EQ(Pixel(10, i), i);
    EXPECT_EQ(Pixel(10 + speed, i), speed == 1 ? 249 : speed == 2 ? 251 : 255);
  }
}

TEST_F(Intro, TextShowsEveryLineWithItsLastCharacterAsAGap) {
  // Two rounds through the text: the second starts again at line 1.
  std::string expected;
  for (const auto& line : promo::AdvertLines) {
    std::string text = line.str();
    // The last character of each line is replaced by a 0, so the line keeps its length and the sum
    // still equals TextLength.
    expected += text.substr(0, text.size() - 1);
    expected += '\0';
  }
  ASSERT_EQ(expected.size(), promo::TextLength);
  for (int round = 0; round < 2; ++round) {
    std::string shown;
    for (int i = 0; i < promo::TextLength; ++i) shown += char(promo::NextTextChar());
    EXPECT_EQ(shown, expected) << "round " << round;
  }
}

TEST_F(Intro, NextTextCharAtTheEdgesOfTheText) {
  const auto& line1 = promo::AdvertLines[0];
  const auto& line2 = promo::AdvertLines[1];
  // clang-format off
  struct Case { uint16_t pos; uint8_t want; uint16_t posAfter; } cases[] = {
      {1, line1.data[0], 2},
      {44, line1.data[43], 45},
      {45, 0, 46},                  // end of line 1
      {46, line2.data[0], 47},
      {297, 0, 298},                // end of line 8, TextPos = TextLength
      {298, line1.data[0], 2},      // past the end: from the start
      {65535, line1.data[0], 2},
  };
  // clang-format on
  for (const Case& c : cases) {
    promo::TextPos = c.pos;
    EXPECT_EQ(promo::NextTextChar(), c.want) << "at " << c.pos;
    EXPECT_EQ(promo::TextPos, c.posAfter) << "at " << c.pos;
  }
}

TEST_F(Intro, CharacterComesOnFrameZeroAndEvery32ndAlsoAcrossTheWrap) {
  // 65504 is 65536 - 32, a multiple of 32, and the 70 frames from there pass the wrap to 0. Since
  // 65536 is a multiple of 32 as well, the distance between characters stays 32 across it.
  for (uint16_t start : {uint16_t(0), uint16_t(65504), uint16_t(65530), uint16_t(65535)}) {
    promo::StartUp();
    promo::FrameCount = start;
    for (int i = 0; i < 70; ++i) {
      // Taken before the frame runs, because the count at its start decides whether a character
      // comes.
      uint16_t frame = promo::FrameCount;
      uint16_t pos = promo::TextPos;
      promo::RunFrame();
      EXPECT_EQ(promo::TextPos != pos, frame % 32 == 0) << "frame count " << frame;
      EXPECT_EQ(promo::FrameCount, uint16_t(frame + 1));
    }
  }
}

TEST_F(Intro, GlyphBecomesDotsTwoColumnsAndFourRowsApart) {
  promo::TextPos = 1;
  uint8_t c = promo::AdvertLines[0].data[0];
  const uint8_t* glyph = platform::CharacterGlyph(c);
  promo::AddTextChar();
  int slot = 0;
  for (int r = 0; r < 8; ++r) {
    for (int b = 0; b < 8; ++b) {
      if (!(glyph[r] & (1 << b))) continue;
      // Slots are filled row by row from bit 0 upwards, that is from right to left. The columns
      // are 320 to 334, just beyond the right edge, so the character slides in.
      EXPECT_EQ(promo::ScrollDots[slot].X, 320 + 2 * (7 - b));
      EXPECT_EQ(promo::ScrollDots[slot].RowOffset, 4 * r);
      ++slot;
    }
  }
  EXPECT_GT(slot, 0);
  EXPECT_EQ(promo::NextSlot, slot);
  EXPECT_EQ(promo::ScrollDots[slot].X, -1);
}

TEST_F(Intro, DotsMoveLeftOnTheWaveAndGoIdleAtZero) {
  promo::FrameCount = 1;  // no new character
  promo::ScrollDots[3] = {200, 12};
  promo::ScrollDots[4] = {1, 28};
  promo::ScrollDots[5] = {321, 0};
  promo::ScrollText();
  // The wave is read at the new column: the dot moves from 200 to 199 and is drawn at its row
  // offset plus SineTable[199].
  int y = 12 + promo::SineTable[199];
  EXPECT_EQ(promo::ScrollDots[3].X, 199);
  // The grey follows the glyph row, not the slot: offset 12 is row 3 and gives 252, offset 0 gives
  // 255.
  EXPECT_EQ(Pixel(199, y), 255 - 3);
  EXPECT_EQ(promo::ScrollDots[4].X, 0) << "idle now";
  EXPECT_EQ(promo::ScrollDots[5].X, 320) << "still beyond the right edge";

  promo::ScrollText();
  EXPECT_EQ(Pixel(199, y), y) << "erased to the row's background";
  EXPECT_EQ(Pixel(198, 12 + promo::SineTable[198]), 255 - 3);
  EXPECT_EQ(promo::ScrollDots[4].X, 0);
  EXPECT_EQ(promo::ScrollDots[5].X, 319);
  EXPECT_EQ(Pixel(319, promo::SineTable[319]), 255);
}

TEST_F(Intro, FullRingReusesItsOldestEntryAndLeavesItsPixel) {
  promo::FrameCount = 1;
  promo::ScrollDots[640] = {101, 8};
  promo::ScrollDots[0] = {150, 4};
  promo::ScrollText();  // both dots are drawn once
  int y640 = 8 + promo::SineTable[100], y0 = 4 + promo::SineTable[149];
  ASSERT_EQ(Pixel(100, y640), 253);
  ASSERT_EQ(Pixel(149, y0), 254);

  // Entry 640 is the last of the ring, so the first new dot takes it and the second wraps to entry
  // 0. That is why the glyph needs at least two dots.
  promo::NextSlot = 640;
  promo::TextPos = 1;
  int dots = 0;
  for (int r = 0; r < 8; ++r) dots += std::popcount(platform::CharacterGlyph(promo::AdvertLines[0].data[0])[r]);
  ASSERT_GE(dots, 2);
  promo::AddTextChar();
  EXPECT_EQ(promo::NextSlot, (640 + dots) % promo::ScrollDotCount);
  EXPECT_GE(promo::ScrollDots[640].X, 320);
  EXPECT_GE(promo::ScrollDots[0].X, 320);

  // A dot is erased at the position its entry holds, and the new character has overwritten those.
  // After five steps its own dots are still at column 315 or beyond, far from the two old pixels.
  for (int i = 0; i < 5; ++i) promo::ScrollText();
  EXPECT_EQ(Pixel(100, y640), 253) << "nobody erases a dot whose entry was taken";
  EXPECT_EQ(Pixel(149, y0), 254);
}

TEST_F(Intro, EveryPixelIsItsRowOrAGreyDot) {
  for (int frame = 0; frame < 1500; ++frame) promo::RunFrame();
  int grey = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      uint8_t p = Pixel(x, y);
      if (p == y) continue;
      // A pixel that is neither its row number nor a grey was erased with the wrong colour.
      ASSERT_GE(p, promo::GreyRampFirst) << "pixel " << x << "," << y;
      ++grey;
    }
  }
  EXPECT_GT(grey, 50) << "stars and text are on the screen";
}

TEST_F(Intro, KeyWaitingBeforeStartEndsAfterOneFrameAndStays) {
  platform::PushKey('x', 0x2D);
  promo::StartUp();
  // The frame comes before the look at the keyboard, so a waiting key still lets one frame run.
  // The key is looked at but not taken.
  EXPECT_EQ(promo::RunFrames(), 1u);
  EXPECT_EQ(promo::FrameCount, 1);
  EXPECT_EQ(platform::KeysBuffered(), 1);
  uint16_t ax = 0;
  ASSERT_TRUE(platform::Int16_01_KeyAvailable(ax));
  // The scan code is in the high byte and the character in the low one: 0x2D78.
  EXPECT_EQ(ax, 'x' | 0x2D << 8);
}

TEST_F(Intro, FrameLimitStopsWithoutAKey) {
  for (uint64_t limit : {0u, 1u, 33u}) {
    promo::StartUp();
    // A limit of 0 runs no frame at all.
    EXPECT_EQ(promo::RunFrames(limit), limit);
    EXPECT_EQ(promo::FrameCount, limit);
  }
}

TEST_F(Intro, EndGoesBackToTextModeWithTheContactBlock) {
  std::string block = promo::ContactBlock();
  std::string expected = "\n";
  for (std::string_view line : promo::ContactLines) {
    // An empty line or a line feed inside one would change the shape of the block, which has one
    // blank line before and one after the text.
    EXPECT_FALSE(line.empty());
    EXPECT_EQ(line.find('\n'), std::string_view::npos);
    expected += std::string(line) + "\n";
  }
  expected += "\n";
  EXPECT_EQ(block, expected);

  testing::internal::CaptureStdout();
  promo::End();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), block);
  EXPECT_EQ(platform::BiosVideoMode(), 3);
}

}  // namespace
