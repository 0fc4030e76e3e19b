#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/hardware/vga.h"
#include "platform/host/halfblock_terminal.h"

namespace {

using platform::host::DrawCells;
using platform::host::HalfblockLayout;
using platform::host::LayoutFor;
using platform::host::PicturePacer;
using platform::host::ScalePicture;
using platform::host::TerminalPicturesPerSecond;

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
  return n;
}

// A terminal as far as the pictures use one, in direct colour: cursor
// moves, colours, the four cell glyphs, REP, the clear. It keeps what each
// cell shows as an upper and a lower half, and refuses anything else.
struct HalfCellTerminal {
  HalfCellTerminal(int cols, int rows)
      : cols(cols), rows(rows), upper(size_t(cols * rows), kUnset), lower(size_t(cols * rows), kUnset) {}

  static constexpr uint32_t kUnset = 0xDEAD0000;  // no colour of a picture is this

  // "" when the text was understood, else what was wrong.
  std::string Apply(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
      if (s[i] == '\x1b') {
        if (i + 1 >= s.size() || s[i + 1] != '[') return "ESC without [";
        size_t end = i + 2;
        while (end < s.size() && (std::isdigit(uint8_t(s[end])) || s[end] == ';')) ++end;
        if (end >= s.size()) return "unfinished sequence";
        std::vector<int> p;
        for (size_t at = i + 2; at < end;) {
          p.push_back(std::atoi(s.c_str() + at));
          at = s.find(';', at);
          at = at == std::string::npos || at > end ? end : at + 1;
        }
        if (std::string why = Control(s[end], p); !why.empty()) return why;
        i = end + 1;
      } else if (s[i] == ' ') {
        if (std::string why = Put(bg, bg, " "); !why.empty()) return why;
        ++i;
      } else {
        std::string glyph = s.substr(i, 3);
        uint32_t u, l;
        if (glyph == "\xe2\x96\x80") {
          u = fg, l = bg;
        } else if (glyph == "\xe2\x96\x84") {
          u = bg, l = fg;
        } else if (glyph == "\xe2\x96\x88") {
          u = fg, l = fg;
        } else {
          return "unknown character at byte " + std::to_string(i);
        }
        if (std::string why = Put(u, l, glyph); !why.empty()) return why;
        i += 3;
      }
    }
    return "";
  }

  // The half cells of the picture's cell rows as the screen shows them.
  std::vector<uint32_t> Picture(const HalfblockLayout& l) const {
    std::vector<uint32_t> out;
    for (int y = 0; y < (l.height + 1) / 2 * 2; ++y)
      for (int x = 0; x < l.width; ++x) {
        size_t cell = size_t((l.top + y / 2) * cols + l.left + x);
        out.push_back(y % 2 ? lower[cell] : upper[cell]);
      }
    return out;
  }

  int cols, rows;
  std::vector<uint32_t> upper, lower;
  int written = 0;  // cells written, repeated ones included

 private:
  std::string Control(char final, const std::vector<int>& p) {
    auto arg = [&](size_t i, int otherwise) { return i < p.size() && p[i] > 0 ? p[i] : otherwise; };
    switch (final) {
      case 'H':
        row = arg(0, 1) - 1;
        col = arg(1, 1) - 1;
        return row < rows && col < cols ? "" : "moved off the screen";
      case 'C': col += arg(0, 1); return col < cols ? "" : "moved past the right edge";
      case 'J':
        if (p.size() != 1 || p[0] != 2) return "a clear other than 2J";
        std::fill(upper.begin(), upper.end(), bg);
        std::fill(lower.begin(), lower.end(), bg);
        return "";
      case 'b':
        // REP is defined for a character of one byte; tmux repeats no other.
        if (last.size() != 1) return "REP after no character, or after one of several bytes";
        for (int n = arg(0, 1); n > 0; --n)
          if (std::string why = Put(lastUpper, lastLower, last); !why.empty()) return why;
        return "";
      case 'm':
        for (size_t i = 0; i < p.size(); ++i) {
          if (p[i] == 0) {
            fg = bg = kUnset;
          } else if ((p[i] == 38 || p[i] == 48) && i + 4 < p.size() && p[i + 1] == 2) {
            (p[i] == 38 ? fg : bg) = uint32_t(p[i + 2] << 16 | p[i + 3] << 8 | p[i + 4]);
            i += 4;
          } else {
            return "a colour other than direct";
          }
        }
        return "";
      default: return std::string("unknown control ") + final;
    }
  }
  std::string Put(uint32_t u, uint32_t l, const std::string& glyph) {
    if (col >= cols) return "wrote past the right edge";
    upper[size_t(row * cols + col)] = u;
    lower[size_t(row * cols + col)] = l;
    last = glyph;
    lastUpper = u;
    lastLower = l;
    ++col;
    ++written;
    return "";
  }

  int row = 0, col = 0;
  uint32_t fg = kUnset, bg = kUnset;
  std::string last;
  uint32_t lastUpper = 0, lastLower = 0;
};

