#include "platform/bios/video_services.h"

#include <cstring>

#include "platform/hardware/video.h"

namespace platform {

// Function 00h: set mode. Text mode 3 comes back blank.
void Int10_00_SetMode(uint8_t mode) {
  uint8_t m = mode & 0x7F;
  if (m == 3) {
    ResetVideo();
  } else {
    SetVideoModeByte(m);
  }
  if (ModeSetHook) ModeSetHook(m);
}

// Function 01h: CH = start line (bit 5: no cursor), CL = end line.
void Int10_01_SetCursorShape(uint16_t cx) { SetCursorShape(cx); }

void Int10_02_SetCursorPos(uint8_t, uint8_t row, uint8_t col) { SetCursorPosition(row, col); }

void Int10_03_GetCursorPos(uint8_t, uint8_t& row, uint8_t& col, uint16_t& shape) {
  row = CursorRow();
  col = CursorCol();
  shape = CursorShape();
}

uint16_t Int10_08_ReadCharAttr(uint8_t) {
  if (CursorRow() >= ScreenRows || CursorCol() >= ScreenCols) return 0x0720;
  const uint8_t* c = CellAt(CursorRow(), CursorCol());
  return uint16_t(c[0] | (c[1] << 8));
}

// Function 09h: writes from the cursor on, wrapping to the next rows, but
// never past the end of the screen; the cursor does not move.
void Int10_09_WriteCharAttr(uint8_t, uint8_t ch, uint8_t attr, uint16_t count) {
  int pos = CursorRow() * ScreenCols + CursorCol();
  for (int i = 0; i < count && pos < ScreenCols * ScreenRows; ++i, ++pos) {
    TextMemory[pos * 2] = ch;
    TextMemory[pos * 2 + 1] = attr;
  }
  VideoChanged();
}

void Int10_06_ScrollUp(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right) {
  if (bottom >= ScreenRows) bottom = ScreenRows - 1;
  if (right >= ScreenCols) right = ScreenCols - 1;
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  if (lines == 0 || lines > height) lines = uint8_t(height);
  int width = right - left + 1;
  for (int r = top; r <= bottom; ++r) {
    uint8_t* dst = CellAt(r, left);
    if (r + lines <= bottom) {
      std::memcpy(dst, CellAt(r + lines, left), size_t(width) * 2);
    } else {
      for (int c = 0; c < width; ++c) {
        dst[c * 2] = ' ';
        dst[c * 2 + 1] = attr;
      }
    }
  }
  VideoChanged();
}

}  // namespace platform
