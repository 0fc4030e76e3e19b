#include "platform/host/colourless_look.h"

namespace platform::host {

namespace {

constexpr ColourlessLook Plain{};
constexpr ColourlessLook Bold{.bold = true};
constexpr ColourlessLook Reverse{.reverse = true};
constexpr ColourlessLook ReverseBold{.bold = true, .reverse = true};

constexpr uint8_t Pair(int fg, int bg) { return uint8_t(bg << 4 | fg); }

// The pairs PIVARA and the door write, without the blink bit. White is the
// text colour of every window and stays plain; yellow, the colour of frames,
// titles, values and highlights, is bold.
struct Entry {
  uint8_t pair;
  ColourlessLook look;
};
constexpr Entry kTable[] = {
    // clang-format off
    {Pair(15, 1), Plain},         // the main screen, dialog text, menu entries, the fields
    {Pair(14, 1), Bold},          // frames and titles, the effect values, the help's texts, the progress bar
    {Pair(1, 1), Plain},          // the cleared value areas
    {Pair(14, 3), ReverseBold},   // the menu bar
    {Pair(14, 7), ReverseBold},   // the record box, its title, {MARKIERT}
    {Pair(15, 7), Reverse},       // the position line and its label
    {Pair(4, 7), ReverseBold},    // the title and the key names of the key bar
    {Pair(0, 7), Reverse},        // the key bar's meanings, the door's status line
    {Pair(7, 7), Plain},          // the bars' fill of full blocks, whose light is their foreground
    {Pair(15, 4), Plain},         // the text lines; the error report's frame and banner; the door's chat
    {Pair(11, 4), Plain},         // the shade behind the text lines
    {Pair(14, 4), Bold},          // the search hit (blinking); the error report's message
    {Pair(7, 0), Plain},          // shadows, the DOS screen
    {Pair(15, 0), Plain},         // the help of the command line, the DOS shell's line, the report's extra lines
    {Pair(10, 0), Bold},          // the error report's title
};
// clang-format on

// Grey, cyan, green and brown are light on a monochrome screen: bars and
// highlights. Black, blue, red and magenta are dark: windows.
bool LightBackground(int bg) { return bg == 2 || bg == 3 || bg == 6 || bg == 7; }

}  // namespace

ColourlessLook ColourlessLookOf(uint8_t attr) {
  const uint8_t pair = attr & 0x7F;
  const int fg = pair & 0x0F, bg = pair >> 4;
  ColourlessLook look{.bold = (fg & 8) != 0 && fg != 15, .reverse = LightBackground(bg)};
  for (const Entry& e : kTable)
    if (e.pair == pair) look = e.look;
  // Many terminals do not blink: the underline shows it all the same.
  if (attr & 0x80) look.blink = look.underline = true;
  return look;
}

}  // namespace platform::host