// What a picture looks like with an odd height: the lower half of the last
// cell row is black.
std::vector<uint32_t> Shown(const HalfblockLayout& l, std::vector<uint32_t> picture) {
  if (l.height % 2) picture.resize(picture.size() + size_t(l.width), 0);
  return picture;
}

TEST(HalfblockLayout, FitsTheTerminalWithTheShapeOfAMonitor) {
  // clang-format off
  struct Case { int cols, rows, cellWidth, cellHeight; } cases[] = {
      {80, 24, 0, 0},  {80, 25, 0, 0},  {100, 30, 0, 0}, {200, 30, 0, 0}, {40, 100, 0, 0},
      {320, 100, 0, 0}, {1, 1, 0, 0},   {80, 24, 10, 20}, {80, 24, 8, 8},  {132, 43, 9, 21},
  };
  // clang-format on
  for (const Case& c : cases) {
    HalfblockLayout l = LayoutFor(c.cols, c.rows, c.cellWidth, c.cellHeight);
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
    EXPECT_GE(l.width, 1);
    EXPECT_GE(l.height, 1);
    EXPECT_LE(l.width, c.cols);
    EXPECT_LE(l.height, 2 * c.rows);
    EXPECT_TRUE(l.width == c.cols || l.height >= 2 * c.rows - 1) << "uses the room it has";
    EXPECT_EQ(l.left, (c.cols - l.width) / 2);
    EXPECT_EQ(l.top, (c.rows - (l.height + 1) / 2) / 2);
    if (l.width >= 8 && l.height >= 8) {
      double halfWidth = c.cellWidth ? c.cellWidth : 1, halfHeight = c.cellHeight ? c.cellHeight / 2.0 : 1;
      double shape = (l.width * halfWidth) / (l.height * halfHeight);
      EXPECT_NEAR(shape, 4.0 / 3.0, 4.0 / 3.0 * 2.0 / std::min(l.width, l.height));
    }
  }
}

TEST(HalfblockLayout, SquareHalfCellsOnACommonTerminal) {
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
  // clang-format off
  struct Dot { int x, y; } dots[] = {{0, 0}, {319, 199}, {160, 100}, {5, 198}, {317, 3}};
  // clang-format on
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
          ASSERT_EQ(c, 0xFFFFFFu);
          ++white;
          EXPECT_LE(std::abs(tx - d.x * l.width / 320), 1);
          EXPECT_LE(std::abs(ty - d.y * l.height / 200), 1);
        }
      }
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
  EXPECT_EQ(rgb[0], 0x4080C0u);
  EXPECT_EQ(rgb[1], 0x400000u);
}

TEST(HalfblockDraw, WritesOnlyWhatChanged) {
  HalfblockLayout l = LayoutFor(20, 6, 0, 0);
  ASSERT_EQ(l.height % 2, 0);
  std::vector<uint32_t> before(size_t(l.width * l.height), 0x112233);

  std::string all = DrawCells(l, {}, before);
  EXPECT_EQ(Count(all, "\x1b[2J"), 1u) << "a first picture clears the screen";
  EXPECT_EQ(Count(all, " ") + Count(all, "\xe2\x96\x80"), size_t(l.width * l.height / 2));

  EXPECT_EQ(DrawCells(l, before, before), "");

  std::vector<uint32_t> after = before;
  after[size_t(3 * l.width + 5)] = 0xFFFFFF;  // lower half of cell row 1, column 5
  std::string one = DrawCells(l, before, after);
  EXPECT_EQ(Count(one, "\xe2\x96\x80"), 1u);
  EXPECT_EQ(Count(one, " "), 0u);
  std::string at = "\x1b[" + std::to_string(l.top + 2) + ";" + std::to_string(l.left + 6) + "H";
  EXPECT_EQ(one.find(at), 0u) << one;
  EXPECT_NE(one.find("\x1b[38;2;17;34;51m"), std::string::npos) << "upper half in the old colour";
  EXPECT_NE(one.find("\x1b[48;2;255;255;255m"), std::string::npos) << "lower half white";
}

