/*
 * Translates PC text attributes into ANSI colour numbers, VGA RGB values and complete SGR
 * sequences. AttributeSgr splits the attribute byte and builds the sequence for the given colour
 * depth; without colours, ColourlessLookOf picks the styles instead.
 */
#include "platform/host/terminal_colours.h"

#include "platform/host/colourless_look.h"

namespace platform::host {

namespace {
// The PC counts blue, green, red in bits 0..2; ANSI counts red, green, blue.
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr uint32_t kVga[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

std::string Rgb(uint32_t rgb) {
  return std::to_string(rgb >> 16) + ";" + std::to_string((rgb >> 8) & 0xFF) + ";" + std::to_string(rgb & 0xFF);
}
}  // namespace

// Only the low three bits are reordered; the bright bit stays, so PC 12 (bright red) becomes 4 ->
// 1, plus 8 = 9.
int AnsiColour(int pc) { return kPcToAnsi[pc & 7] + (pc & 8); }
uint32_t VgaRgb(int pc) { return kVga[pc & 15]; }

std::string AttributeSgr(uint8_t attr, ColourDepth depth) {
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  bool blink = (attr & 0x80) != 0;
  // The leading 0 resets earlier styles, so a sequence never depends on the one before.
  std::string s = "\x1b[0";
  switch (depth) {
    case ColourDepth::None: {
      ColourlessLook look = ColourlessLookOf(attr);
      if (look.bold) s += ";1";
      if (look.underline) s += ";4";
      if (look.reverse) s += ";7";
      if (look.blink) s += ";5";
      return s + "m";
    }
    case ColourDepth::Eight:
      // Eight colours have no bright half, so bold stands in: 0x1E gives 0;1;33;44.
      if (fg & 8) s += ";1";
      s += ";3" + std::to_string(AnsiColour(fg & 7)) + ";4" + std::to_string(AnsiColour(bg));
      break;
    case ColourDepth::Sixteen:
      // Bright foregrounds use codes 90..97: 0x1F gives 0;97;44.
      s += (fg & 8) ? ";9" + std::to_string(AnsiColour(fg) - 8) : ";3" + std::to_string(AnsiColour(fg));
      s += ";4" + std::to_string(AnsiColour(bg));
      break;
    case ColourDepth::Direct: s += ";38;2;" + Rgb(VgaRgb(fg)) + ";48;2;" + Rgb(VgaRgb(bg)); break;
  }
  if (blink) s += ";5";
  return s + "m";
}

}  // namespace platform::host
