/*
 * Draws the list once, then loops: highlight entry s, wait for a key, and repaint that entry in
 * normal colours before s moves, so one bar shows at a time.
 */
#include "editor/pick_list.h"

#include <algorithm>

#include "editor/key_wait.h"
#include "multitask/multitasker.h"
#include "runtime/console.h"
#include "screen/screen.h"

namespace editor {

namespace {
constexpr char kEsc = 27, kEnter = 13;
constexpr uint8_t kUp = 72, kDown = 80;

// The entry with a blank on either side, from the column left of it.
void WriteBar(int x, int y, std::string_view item, uint8_t fg, uint8_t bg) {
  screen::SetColours(fg, bg);
  rt::GotoXY(x - 1, y);
  rt::Write(' ');
  rt::Write(item);
  rt::Write(' ');
}
}  // namespace

int PickList(int X, int Y, uint8_t NormalFg, uint8_t NormalBg, uint8_t HighlightFg, uint8_t HighlightBg, int Count,
             std::span<const std::string_view> Items) {
  // After this cut every index into Items stays in range, and the return below keeps Items[0] from
  // being read in an empty list.
  Count = std::min({Count, PickListMaxItems, int(Items.size())});
  if (Count < 1) return 0;
  const int width = int(Items[0].size());
  screen::OpenWindow(X - 2, Y - 1, X + width + 1, Y + Count, NormalFg, NormalBg, "");
  screen::SetColours(NormalFg, NormalBg);
  for (int i = 0; i < Count; ++i) {
    rt::GotoXY(X, Y + i);
    rt::Write(Items[i]);
  }

  int s = 1;
  multitask::DetectMultitasker();
  for (;;) {
    WriteBar(X, Y + s - 1, Items[s - 1], HighlightFg, HighlightBg);
    ReleaseUntilKey();
    char key = rt::ReadKey();  // upper case would change none of the keys looked at
    if (key == kEsc) return 0;
    if (key == kEnter) return s;
    if (key != 0) continue;
    // The scan code must be consumed even for ignored keys, or the next pass would read it as an
    // ordinary key.
    uint8_t scan = uint8_t(rt::ReadKey());
    if (scan != kUp && scan != kDown) continue;
    WriteBar(X, Y + s - 1, Items[s - 1], NormalFg, NormalBg);
    // With Count 3, Down from 3 gives 1 and Up from 1 gives 3.
    if (scan == kDown) s = s == Count ? 1 : s + 1;
    else s = s == 1 ? Count : s - 1;
  }
}

}  // namespace editor
