/*
 * Drives the emulated VGA from outside: tests write the palette ports, set a video mode or wait
 * for the retrace, then read the effect back through DacEntry, GraphicsMemory or RetraceCount.
 * That state lives outside the tests, so the fixture resets it before each of the Vga tests. Order
 * matters for the palette, since an index write decides where the data bytes after it land. The
 * CharacterTable tests need no fixture, as they only look at glyph rows.
 */
#include "platform/hardware/vga.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <set>
#include <vector>

#include "platform/bios/video_services.h"
#include "platform/hardware/video.h"
#include "tests/support/support.h"

namespace {

using platform::DacColour;
using platform::DacEntry;
using platform::InPort;
using platform::OutPort;

class Vga : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests leave pacing and palette as they changed them, so the next one depends on this reset.
    testsupport::FreshMachine();
    platform::ResetVga();
  }
};

TEST_F(Vga, DacTakesConsecutiveTripletsAndKeepsSixBits) {
  OutPort(platform::PortDacWriteIndex, 254);
  // Nine bytes make three triplets, for entries 254, 255 and 0. Only the low six bits count: 0x40
  // becomes 0, 0xFF 63, 0xC1 1 and 0x7E 62.
  const uint8_t values[] = {0x3F, 0x40, 0xFF, 1, 2, 3, 0x80, 0xC1, 0x7E};
  for (uint8_t v : values) OutPort(platform::PortDacData, v);
  EXPECT_EQ(DacEntry(254), (DacColour{63, 0, 63}));
  EXPECT_EQ(DacEntry(255), (DacColour{1, 2, 3}));
  EXPECT_EQ(DacEntry(0), (DacColour{0, 1, 62})) << "the index wraps after 255";
}

TEST_F(Vga, WriteIndexStartsAgainAtRed) {
  OutPort(platform::PortDacWriteIndex, 10);
  OutPort(platform::PortDacData, 5);
  OutPort(platform::PortDacData, 6);
  OutPort(platform::PortDacWriteIndex, 20);  // a triplet cut short is left as it is
  OutPort(platform::PortDacData, 7);
  OutPort(platform::PortDacData, 8);
  OutPort(platform::PortDacData, 9);
  EXPECT_EQ(DacEntry(10).red, 5);
  EXPECT_EQ(DacEntry(10).green, 6);
  EXPECT_EQ(DacEntry(20), (DacColour{7, 8, 9}));
}

TEST_F(Vga, ModeSetClearsThePictureAndLoadsTheDefaultPalette) {
  // Picture and palette are first filled with values the mode set must replace, so a call that
  // changes nothing cannot pass.
  std::memset(platform::GraphicsMemory, 0x55, sizeof platform::GraphicsMemory);
  OutPort(platform::PortDacWriteIndex, 0);
  for (int i = 0; i < 3 * 256; ++i) OutPort(platform::PortDacData, 33);
  OutPort(platform::PortDacWriteIndex, 7);
  OutPort(platform::PortDacData, 1);  // leaves the write in the middle of entry 7

  platform::Int10_00_SetMode(0x13);
  EXPECT_EQ(platform::BiosVideoMode(), 0x13);
  for (int i = 0; i < platform::GraphicsMemorySize; ++i) ASSERT_EQ(platform::GraphicsMemory[i], 0);
  EXPECT_EQ(DacEntry(0), (DacColour{0, 0, 0}));
  EXPECT_EQ(DacEntry(15), (DacColour{63, 63, 63}));
  std::set<std::vector<uint8_t>> distinct;
  // The palette written above holds only two distinct colours, so it could not reach the 200
  // wanted here.
  for (int i = 0; i < 248; ++i) {
    DacColour c = DacEntry(i);
    EXPECT_LE(std::max({c.red, c.green, c.blue}), 63);
    distinct.insert({c.red, c.green, c.blue});
  }
  EXPECT_GT(distinct.size(), 200u) << "a palette of many colours, not a blank one";

  // Had the mode set kept the old position, the 40 would land in the green of entry 7, after the
  // single byte sent there.
  OutPort(platform::PortDacData, 40);  // a fresh write after the mode set starts at entry 0, red
  EXPECT_EQ(DacEntry(0).red, 40);

  platform::Int10_00_SetMode(0x03);
  EXPECT_EQ(platform::BiosVideoMode(), 3);
}

TEST_F(Vga, UnknownPortsReadAllOnes) {
  for (uint16_t port : {0x3C8, 0x3C9, 0x60, 0x3D4}) EXPECT_EQ(InPort(port), 0xFF) << std::hex << port;
}

TEST_F(Vga, RetraceWaitsFollowBitThreeOnTheUnpacedClock) {
  platform::SetRetracePacing(false);
  EXPECT_NE(InPort(platform::PortInputStatus) & platform::StatusVerticalRetrace, 0) << "the clock starts in retrace 0";
  for (int frame = 1; frame <= 200; ++frame) {
    platform::WaitWhileRetrace();
    ASSERT_EQ(InPort(platform::PortInputStatus) & platform::StatusVerticalRetrace, 0);
    platform::WaitForRetrace();
    ASSERT_NE(InPort(platform::PortInputStatus) & platform::StatusVerticalRetrace, 0);
    // The retrace the clock starts in is already counted, so frame 1 ends at 2 and frame 200 at
    // 201.
    ASSERT_EQ(platform::RetraceCount(), uint64_t(frame) + 1) << "one retrace per pair of waits, none skipped";
  }
  // Waiting for a retrace while in one returns at once.
  platform::WaitForRetrace();
  EXPECT_EQ(platform::RetraceCount(), 201u);
}

