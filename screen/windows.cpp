/*
 * Draws windows one cell at a time at absolute positions and boxes row by row from the cursor.
 * Both kinds of window go through Open, which clears the area and then lays shadow, frame and
 * title over it. Colours are console state that passes from step to step, so the order of the
 * calls decides what each one is drawn in.
 */
#include "platform/hardware/video.h"
#include "runtime/console.h"
#include "screen/screen.h"

namespace screen {

namespace {

void WriteCharAt(int x, int y, char ch) { WriteAt(x, y, std::string_view(&ch, 1)); }

// Dims one cell. A cell beyond the screen is skipped: the console would
// ignore the position and dim whatever cell the cursor is on instead.
void ShadeCell(int x, int y) {
  if (x < 1 || y < 1 || x > platform::ScreenCols || y > platform::ScreenRows) return;
  // Writing the same character back is what changes the cell: it takes on the colours that
  // DrawShadow set.
  WriteCharAt(x, y, ReadCharAt(x, y));
}

void Open(int x1, int y1, int x2, int y2, uint8_t foreground, uint8_t background, std::string_view title,
          bool divided) {
  SetColours(foreground, background);
  rt::Window(x1, y1, x2, y2);
  rt::ClrScr();
  // Back to the full screen before drawing: the later steps use screen coordinates, and the shadow
  // lies outside the window just cleared.
  rt::Window(1, 1, platform::ScreenCols, platform::ScreenRows);
  DrawShadow(x1, y1, x2, y2);
  // DrawShadow leaves light grey on black behind. DrawFrame sets the window's colours again, and
  // DrawTitle, which sets none, relies on that.
  DrawFrame(x1, y1, x2, y2, foreground, background, divided);
  DrawTitle(x1, y1, title);
}

}  // namespace

void DrawShadow(int x1, int y1, int x2, int y2) {
  SetColours(ShadowForeground, ShadowBackground);
  // For a window (10,5)-(20,10) this dims row 11, columns 12 to 22; the loops below dim columns 22
  // and 21, rows 6 to 11. The corner cells are done twice, which changes nothing further.
  for (int x = x1 + 2; x <= x2 + 2; ++x) ShadeCell(x, y2 + 1);
  for (int y = y1 + 1; y <= y2 + 1; ++y) ShadeCell(x2 + 2, y);
  for (int y = y1 + 1; y <= y2 + 1; ++y) ShadeCell(x2 + 1, y);
}

void DrawFrame(int x1, int y1, int x2, int y2, uint8_t foreground, uint8_t background, bool divided) {
  SetColours(foreground, background);
  WriteCharAt(x1, y1, FrameTopLeft);
  for (int x = x1 + 1; x <= x2 - 1; ++x) WriteCharAt(x, y1, FrameHorizontal);
  WriteCharAt(x2, y1, FrameTopRight);
  // The sides run down to y2 itself; the bottom corners are written afterwards and replace the
  // last piece.
  for (int y = y1 + 1; y <= y2; ++y) WriteCharAt(x1, y, FrameVertical);
  WriteCharAt(x1, y2, FrameBottomLeft);
  for (int y = y1 + 1; y <= y2; ++y) WriteCharAt(x2, y, FrameVertical);
  WriteCharAt(x2, y2, FrameBottomRight);
  for (int x = x1 + 1; x <= x2 - 1; ++x) WriteCharAt(x, y2, FrameHorizontal);
  if (divided) {
    // The middle is rounded down: columns 1 to 80 give 1 + 79 / 2 = 40. The divider comes last
    // because its end pieces replace cells of the finished edges.
    int m = x1 + (x2 - x1) / 2;
    WriteCharAt(m, y1, FrameDividerTop);
    for (int y = y1 + 1; y <= y2 - 1; ++y) WriteCharAt(m, y, FrameVertical);
    WriteCharAt(m, y2, FrameDividerBottom);
  }
}

void DrawTitle(int x1, int y1, std::string_view title) {
  rt::GotoXY(x1 + 2, y1);
  if (title.empty()) return;
  rt::Write(' ');
  rt::Write(title);
  rt::Write(' ');
}

void OpenWindow(int x1, int y1, int x2, int y2, uint8_t foreground, uint8_t background, std::string_view title) {
  Open(x1, y1, x2, y2, foreground, background, title, false);
}

void OpenDividedWindow(int x1, int y1, int x2, int y2, uint8_t foreground, uint8_t background, std::string_view title) {
  Open(x1, y1, x2, y2, foreground, background, title, true);
}

void DrawBox(int x1, int y1, int x2, int y2, uint8_t foreground, uint8_t background, std::string_view title) {
  int w = x2 - x1, h = y2 - y1;
  rt::GotoXY(x1 + 1, y1);
  SetColours(foreground, background);
  rt::Write(FrameTopLeft);
  // The box covers w - 1 columns, two of them frame: x1 = 10 and x2 = 30 give w = 20 and 17 cells
  // between columns 11 and 29.
  WriteRepeated(FrameHorizontal, w - 3);
  rt::Write(FrameTopRight);
  // With y1 = 5 and y2 = 8 this makes two middle rows, 6 and 7, and leaves row 8 for the bottom
  // edge.
  for (int i = 0; i < h - 1; ++i) {
    rt::GotoXY(x1 + 1, rt::WhereY() + 1);
    rt::Write(FrameVertical);
    WriteRepeated(' ', w - 3);
    rt::Write(FrameVertical);
  }
  rt::GotoXY(x1 + 1, rt::WhereY() + 1);
  rt::Write(FrameBottomLeft);
  WriteRepeated(FrameHorizontal, w - 3);
  rt::Write(FrameBottomRight);
  rt::GotoXY(x1 + 3, y1);
  if (!title.empty()) {
    rt::Write(' ');
    rt::Write(title);
    rt::Write(' ');
  }
}

}  // namespace screen
