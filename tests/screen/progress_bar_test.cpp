/*
 * Checks the 50-cell progress bar twice over: as drawn on the screen, and as the plain cell count
 * from ProgressBarCells. The drawn cases start from a pattern of known cells, so a write beside
 * the bar shows up as a changed neighbour. The second test skips the screen and compares the count
 * for a whole grid of inputs with integer arithmetic.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/console.h"
#include "screen/screen.h"
#include "screen_pattern.h"
#include "tests/support/support.h"

using platform::host::AttrAt;
using platform::host::CharAt;

namespace {

struct BarCase {
  int32_t current, total;
  int done;
};

class ProgressBar : public ::testing::TestWithParam<BarCase> {
 protected:
  void SetUp() override {
    testsupport::FreshMachine();
    screentest::FillPattern();
  }
};

TEST_P(ProgressBar, DoneAndRestCellsInTheirColoursOnTheBackgroundInUse) {
  const BarCase& c = GetParam();
  // The bar is given foregrounds only, 14 and 11; the background 1 set here supplies the high
  // digit of 1Eh and 1Bh expected below.
  screen::SetColours(15, 1);  // the editor's window: blue background
  screen::DrawProgressBar(char(219), char(176), 14, 11, c.current, c.total, 15, 10);
  for (int i = 0; i < 50; ++i) {
    int x = 15 + i;
    bool done = i < c.done;
    EXPECT_EQ(CharAt(x, 10), done ? 219 : 176) << "cell " << i;
    EXPECT_EQ(AttrAt(x, 10), done ? 0x1E : 0x1B) << "cell " << i;
  }
  // Nothing beside the 50 cells.
  EXPECT_EQ(screentest::ScreenCell(14, 10), screentest::PatternCell(14, 10));
  EXPECT_EQ(screentest::ScreenCell(65, 10), screentest::PatternCell(65, 10));
  EXPECT_EQ(screentest::ScreenCell(15, 11), screentest::PatternCell(15, 11));
  // The bar covers columns 15 to 64, so the cursor stands directly behind it.
  EXPECT_EQ(rt::WhereX(), 65);
  EXPECT_EQ(rt::WhereY(), 10);
}

INSTANTIATE_TEST_SUITE_P(Screen, ProgressBar,
                         ::testing::Values(BarCase{0, 0, 50},  // both count as 1
                                           BarCase{0, 64, 1},  // a current of 0 counts as 1: 0.78 cells
                                           BarCase{1, 3, 17}, BarCase{1, 4, 13},  // 12.5 rounds up
                                           BarCase{3, 8, 19},                     // 18.75
                                           BarCase{63, 64, 49},                   // 49.2
                                           BarCase{127, 128, 50},                 // 49.6
                                           BarCase{1, 128, 0},                    // 0.39
                                           BarCase{29, 100, 15},                  // exactly 14.5
                                           BarCase{100, 100, 50}, BarCase{1, 1000, 0},
                                           BarCase{2000000000, 2000000001, 50},
                                           // Past the total or below zero the bar stays within its cells.
                                           BarCase{7, 3, 50}, BarCase{2147483647, 1, 50}, BarCase{-5, 10, 0}),
                         [](const auto& info) {
                           // GoogleTest allows no minus sign in a test name, so -5 becomes Minus5.
                           // The value is widened before negation because the lowest int32_t has
                           // no positive counterpart.
                           auto n = [](int32_t v) {
                             return v < 0 ? "Minus" + std::to_string(-int64_t(v)) : std::to_string(v);
                           };
                           return n(info.param.current) + "Of" + n(info.param.total);
                         });

// Every current and total up to 1000 against exact arithmetic: the cells
// differ from 50 * current / total by less than a half, and an exact half
// is rounded up.
TEST(ProgressBarCells, ExactForEveryCurrentAndTotalUpTo1000) {
  int wrong = 0;
  for (int32_t total = 0; total <= 1000; ++total)
    for (int32_t current = 0; current <= 1000; ++current) {
      int64_t c = current == 0 ? 1 : current, t = total == 0 ? 1 : total;
      int64_t cells = screen::ProgressBarCells(current, total);
      // With e = 50 * c / t - cells, the middle term is 2 * t * e, so the bounds say -1/2 <= e <
      // 1/2 without a division. For 29 of 100, 15 cells give 2900 - 3000 = -100, which passes; 14
      // give +100, which does not.
      bool right = c >= t ? cells == 50 : -t <= 100 * c - 2 * cells * t && 100 * c - 2 * cells * t < t;
      // wrong counts each failure, but only the first ten are printed.
      if (!right && wrong++ < 10) ADD_FAILURE() << current << " of " << total << " gives " << cells << " cells";
    }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
