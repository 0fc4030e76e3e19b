// Without colours every distinction the program's colours make must still
// show: the pairs below are every one PIVARA and the door write.
#include "platform/host/colourless_look.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::host::ColourlessLook;
using platform::host::ColourlessLookOf;

constexpr uint8_t Pair(int fg, int bg) { return uint8_t(bg << 4 | fg); }
constexpr uint8_t Blinking = 0x80;

std::string Describe(const ColourlessLook& l) {
  std::string s;
  if (l.bold) s += " bold";
  if (l.underline) s += " underline";
  if (l.blink) s += " blink";
  if (l.reverse) s += " reverse";
  return s.empty() ? "plain" : s.substr(1);
}

// Where each pair is written, and whether its background is a window's own
// (shown plain) or a bar or highlight on top of one (shown reverse).
struct UsedPair {
  const char* where;
  uint8_t attr;
  bool highlight;
};
constexpr UsedPair kUsed[] = {
    {"main screen, dialog text, menu entries, fields", Pair(15, 1), false},
    {"frames, titles, effect values, progress bar", Pair(14, 1), false},
    {"cleared value areas", Pair(1, 1), false},
    {"menu bar", Pair(14, 3), true},
    {"record box and its title", Pair(14, 7), true},
    {"position line", Pair(15, 7), true},
    {"title and key names", Pair(4, 7), true},
    {"key meanings, the door's status line", Pair(0, 7), true},
    {"text lines, error report frame", Pair(15, 4), false},
    {"shade behind the text lines", Pair(11, 4), false},
    {"search hit", Pair(14, 4) | Blinking, false},
    {"error report message", Pair(14, 4), false},
    {"door's chat line", Pair(15, 4) | Blinking, false},
    {"shadow, DOS screen", Pair(7, 0), false},
    {"command-line help, DOS shell line", Pair(15, 0), false},
    {"error report title", Pair(10, 0), false},
};

TEST(ColourlessLook, AWindowsOwnBackgroundIsPlainAnotherReverse) {
  for (const UsedPair& u : kUsed) EXPECT_EQ(ColourlessLookOf(u.attr).reverse, u.highlight) << u.where;
}

TEST(ColourlessLook, EveryDistinctionOfTheColoursShows) {
  struct {
    const char* what;
    uint8_t one, other;
  } cases[] = {
      {"the menu bar against the entries", Pair(14, 3), Pair(15, 1)},
      {"the search hit against its line", Pair(14, 4) | Blinking, Pair(15, 4)},
      {"the line being edited against the record box", Pair(15, 4), Pair(14, 7)},
      {"the line being edited against the position line", Pair(15, 4), Pair(15, 7)},
      {"a frame and its title against the window's text", Pair(14, 1), Pair(15, 1)},
      {"the effect values against their labels", Pair(14, 1), Pair(15, 1)},
      {"the key names against their meanings", Pair(4, 7), Pair(0, 7)},
      {"the key bar against the screen", Pair(0, 7), Pair(15, 1)},
      {"the record box against the screen", Pair(14, 7), Pair(15, 1)},
      {"the record box's frame against the position line", Pair(14, 7), Pair(15, 7)},
      {"the error report's message against its banner", Pair(14, 4), Pair(15, 4)},
      {"the report's title against its extra lines", Pair(10, 0), Pair(15, 0)},
      {"a blinking text against the same text still", Pair(14, 4) | Blinking, Pair(14, 4)},
  };
  for (const auto& c : cases) {
    ColourlessLook one = ColourlessLookOf(c.one), other = ColourlessLookOf(c.other);
    EXPECT_NE(one, other) << c.what << ": both " << Describe(one);
  }
}

TEST(ColourlessLook, TheFullBlocksOfABarShowAsItsLight) {
  // The bars are full blocks in grey on grey: drawn reverse, a block would
  // show as dark as the screen around.
  ColourlessLook fill = ColourlessLookOf(Pair(7, 7)), bar = ColourlessLookOf(Pair(0, 7));
  EXPECT_FALSE(fill.reverse);
  EXPECT_TRUE(bar.reverse);
}

TEST(ColourlessLook, TheBlinkBitBlinksAndIsUnderlinedForTerminalsThatDoNot) {
  for (int attr = 0; attr < 256; ++attr) {
    ColourlessLook l = ColourlessLookOf(uint8_t(attr));
    SCOPED_TRACE("attribute " + std::to_string(attr));
    EXPECT_EQ(l.blink, (attr & Blinking) != 0);
    EXPECT_EQ(l.underline, (attr & Blinking) != 0);
    // The rest is the still pair's.
    ColourlessLook still = ColourlessLookOf(uint8_t(attr & 0x7F));
    EXPECT_EQ(l.bold, still.bold);
    EXPECT_EQ(l.reverse, still.reverse);
  }
}

TEST(ColourlessLook, OtherPairsFollowTheSameRule) {
  struct {
    uint8_t attr;
    bool bold, reverse;
  } cases[] = {
      // clang-format off
      {Pair(15, 2), false, true},   // white on green: a light background
      {Pair(14, 6), true, true},    // yellow on brown
      {Pair(12, 5), true, false},   // light red on magenta: a dark one
      {Pair(3, 0), false, false},   // cyan on black: not bright
      {Pair(9, 1), true, false},    // light blue on blue
  };
  // clang-format on
  for (const auto& c : cases) {
    ColourlessLook l = ColourlessLookOf(c.attr);
    EXPECT_EQ(l.bold, c.bold) << int(c.attr);
    EXPECT_EQ(l.reverse, c.reverse) << int(c.attr);
  }
}

}  // namespace
