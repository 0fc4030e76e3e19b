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

TEST(PictureColours, OnlyWhatTheTerminalSaysItHas) {
  struct Case {
    const char* colorterm;
    bool rgbFlag;
    int colours;
    PictureColours expected;
  } cases[] = {
      {"truecolor", false, 8, PictureColours::Direct},  {"24bit", false, 256, PictureColours::Direct},
      {nullptr, true, 256, PictureColours::Direct},     {"", true, 8, PictureColours::Direct},
      {nullptr, false, 256, PictureColours::Cube256},   {"yes", false, 256, PictureColours::Cube256},
      {"TRUECOLOR", false, 256, PictureColours::Cube256}, {nullptr, false, 88, PictureColours::Sixteen},
      {nullptr, false, 16, PictureColours::Sixteen},    {nullptr, false, 8, PictureColours::Sixteen},
      {nullptr, false, 0, PictureColours::Sixteen},
  };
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

}  // namespace
