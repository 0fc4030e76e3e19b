// The half-block picture of mode 13h, apart from any terminal: its place
// on a terminal of a given size with the 4:3 shape of a VGA monitor, the
// scaling of the 320 x 200 pixels to half cells, the colours the terminal
// takes, and the escape sequences from one picture to the next.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform::host {

struct HalfblockLayout {
  int cols = 0, rows = 0;     // cells of the terminal
  int width = 0, height = 0;  // picture in half cells (one column, half a row each)
  int left = 0, top = 0;      // first cell column and row of the picture, 0-based
};

// The picture's place on a terminal of cols x rows cells whose cells are
// cellWidth x cellHeight pixels (0 when unknown: twice as high as wide).
HalfblockLayout LayoutFor(int cols, int rows, int cellWidth, int cellHeight);

// One colour per half cell: the brightest of each component over the
// source pixels it covers, so that single dots do not vanish when the
// picture is made smaller. rgb holds width x height entries of 0xRRGGBB.
void ScalePicture(const uint8_t* pixels, const uint32_t* palette, const HalfblockLayout& layout,
                  std::vector<uint32_t>& rgb);

// The colours the picture is drawn in: 24-bit only where the terminal says
// it has them (COLORTERM truecolor or 24bit, the terminfo flag RGB or Tc),
// else the 256 of the xterm palette where terminfo counts that many, else
// the 16; none where terminfo names fewer than 8 (a vt100) and no flag
// says otherwise.
enum class PictureColours { Direct, Cube256, Sixteen, None };
PictureColours ChoosePictureColours(const char* colorterm, bool rgbFlag, int colours);
// The palette entry a colour is drawn with: the nearest of the cube and
// grey ramp (16..255) or of the 16 ANSI colours; -1 for direct colour.
int PaletteIndex(uint32_t rgb, PictureColours colours);

// The picture for a terminal without colours: each half cell lit
// (0xFFFFFF) or dark (0). Grey light -- the stars, the text -- is lit, and
// so is a band of colour, but grey light on such a band is dark, so that
// neither hides the other.
void ScaleColourlessPicture(const uint8_t* pixels, const uint32_t* palette, const HalfblockLayout& layout,
                            std::vector<uint32_t>& lit);

// Escape sequences that bring the terminal from showing `before` (empty:
// unknown, draw everything) to showing `after`. With repeat, the terminal
// takes ECMA-48's REP (repeat the last character), and a run of blank
// cells of one colour along a row is one blank and a count. Without
// colours (the cells lit or dark) no colour is ever sent: a lit half is
// the glyph's own light on the terminal's background.
std::string DrawCells(const HalfblockLayout& layout, const std::vector<uint32_t>& before,
                      const std::vector<uint32_t>& after, PictureColours colours = PictureColours::Direct,
                      bool repeat = false);
// The same, appended to out.
void DrawCells(std::string& out, const HalfblockLayout& layout, const std::vector<uint32_t>& before,
               const std::vector<uint32_t>& after, PictureColours colours, bool repeat);

}  // namespace platform::host