TEST(HalfblockDraw, OddHeightLeavesTheLastLowerHalfBlack) {
  HalfblockLayout l{10, 5, 3, 3, 0, 0};
  std::vector<uint32_t> cells(9, 0xFFFFFF);
  std::string out = DrawCells(l, {}, cells);
  HalfCellTerminal screen(10, 5);
  ASSERT_EQ(screen.Apply(out), "");
  EXPECT_EQ(screen.written, 6);
  EXPECT_EQ(screen.Picture(l), Shown(l, cells));
  EXPECT_EQ(DrawCells(l, {}, std::vector<uint32_t>(4)), "") << "a picture of the wrong size is not drawn";
}

// Random pictures one after the other, drawn over what the terminal shows:
// afterwards it shows the new picture, and black around it.
TEST(HalfblockDraw, TheTerminalShowsEachPictureInTurn) {
  const uint32_t inks[] = {0x000000, 0xFFFFFF, 0x3F0000, 0x003F7E, 0x808080, 0x102030};
  struct Case {
    int cols, rows, width, height, left, top;
  } cases[] = {{12, 6, 12, 12, 0, 0}, {20, 8, 14, 11, 3, 1}, {9, 5, 9, 9, 0, 0}, {30, 10, 1, 20, 29, 0}};
  for (bool repeat : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.cols << "x" << c.rows << (repeat ? ", REP" : ""));
      HalfblockLayout l{c.cols, c.rows, c.width, c.height, c.left, c.top};
      std::mt19937 random(unsigned(c.cols * 31 + c.height));
      auto pick = [&](int n) { return int(random() % unsigned(n)); };
      HalfCellTerminal screen(c.cols, c.rows);
      std::vector<uint32_t> before;
      for (int step = 0; step < 60; ++step) {
        // Rows of one colour, some runs in another, some single dots; now
        // and then the picture before with a few changes.
        std::vector<uint32_t> after = before;
        if (after.empty() || pick(3) == 0) {
          after.assign(size_t(c.width * c.height), 0);
          for (int y = 0; y < c.height; ++y) {
            uint32_t row = inks[pick(6)];
            for (int x = 0; x < c.width; ++x) after[size_t(y * c.width + x)] = row;
            for (int runs = pick(3); runs > 0; --runs) {
              int from = pick(c.width), length = 1 + pick(c.width - from);
              uint32_t ink = inks[pick(6)];
              for (int x = from; x < from + length; ++x) after[size_t(y * c.width + x)] = ink;
            }
          }
        }
        for (int dots = pick(8); dots > 0; --dots) after[size_t(pick(c.width * c.height))] = inks[pick(6)];
        ASSERT_EQ(screen.Apply(DrawCells(l, before, after, platform::host::PictureColours::Direct, repeat)), "")
            << "step " << step;
        ASSERT_EQ(screen.Picture(l), Shown(l, after)) << "step " << step;
        before = after;
      }
      for (int y = 0; y < c.rows; ++y)
        for (int x = 0; x < c.cols; ++x) {
          bool inside = x >= c.left && x < c.left + c.width && y >= c.top && y < c.top + (c.height + 1) / 2;
          if (!inside) {
            ASSERT_EQ(screen.upper[size_t(y * c.cols + x)], 0u) << x << "," << y << " outside the picture";
          }
        }
    }
  }
}

// Colours that repeat along a row cost a colour once per run; with REP a
// run of one colour is one blank and a count, a run of two colours (which
// REP cannot repeat) a glyph a cell.
TEST(HalfblockDraw, ColoursRepeatedAlongARowCostLittle) {
  HalfblockLayout l{40, 4, 40, 8, 0, 0};
  std::vector<uint32_t> before(320, 0), after(320);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 40; ++x) {
      uint32_t row = uint32_t(0x102030 * (y / 2 + 1));  // cell rows 0 and 1 of one colour
      if (y >= 4) row += uint32_t(y);                   // rows 2 and 3 of two
      after[size_t(y * 40 + x)] = row + (x < 30 ? 0 : 7);
    }
  std::string plain = DrawCells(l, before, after);
  std::string repeated = DrawCells(l, before, after, platform::host::PictureColours::Direct, true);
  for (const std::string* out : {&plain, &repeated}) {
    HalfCellTerminal screen(40, 4);
    ASSERT_EQ(screen.Apply(DrawCells(l, {}, before)), "");
    ASSERT_EQ(screen.Apply(*out), "");
    EXPECT_EQ(screen.Picture(l), after);
    EXPECT_EQ(Count(*out, "8;2;"), 2u * 1u + 2u * 1u + 2u * 2u + 2u * 2u) << "each run its colours once";
    EXPECT_EQ(Count(*out, "\xe2\x96"), 80u) << "the runs of two colours";
  }
  EXPECT_EQ(Count(repeated, "b"), 4u) << "each run of one colour one REP";
  EXPECT_EQ(Count(repeated, " "), 4u);
  EXPECT_EQ(Count(plain, " "), 80u);
  EXPECT_LT(repeated.size() + 50, plain.size());
}

