/*
 * Compares whole screens with small models of what windows and boxes should leave behind. Each
 * parameterised test fills the screen with a pattern, draws once, and lets ScreenMatches ask the
 * model for the expected cell at each position, so stray writes fail as well as missing ones.
 * WindowModel covers frame, title, divider and shadow; the box model sits inside its test, because
 * a box has narrower edges and no shadow. The remaining tests cover the screen's edges, the cursor
 * and literal frame text.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/console.h"
#include "runtime/text.h"
#include "screen/screen.h"
#include "screen_pattern.h"
#include "tests/support/support.h"

using namespace rt::literals;
using screentest::Cell;
using screentest::PatternCell;
using screentest::ScreenMatches;

namespace {

// Code page 437 double-line characters: corners ╔ ╗ ╚ ╝, edges ═ and ║, and the joints ╦ and ╩
// where a divider meets the top and bottom edge.
constexpr uint8_t TL = 201, H = 205, TR = 187, V = 186, BL = 200, BR = 188, DT = 203, DB = 202;

struct WindowCase {
  const char* what;
  int x1, y1, x2, y2;
  uint8_t fg, bg;
  std::string title;
  bool divided;
};

// What a window leaves on the pattern: its rectangle in fg on bg with the
// frame and title, the shadow strips dimmed, everything else untouched.
Cell WindowModel(const WindowCase& w, int x, int y) {
  uint8_t attr = uint8_t((w.fg & 15) | ((w.bg & 7) << 4) | (w.fg > 15 ? 0x80 : 0));
  if (x >= w.x1 && x <= w.x2 && y >= w.y1 && y <= w.y2) {
    // Integer division puts the divider left of centre when the width is even: columns 10 to 31
    // give 10 + 21 / 2 = 20.
    int m = w.x1 + (w.x2 - w.x1) / 2;
    int titleFrom = w.x1 + 2;
    // A title takes one blank on each side: Abfrage in a window from column 21 has its blanks at
    // 23 and 31 and its letters at 24 to 30.
    int titleLen = w.title.empty() ? 0 : int(w.title.size()) + 2;
    uint8_t ch = ' ';
    if (y == w.y1) {
      ch = x == w.x1 ? TL : x == w.x2 ? TR : (w.divided && x == m) ? DT : H;
      // The title is tested after the edge and overrides it, divider joint included: with Auswahl
      // in the window from column 10 the closing blank falls on column 20, where the joint would
      // be.
      if (x >= titleFrom && x < titleFrom + titleLen)
        ch = (x == titleFrom || x == titleFrom + titleLen - 1) ? ' ' : uint8_t(w.title[x - titleFrom - 1]);
    } else if (y == w.y2) {
      ch = x == w.x1 ? BL : x == w.x2 ? BR : (w.divided && x == m) ? DB : H;
    } else if (x == w.x1 || x == w.x2 || (w.divided && x == m)) {
      ch = V;
    }
    return {ch, attr};
  }
  // The shadow is one row below and two columns to the right, starting two columns in and one row
  // down. For 21,7 to 59,11 that is row 12 from column 23 to 61, and columns 60 and 61 from row 8
  // to 12. The characters stay; only the attribute becomes 07h.
  bool bottomStrip = y == w.y2 + 1 && x >= w.x1 + 2 && x <= w.x2 + 2;
  bool rightStrip = (x == w.x2 + 1 || x == w.x2 + 2) && y >= w.y1 + 1 && y <= w.y2 + 1;
  if (bottomStrip || rightStrip) return {PatternCell(x, y).ch, 0x07};
  return PatternCell(x, y);
}

class Windows : public ::testing::TestWithParam<WindowCase> {
 protected:
  void SetUp() override {
    testsupport::FreshMachine();
    screentest::FillPattern();
  }
};

TEST_P(Windows, ClearFrameTitleAndShadowAndNothingElse) {
  const WindowCase& w = GetParam();
  rt::GotoXY(5, 3);
  if (w.divided) screen::OpenDividedWindow(w.x1, w.y1, w.x2, w.y2, w.fg, w.bg, w.title);
  else screen::OpenWindow(w.x1, w.y1, w.x2, w.y2, w.fg, w.bg, w.title);

  EXPECT_TRUE(ScreenMatches([&](int x, int y) { return WindowModel(w, x, y); }));
  // Callers go on writing on the full screen in the window's colours.
  EXPECT_EQ(rt::WindowLeft(), 1);
  EXPECT_EQ(rt::WindowTop(), 1);
  EXPECT_EQ(rt::WindowRight(), 80);
  EXPECT_EQ(rt::WindowBottom(), 25);
  EXPECT_EQ(rt::TextAttr, uint8_t((w.fg & 15) | ((w.bg & 7) << 4) | (w.fg > 15 ? 0x80 : 0)));
  // The cursor ends behind the title, or at its start when there is none.
  int titleLen = w.title.empty() ? 0 : int(w.title.size()) + 2;
  EXPECT_EQ(rt::WhereX(), w.x1 + 2 + titleLen);
  EXPECT_EQ(rt::WhereY(), w.y1);
}

INSTANTIATE_TEST_SUITE_P(Screen, Windows,
                         ::testing::Values(WindowCase{"question", 21, 7, 59, 11, 14, 1, "Abfrage", false},
                                           WindowCase{"untitled", 10, 3, 30, 8, 15, 4, "", false},
                                           WindowCase{"umlaut title", 5, 2, 40, 6, 14, 1,
                                                      std::string("Hinweis für Sie"_cp437), false},
                                           WindowCase{"divided", 10, 5, 31, 12, 14, 1, "Auswahl", true},
                                           WindowCase{"divided even width", 2, 2, 12, 6, 11, 3, "", true},
                                           WindowCase{"blinking fg, high bg", 30, 14, 50, 18, 30, 12, "X", false},
                                           WindowCase{"smallest", 40, 10, 41, 11, 14, 1, "", false}),
                         [](const auto& info) {
                           std::string n = info.param.what;
                           // GoogleTest names take letters, digits and underscores, so blanks and
                           // commas are replaced. isalnum is undefined for negative values other
                           // than EOF, hence the cast.
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

TEST(WindowShadow, CellsBeyondTheScreenAreLeftOutWithoutDimmingAnythingElse) {
  // Off the bottom, and off the right edge. The shadow cells that do not
  // exist must not land on the cursor's cell instead.
  for (WindowCase w : {WindowCase{"bottom", 50, 20, 77, 25, 14, 1, "Unten", false},
                       WindowCase{"right", 70, 5, 80, 10, 14, 1, "", false}}) {
    testsupport::FreshMachine();
    screentest::FillPattern();
    // The pattern has a known cell here, so a shadow write that falls back to the cursor position
    // shows up as a difference.
    rt::GotoXY(3, 2);
    screen::OpenWindow(w.x1, w.y1, w.x2, w.y2, w.fg, w.bg, w.title);
    EXPECT_TRUE(ScreenMatches([&](int x, int y) { return WindowModel(w, x, y); })) << w.what;
  }
}

TEST(WindowFrame, EmptyTitleLeavesTheTopEdgeUnbroken) {
  testsupport::FreshMachine();
  screen::OpenWindow(21, 7, 59, 11, 14, 1, "");
  // The window is 39 columns wide: two corners and 37 edge characters.
  EXPECT_EQ(
      platform::host::TextAt(21, 7, 39), "╔" + [] {
        std::string s;
        for (int i = 0; i < 37; ++i) s += "═";
        return s;
      }() + "╗");
}

TEST(WindowFrame, FrameKeepsTheCursorWhereItWas) {
  testsupport::FreshMachine();
  rt::GotoXY(33, 17);
  screen::DrawFrame(2, 2, 20, 9, 14, 1, true);
  EXPECT_EQ(rt::WhereX(), 33);
  EXPECT_EQ(rt::WhereY(), 17);
  // The frame does not clear: the inside stays as it was.
  EXPECT_EQ(platform::host::CharAt(5, 5), ' ');
  // Clearing in 14 on 1 would have left 1Eh here; 07h shows that the inside was not touched.
  EXPECT_EQ(platform::host::AttrAt(5, 5), 0x07);
}

// ---- DrawBox -------------------------------------------------------------

struct BoxCase {
  const char* what;
  int x1, y1, x2, y2;
  uint8_t fg, bg;
  std::string title;
};

class Boxes : public ::testing::TestWithParam<BoxCase> {
 protected:
  void SetUp() override {
    testsupport::FreshMachine();
    screentest::FillPattern();
  }
};

TEST_P(Boxes, FrameFromTheSecondColumnToTheOneBeforeTheLast) {
  const BoxCase& b = GetParam();
  screen::DrawBox(b.x1, b.y1, b.x2, b.y2, b.fg, b.bg, b.title);
  uint8_t attr = uint8_t((b.fg & 15) | ((b.bg & 7) << 4) | (b.fg > 15 ? 0x80 : 0));
  // Columns x1 and x2 themselves stay untouched, so a box from 2 to 79 has its corners at 3 and
  // 78.
  int left = b.x1 + 1, right = b.x2 - 1;
  int titleFrom = b.x1 + 3, titleLen = b.title.empty() ? 0 : int(b.title.size()) + 2;
  EXPECT_TRUE(ScreenMatches([&](int x, int y) -> Cell {
    if (x < left || x > right || y < b.y1 || y > b.y2) return PatternCell(x, y);
    // The title starts two columns behind the corner, as in a window, and is tested first because
    // it overrides the top edge.
    if (y == b.y1 && x >= titleFrom && x < titleFrom + titleLen)
      return {(x == titleFrom || x == titleFrom + titleLen - 1) ? uint8_t(' ') : uint8_t(b.title[x - titleFrom - 1]),
              attr};
    uint8_t ch = ' ';
    if (y == b.y1) ch = x == left ? TL : x == right ? TR : H;
    else if (y == b.y2) ch = x == left ? BL : x == right ? BR : H;
    else if (x == left || x == right) ch = V;
    return {ch, attr};
  }));
}

INSTANTIATE_TEST_SUITE_P(Screen, Boxes,
                         ::testing::Values(BoxCase{"RecordBox", 2, 4, 79, 16, 14, 7, "Eintrag:"},
                                           BoxCase{"Untitled", 10, 10, 30, 12, 15, 1, ""},
                                           BoxCase{"WholeScreen", 1, 1, 80, 25, 11, 0, "Voll"}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(Box, RecordBoxExample) {
  testsupport::FreshMachine();
  screen::DrawBox(2, 4, 79, 16, 14, 7, "Eintrag:");
  EXPECT_EQ(platform::host::TextAt(3, 4, 2), "╔═");
  EXPECT_EQ(platform::host::TextAt(5, 4, 10), " Eintrag: ");
  EXPECT_EQ(platform::host::TextAt(78, 4, 1), "╗");
  EXPECT_EQ(platform::host::TextAt(3, 16, 1), "╚");
  EXPECT_EQ(platform::host::TextAt(78, 16, 1), "╝");
  // 14 on 7 is 0Eh + 70h = 7Eh; columns 2 and 79 keep 07h since they lie outside the frame.
  EXPECT_EQ(platform::host::AttrAt(40, 10), 0x7E);
  EXPECT_EQ(platform::host::AttrAt(2, 10), 0x07);
  EXPECT_EQ(platform::host::AttrAt(79, 10), 0x07);
}

}  // namespace
