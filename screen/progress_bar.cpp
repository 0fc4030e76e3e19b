#include <algorithm>

#include "runtime/console.h"
#include "runtime/numbers.h"
#include "screen/screen.h"

namespace screen {

int ProgressBarCells(int32_t current, int32_t total) {
  if (current == 0) current = 1;
  if (total == 0) total = 1;
  // 50 cells scaled by current/total, halves away from zero. A current past
  // the total (or a negative one) must not run the bar out of its 50 cells.
  double cells = double(current) / double(total) * 100.0 / 2.0;
  cells = std::clamp(cells, 0.0, double(ProgressBarWidth));
  return rt::Round(cells);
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