// The scaling by runs of equal pixels gives what brightening pixel by pixel
// gives, on pictures of rows, runs and dots, made smaller and larger.
TEST(HalfblockScale, RunsOfPixelsScaleAsSinglePixels) {
  std::vector<uint8_t> pixels(platform::GraphicsMemorySize);
  uint32_t palette[256];
  std::mt19937 random(7);
  for (uint32_t& c : palette) c = random() & 0xFFFFFF;
  for (int y = 0; y < 200; ++y) {
    std::fill_n(&pixels[size_t(y * 320)], 320, uint8_t(y));
    for (int n = int(random() % 4); n > 0; --n) {
      int from = int(random() % 320), length = 1 + int(random() % 40);
      std::fill_n(&pixels[size_t(y * 320 + from)], std::min(length, 320 - from), uint8_t(random()));
    }
    pixels[size_t(y * 320) + random() % 320] = 255;
  }
  for (HalfblockLayout l : {LayoutFor(120, 40, 0, 0), LayoutFor(80, 24, 0, 0), LayoutFor(7, 3, 0, 0),
                            LayoutFor(400, 200, 0, 0), LayoutFor(1000, 30, 9, 18)}) {
    SCOPED_TRACE(testing::Message() << l.width << "x" << l.height);
    std::vector<uint32_t> rgb;
    ScalePicture(pixels.data(), palette, l, rgb);
    ASSERT_EQ(rgb.size(), size_t(l.width * l.height));
    for (int ty = 0; ty < l.height; ++ty)
      for (int tx = 0; tx < l.width; ++tx) {
        uint32_t r = 0, g = 0, b = 0;
        int x0 = tx * 320 / l.width, x1 = std::max(x0 + 1, (tx + 1) * 320 / l.width);
        int y0 = ty * 200 / l.height, y1 = std::max(y0 + 1, (ty + 1) * 200 / l.height);
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x1; ++x) {
            uint32_t c = palette[pixels[size_t(y * 320 + x)]];
            r = std::max(r, c >> 16);
            g = std::max(g, (c >> 8) & 0xFF);
            b = std::max(b, c & 0xFF);
          }
        ASSERT_EQ(rgb[size_t(ty * l.width + tx)], r << 16 | g << 8 | b) << tx << "," << ty;
      }
  }
}

// The pictures offered on a fake clock: at most 35 a second are drawn, none
// close behind another, a slower program loses none, and a pause does not
// bring a burst after it.
TEST(HalfblockPacer, AtMost35PicturesASecond) {
  constexpr int64_t kSecond = 1'000'000'000;
  struct Case {
    const char* note;
    int offeredPerSecond;
    int64_t jitterNs;  // each offer up to this much late
    int drawn;         // of ten seconds of offers
  } cases[] = {
      {"the retrace clock, 70 a second", 70, 0, 350},
      {"70 a second, each up to 3 ms late", 70, 3'000'000, 350},
      {"140 a second", 140, 0, 350},
      {"30 a second, all of them", 30, 0, 300},
      {"35 a second, all of them", 35, 1'000'000, 350},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    std::mt19937 random(3);
    PicturePacer pacer;
    int drawn = 0, inLastSecond = 0;
    int64_t last = -kSecond;
    for (int64_t i = 0; i < 10 * c.offeredPerSecond; ++i) {
      int64_t now =
          5 * kSecond + i * kSecond / c.offeredPerSecond + (c.jitterNs ? int64_t(random() % uint64_t(c.jitterNs)) : 0);
      if (!pacer.Take(now)) continue;
      ++drawn;
      EXPECT_GT(now - last, kSecond / 50) << "two pictures close together at offer " << i;
      last = now;
    }
    EXPECT_NEAR(drawn, c.drawn, 1);
    // After a pause of two seconds the grid starts anew.
    int64_t resume = last + 2 * kSecond;
    for (int64_t i = 0; i < c.offeredPerSecond; ++i)
      inLastSecond += pacer.Take(resume + i * kSecond / c.offeredPerSecond);
    EXPECT_LE(inLastSecond, std::min(c.offeredPerSecond, TerminalPicturesPerSecond) + 1);
    EXPECT_GE(inLastSecond, std::min(c.offeredPerSecond, TerminalPicturesPerSecond) - 1);
  }
}

}  // namespace
