#include <algorithm>

#include "runtime/console.h"
#include "screen/screen.h"

namespace screen {

int ProgressBarCells(int32_t current, int32_t total) {
  if (current == 0) current = 1;
  if (total == 0) total = 1;
  // 50 cells scaled by current/total, halves away from zero, in whole
  // numbers: in floating point 50 * 29 / 100 comes out just below 14.5.
  int64_t num = int64_t(ProgressBarWidth) * current, den = total;
  if (den < 0) {
    num = -num;
    den = -den;
  }
  int64_t cells = (2 * (num < 0 ? -num : num) + den) / (2 * den);
  if (num < 0) cells = -cells;
  // A current past the total (or a negative one) must not run the bar out
  // of its 50 cells.
  return int(std::clamp<int64_t>(cells, 0, ProgressBarWidth));
}

void DrawProgressBar(char doneChar, char restChar, uint8_t doneColour, uint8_t restColour, int32_t current,
                     int32_t total, int column, int row) {
  int filled = ProgressBarCells(current, total);
  rt::GotoXY(column, row);
  rt::TextColor(doneColour);
  WriteRepeated(doneChar, filled);
  rt::TextColor(restColour);
  WriteRepeated(restChar, ProgressBarWidth - filled);
}

}  // namespace screen
