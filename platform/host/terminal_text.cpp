/*
 * Renders the two-byte cells (character, attribute) of text memory as lines: a scan from the
 * bottom picks the last row, then each row is written up to its last visible cell.
 */
#include "platform/host/terminal_text.h"

#include <algorithm>

#include "platform/codepage.h"
#include "platform/hardware/video.h"

namespace platform::host {

namespace {
// A cell that shows nothing: a blank on black (its foreground and blink do not show).
bool Blank(const uint8_t* cell) {
  uint8_t ch = cell[0];
  return (ch == 0 || ch == ' ' || ch == 255) && ((cell[1] >> 4) & 7) == 0;
}

int RowLength(const uint8_t* row) {
  int n = ScreenCols;
  while (n > 0 && Blank(row + (n - 1) * 2)) --n;
  return n;
}
}  // namespace

std::string ScreenText(const uint8_t* textMemory, int cursorRow, ColourDepth depth) {
  // Cursor on row 5 with nothing visible from there down: last is 4, so five lines.
  int last = std::min(cursorRow, ScreenRows) - 1;
  for (int r = ScreenRows - 1; r > last; --r) {
    if (RowLength(textMemory + r * ScreenCols * 2) > 0) {
      last = r;
      break;
    }
  }
  std::string out;
  for (int r = 0; r <= last; ++r) {
    const uint8_t* row = textMemory + r * ScreenCols * 2;
    int n = RowLength(row);
    // No attribute byte equals -1, so a row's first cell sets its colours; an empty row gets no
    // reset.
    int attr = -1;
    for (int c = 0; c < n; ++c) {
      const uint8_t* cell = row + c * 2;
      if (cell[1] != attr) {
        attr = cell[1];
        out += AttributeSgr(uint8_t(attr), depth);
      }
      AppendUtf8(out, UnicodeFromCp437(cell[0]));
    }
    if (attr >= 0) out += ResetSgr;
    out += '\n';
  }
  return out;
}

}  // namespace platform::host
