// How a PC attribute shows on a terminal without colours (NO_COLOR, or one
// like the vt100 that has none): as a monochrome display of the time showed
// colour text, a window's own dark background plain and a light background
// (a bar, a highlight) reverse, emphasis bold, the blink bit blinking.
#pragma once
#include <cstdint>

namespace platform::host {

struct ColourlessLook {
  bool bold = false, underline = false, blink = false, reverse = false;
  bool operator==(const ColourlessLook&) const = default;
};

// The program's own colour pairs come from a table made for them, so that
// every distinction their colours make still shows; any other pair gets
// the rule the table follows.
ColourlessLook ColourlessLookOf(uint8_t attr);

}  // namespace platform::host
