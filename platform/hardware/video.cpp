#include "platform/hardware/video.h"

#include <cstring>

#include "platform/hardware/presenter.h"

namespace platform {

namespace {
void SetModeByte(uint8_t mode) { PokeByte(0x0040, BiosVideoModeOffset, mode); }

uint8_t cursorRow = 0, cursorCol = 0;
uint16_t cursorShape = CursorShapeNormal;
uint32_t generation = 0;

void Touch() {
  ++generation;
  PresentIfDue();
}

uint8_t* Cell(int row, int col) { return &TextMemory[(row * ScreenCols + col) * 2]; }
}  // namespace

uint8_t BiosVideoMode() { return PeekByte(0x0040, BiosVideoModeOffset); }
uint8_t CursorRow() { return cursorRow; }
uint8_t CursorCol() { return cursorCol; }
uint16_t CursorShape() { return cursorShape; }
bool CursorHidden() { return (cursorShape & 0x2000) != 0; }
uint32_t VideoGeneration() { return generation; }
void VideoChanged() { Touch(); }

void PutCell(int row, int col, uint8_t ch, uint8_t attr) {
  if (row < 0 || row >= ScreenRows || col < 0 || col >= ScreenCols) return;
  uint8_t* c = Cell(row, col);
  c[0] = ch;
  c[1] = attr;
  Touch();
}

void ResetVideo() {
  SetModeByte(3);
  for (int i = 0; i < TextMemorySize; i += 2) {
    TextMemory[i] = ' ';
    TextMemory[i + 1] = 0x07;
  }
  cursorRow = cursorCol = 0;
  cursorShape = CursorShapeNormal;
  ++generation;
}

// Function 00h: set mode. Text mode 3 comes back blank.
void Int10_00_SetMode(uint8_t mode) {
  uint8_t m = mode & 0x7F;
  if (m == 3) {
    ResetVideo();
  } else {
    SetModeByte(m);
    ++generation;
  }
  if (ModeSetHook) ModeSetHook(m);
}

void (*ModeSetHook)(uint8_t mode) = nullptr;

// Function 01h: CH = start line (bit 5: no cursor), CL = end line.
void Int10_01_SetCursorShape(uint16_t cx) {
  cursorShape = cx;
  Touch();
}

void Int10_02_SetCursorPos(uint8_t, uint8_t row, uint8_t col) {
  cursorRow = row;
  cursorCol = col;
  Touch();
}

void Int10_03_GetCursorPos(uint8_t, uint8_t& row, uint8_t& col, uint16_t& shape) {
  row = cursorRow;
  col = cursorCol;
  shape = cursorShape;
}

uint16_t Int10_08_ReadCharAttr(uint8_t) {
  if (cursorRow >= ScreenRows || cursorCol >= ScreenCols) return 0x0720;
  const uint8_t* c = Cell(cursorRow, cursorCol);
  return uint16_t(c[0] | (c[1] << 8));
}

// Function 09h: writes from the cursor on, wrapping to the next rows, but
// never past the end of the screen; the cursor does not move.
void Int10_09_WriteCharAttr(uint8_t, uint8_t ch, uint8_t attr, uint16_t count) {
  int pos = cursorRow * ScreenCols + cursorCol;
  for (int i = 0; i < count && pos < ScreenCols * ScreenRows; ++i, ++pos) {
    TextMemory[pos * 2] = ch;
    TextMemory[pos * 2 + 1] = attr;
  }
  Touch();
}

void Int10_06_ScrollUp(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right) {
  if (bottom >= ScreenRows) bottom = ScreenRows - 1;
  if (right >= ScreenCols) right = ScreenCols - 1;
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  if (lines == 0 || lines > height) lines = uint8_t(height);
  int width = right - left + 1;
  for (int r = top; r <= bottom; ++r) {
    uint8_t* dst = Cell(r, left);
    if (r + lines <= bottom) {
      std::memcpy(dst, Cell(r + lines, left), size_t(width) * 2);
    } else {
      for (int c = 0; c < width; ++c) {
        dst[c * 2] = ' ';
        dst[c * 2 + 1] = attr;
      }
    }
  }
  Touch();
}

}  // namespace platform

namespace platform {
namespace {
// The machine starts in colour text mode with a blank screen.
const bool poweredOn = (ResetVideo(), true);
}  // namespace
}  // namespace platform
