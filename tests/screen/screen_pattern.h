// A screen full of distinct cells, so that a test can tell which cells an
// operation touched, and a comparison of the whole screen against a model.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/hardware/video.h"
#include "platform/host/headless.h"

namespace screentest {

struct Cell {
  uint8_t ch;
  uint8_t attr;
  bool operator==(const Cell&) const = default;
};

// Letters that change from cell to cell on cyan backgrounds (never 07h).
inline Cell PatternCell(int x, int y) { return {uint8_t('A' + (x * 7 + y * 3) % 26), uint8_t(0x30 | (x % 16))}; }

inline void FillPattern() {
  for (int y = 1; y <= platform::ScreenRows; ++y)
    for (int x = 1; x <= platform::ScreenCols; ++x) {
      Cell c = PatternCell(x, y);
      platform::PutCell(y - 1, x - 1, c.ch, c.attr);
    }
}

inline Cell ScreenCell(int x, int y) { return {platform::host::CharAt(x, y), platform::host::AttrAt(x, y)}; }

// Every cell against the model; reports the first few differences.
inline ::testing::AssertionResult ScreenMatches(const std::function<Cell(int x, int y)>& model) {
  std::string diffs;
  int count = 0;
  for (int y = 1; y <= platform::ScreenRows; ++y)
    for (int x = 1; x <= platform::ScreenCols; ++x) {
      Cell want = model(x, y), got = ScreenCell(x, y);
      if (want == got) continue;
      if (++count <= 8)
        diffs += "\n  (" + std::to_string(x) + "," + std::to_string(y) + "): char " + std::to_string(got.ch) +
                 " attr " + std::to_string(got.attr) + ", expected char " + std::to_string(want.ch) + " attr " +
                 std::to_string(want.attr);
    }
  if (count == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << count << " cells differ:" << diffs;
}

}  // namespace screentest
