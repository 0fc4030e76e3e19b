// The terminal presenter of mode 13h: the picture drawn with half-block
// characters in direct colour, scaled to the terminal with the 4:3 shape of
// a VGA monitor.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform::host {

// Installs the half-block presenter when standard output is a terminal
// that can address its cursor; false otherwise. While the video mode is 13h it owns the terminal (its
// alternate screen, no echo); in text mode it gives the terminal back.
//
// Pictures are written by a thread of their own: while one is still on its
// way to the terminal, newer ones are dropped, so a slow terminal shows
// fewer pictures but never slows the program. Of the rest at most
// TerminalPicturesPerSecond go to the terminal.
//
// A key typed in the terminal is not read: the presenter only sees that
// input is waiting and puts one key (code 0, scan 0) into the BIOS buffer,
// and the typed key stays for the program that reads the terminal next.
// Ctrl-C, and the signals that end a program, count as a key as well.
bool StartHalfblockTerminal();

// The layout and the drawing, apart from the terminal.
struct HalfblockLayout {
  int cols = 0, rows = 0;          // cells of the terminal
  int width = 0, height = 0;       // picture in half cells (one column, half a row each)
  int left = 0, top = 0;           // first cell column and row of the picture, 0-based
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
// the 16.
enum class PictureColours { Direct, Cube256, Sixteen };
PictureColours ChoosePictureColours(const char* colorterm, bool rgbFlag, int colours);
// The palette entry a colour is drawn with: the nearest of the cube and
// grey ramp (16..255) or of the 16 ANSI colours; -1 for direct colour.
int PaletteIndex(uint32_t rgb, PictureColours colours);

// Escape sequences that bring the terminal from showing `before` (empty:
// unknown, draw everything) to showing `after`. With repeat, the terminal
// takes ECMA-48's REP (repeat the last character), and a run of blank
// cells of one colour along a row is one blank and a count.
std::string DrawCells(const HalfblockLayout& layout, const std::vector<uint32_t>& before,
                      const std::vector<uint32_t>& after, PictureColours colours = PictureColours::Direct,
                      bool repeat = false);
// The same, appended to out.
void DrawCells(std::string& out, const HalfblockLayout& layout, const std::vector<uint32_t>& before,
               const std::vector<uint32_t>& after, PictureColours colours, bool repeat);

// A terminal emulator cannot show 70 pictures a second, and each costs it
// far more than it costs the program: at most this many are drawn, the
// others dropped. The program's own clock keeps its pace.
constexpr int TerminalPicturesPerSecond = 35;

// Which pictures offered are drawn: those on a grid of
// 1 / TerminalPicturesPerSecond, a little early counting as on time, so
// that of pictures offered 70 times a second every other one is drawn.
// One offered late keeps the grid; after a pause the grid starts anew.
struct PicturePacer {
  bool Take(int64_t nowNs);  // any clock that does not go back

  bool started = false;
  int64_t dueNs = 0;
};

}  // namespace platform::host
