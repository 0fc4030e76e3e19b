// The colours of the half-block picture: as many as the terminal says it
// takes, and each drawn with the nearest entry of its palette.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/host/halfblock_terminal.h"
#include "platform/host/terminal_colours.h"

namespace {

using platform::host::ChoosePictureColours;
using platform::host::DrawCells;
using platform::host::HalfblockLayout;
using platform::host::PaletteIndex;
using platform::host::PictureColours;
using platform::host::ScaleColourlessPicture;

TEST(PictureColours, OnlyWhatTheTerminalSaysItHas) {
  struct Case {
    const char* colorterm;
    bool rgbFlag;
    int colours;
    PictureColours expected;
  } cases[] = {
      // clang-format off
      {"truecolor", false, 8, PictureColours::Direct},  {"24bit", false, 256, PictureColours::Direct},
      {nullptr, true, 256, PictureColours::Direct},     {"", true, 8, PictureColours::Direct},
      {nullptr, false, 256, PictureColours::Cube256},   {"yes", false, 256, PictureColours::Cube256},
      {"TRUECOLOR", false, 256, PictureColours::Cube256}, {nullptr, false, 88, PictureColours::Sixteen},
      {nullptr, false, 16, PictureColours::Sixteen},    {nullptr, false, 8, PictureColours::Sixteen},
      // A vt100: none, whatever the environment claims.
      {nullptr, false, 0, PictureColours::None},        {nullptr, false, -1, PictureColours::None},
      {"truecolor", false, 0, PictureColours::None},    {nullptr, true, 0, PictureColours::Direct},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(ChoosePictureColours(c.colorterm, c.rgbFlag, c.colours), c.expected)
        << (c.colorterm ? c.colorterm : "(unset)") << " rgb " << c.rgbFlag << " colours " << c.colours;
}

TEST(PictureColours, EachColourOfAPaletteIsItsOwnEntry) {
  const int levels[6] = {0, 95, 135, 175, 215, 255};
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) {
        uint32_t rgb = uint32_t(levels[r] << 16 | levels[g] << 8 | levels[b]);
        EXPECT_EQ(PaletteIndex(rgb, PictureColours::Cube256), 16 + 36 * r + 6 * g + b) << std::hex << rgb;
      }
  for (int i = 0; i < 24; ++i) {
    uint32_t grey = uint32_t(8 + 10 * i) * 0x010101u;
    EXPECT_EQ(PaletteIndex(grey, PictureColours::Cube256), 232 + i) << std::hex << grey;
  }
  for (int pc = 0; pc < 16; ++pc)
    EXPECT_EQ(PaletteIndex(platform::host::VgaRgb(pc), PictureColours::Sixteen), platform::host::AnsiColour(pc)) << pc;
  EXPECT_EQ(PaletteIndex(0x123456, PictureColours::Direct), -1);
  // Near colours go to their neighbours.
  EXPECT_EQ(PaletteIndex(0xFE0101, PictureColours::Cube256), 196);
  EXPECT_EQ(PaletteIndex(0xA00505, PictureColours::Sixteen), 1);  // dark red
}

TEST(PictureColours, TheSequencesMatchTheDepth) {
  HalfblockLayout layout{4, 2, 4, 4, 0, 0};
  std::vector<uint32_t> picture = {0x000000, 0xFF5555, 0x55FF55, 0x5555FF, 0xAA5500, 0xFFFFFF, 0x808080, 0x0000AA,
                                   0x00AAAA, 0xAA00AA, 0xFFFF55, 0x555555, 0x123456, 0x654321, 0xFEDCBA, 0xABCDEF};
  struct Case {
    PictureColours colours;
    std::regex allowed;  // every SGR sequence in the output
  } cases[] = {
      {PictureColours::Direct, std::regex(R"(\x1b\[(0|[34]8;2;\d+;\d+;\d+)m)")},
      {PictureColours::Cube256, std::regex(R"(\x1b\[(0|[34]8;5;\d+)m)")},
      {PictureColours::Sixteen, std::regex(R"(\x1b\[(0|3[0-7]|4[0-7]|9[0-7]|10[0-7])m)")},
  };
  static const std::regex sgr(R"(\x1b\[[0-9;]*m)");
  for (const Case& c : cases) {
    std::string out = DrawCells(layout, {}, picture, c.colours);
    int count = 0;
    for (std::sregex_iterator it(out.begin(), out.end(), sgr), end; it != end; ++it, ++count)
      EXPECT_TRUE(std::regex_match(it->str(), c.allowed)) << int(c.colours) << ": " << it->str().substr(1);
    EXPECT_GT(count, 8) << "the picture is drawn in colours";
  }
}

TEST(PictureColours, WithoutColoursGreyLightAndBandsOfColourShowAndNeitherHidesTheOther) {
  // One source row per half cell, one column per cell.
  HalfblockLayout layout{2, 2, 2, 4, 0, 0};
  std::vector<uint8_t> pixels(64000, 0);
  uint32_t palette[256] = {};
  palette[1] = 0x00C0C0;  // a band of colour (cyan)
  palette[2] = 0xF0F0F0;  // grey light: a star
  palette[3] = 0x000060;  // a colour too dark to light anything
  palette[4] = 0xF0E8F0;  // nearly grey
  auto fill = [&](int halfRow, int cell, uint8_t index) {
    for (int y = halfRow * 50; y < halfRow * 50 + 50; ++y)
      for (int x = cell * 160; x < cell * 160 + 160; ++x) pixels[size_t(y) * 320 + size_t(x)] = index;
  };
  fill(0, 0, 1);  // a band, lit
  fill(1, 0, 2);  // a star, lit
  fill(2, 0, 3);  // too dark
  fill(3, 0, 1);  // a band with a star on it: dark
  pixels[size_t(160) * 320 + 10] = 2;
  fill(0, 1, 4);  // nearly grey: lit
  std::vector<uint32_t> lit;
  ScaleColourlessPicture(pixels.data(), palette, layout, lit);
  std::vector<uint32_t> expected = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0, 0, 0};
  EXPECT_EQ(lit, expected);

  // Drawn, it sends no colour at all; the light is the glyphs': ▀ for the
  // lit upper half, █ for two, a blank for none.
  std::string out = DrawCells(layout, {}, lit, PictureColours::None, true);
  static const std::regex sgr(R"(\x1b\[[0-9;]*m)");
  for (std::sregex_iterator it(out.begin(), out.end(), sgr), end; it != end; ++it)
    EXPECT_EQ(it->str(), "\x1b[0m") << it->str().substr(1);
  EXPECT_NE(out.find("\xe2\x96\x88\xe2\x96\x80"), std::string::npos) << "█ then ▀ along the first row";
  EXPECT_EQ(out.find("\xe2\x96\x84"), std::string::npos) << "no lower half is lit";
}

}  // namespace