TEST_F(Vga, PacedWaitForRetraceStartsANewOne) {
  platform::SetRetracePacing(true);
  ASSERT_TRUE(platform::RetracePaced());
  for (int i = 0; i < 3; ++i) {
    uint64_t before = platform::RetraceCount();
    platform::WaitWhileRetrace();
    platform::WaitForRetrace();
    // Only growth is asked of the paced clock, not exactly one retrace per pair as in the unpaced
    // test.
    EXPECT_GT(platform::RetraceCount(), before);
  }
}

// With a wake every second retrace the frames keep their retraces (one
// new retrace per pair of waits, the same palette in each), and the waits
// sleep at most once per two frames.
TEST_F(Vga, TwoRetracesPerWakeKeepEveryFrameAndSleepHalfAsOften) {
  platform::SetRetracesPerWake(2);
  platform::SetRetracePacing(true);
  constexpr int Frames = 12;
  uint64_t retrace = platform::RetraceCount();
  for (int frame = 0; frame < Frames; ++frame) {
    platform::WaitWhileRetrace();
    platform::WaitForRetrace();
    uint64_t now = platform::RetraceCount();
    ASSERT_GT(now, retrace) << "a new retrace for every frame";
    retrace = now;
    OutPort(platform::PortDacWriteIndex, 7);
    for (int i = 0; i < 3; ++i) OutPort(platform::PortDacData, uint8_t(frame));
    ASSERT_EQ(DacEntry(7), (DacColour{uint8_t(frame), uint8_t(frame), uint8_t(frame)}));
  }
  // Twelve frames allow 12 / 2 + 1 = 7 sleeps; the lower bound of one shows that the waits did
  // sleep.
  EXPECT_LE(platform::RetraceSleeps(), uint64_t(Frames / 2 + 1));
  EXPECT_GE(platform::RetraceSleeps(), 1u);
  // A wake at every retrace again, from power-on on.
  testsupport::FreshMachine();
  for (int frame = 0; frame < 4; ++frame) {
    platform::WaitWhileRetrace();
    platform::WaitForRetrace();
  }
  EXPECT_GE(platform::RetraceSleeps(), 3u);
}

// The wanted values equal v * 4 + v / 16, with the top two bits repeated at the bottom: 35 gives
// 140 + 2 = 142. So 63 reaches 255, where a plain shift would stop at 252.
TEST_F(Vga, SixBitValuesWidenToEightBits) {
  // clang-format off
  struct Case { uint8_t v, want; } cases[] = {{0, 0}, {1, 4}, {15, 60}, {16, 65}, {32, 130}, {35, 142}, {62, 251}, {63, 255}};
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(platform::DacTo8Bit(c.v), c.want) << int(c.v);
}

// ---- the character table -------------------------------------------------

TEST(CharacterTable, BlankWhereTheTextNeedsGaps) {
  for (uint8_t code : {0, 32}) {
    const uint8_t* g = platform::CharacterGlyph(code);
    for (int r = 0; r < 8; ++r) EXPECT_EQ(g[r], 0) << "code " << int(code);
  }
  // Beyond the table: an empty glyph, never memory after it.
  for (int code = 128; code < 256; ++code) {
    const uint8_t* g = platform::CharacterGlyph(uint8_t(code));
    for (int r = 0; r < 8; ++r) EXPECT_EQ(g[r], 0);
  }
}

TEST(CharacterTable, EveryOtherCodeHasAGlyphOfItsOwn) {
  std::set<std::vector<uint8_t>> seen;
  for (int code = 1; code < 128; ++code) {
    if (code == 32) continue;
    const uint8_t* g = platform::CharacterGlyph(uint8_t(code));
    // Glyphs take eight bytes each, in code order: 'A', code 65, starts at byte 520.
    EXPECT_EQ(g, &platform::CharacterTable[size_t(code) * 8]);
    int lit = 0;
    for (int r = 0; r < 8; ++r) lit += std::popcount(g[r]);
    EXPECT_GT(lit, 0) << "code " << code;
    EXPECT_TRUE(seen.insert(std::vector<uint8_t>(g, g + 8)).second) << "code " << code << " looks like another";
  }
}

TEST(CharacterTable, TopRowFirstAndBitSevenLeftmost) {
  const uint8_t* caret = platform::CharacterGlyph('^');
  const uint8_t* underscore = platform::CharacterGlyph('_');
  EXPECT_NE(caret[0], 0);
  EXPECT_EQ(caret[7], 0);
  EXPECT_EQ(underscore[0], 0);
  EXPECT_NE(underscore[7], 0);
  // '/' runs from the top right to the bottom left.
  const uint8_t* slash = platform::CharacterGlyph('/');
  // Bit 7 is the left edge, so bit_width grows as the leftmost lit pixel moves left; the smaller
  // width belongs to the row further right.
  EXPECT_LT(std::bit_width(slash[0]), std::bit_width(slash[5]));
  // The stem of 'L' is on the left: the bottom row reaches further right.
  const uint8_t* l = platform::CharacterGlyph('L');
  // A width of 7 or 8 puts the stem in one of the two leftmost columns. Below, countr_zero counts
  // the blank columns at the right edge.
  EXPECT_GE(std::bit_width(l[0]), 7);
  EXPECT_LT(std::countr_zero(l[6]), std::countr_zero(l[0]));
}

}  // namespace
