/*
 * Keeps the cells and mode byte in the machine's memory, and the cursor and a change counter in
 * variables here. Cell and cursor writes end in Touch, which counts the change and may present it.
 * Mode changes and resets only count, so they show at a later present.
 */
#include "platform/hardware/video.h"

#include "platform/hardware/presenter.h"

namespace platform {

namespace {
void SetModeByte(uint8_t mode) { PokeByte(0x0040, BiosVideoModeOffset, mode); }

uint8_t cursorRow = 0, cursorCol = 0;
uint16_t cursorShape = CursorShapeNormal;
uint32_t generation = 0;

void Touch() {
  // Counted before presenting, so that a presenter reading VideoGeneration during the call already
  // sees the change.
  ++generation;
  PresentIfDue();
}

}  // namespace

uint8_t BiosVideoMode() { return PeekByte(0x0040, BiosVideoModeOffset); }
uint8_t CursorRow() { return cursorRow; }
uint8_t CursorCol() { return cursorCol; }
uint16_t CursorShape() { return cursorShape; }
bool CursorHidden() { return (cursorShape & 0x2000) != 0; }
uint32_t VideoGeneration() { return generation; }
void VideoChanged() { Touch(); }

void PutCell(int row, int col, uint8_t ch, uint8_t attr) {
  // A cell off the screen is dropped uncounted; column 80 would otherwise land in column 0 of the
  // next row.
  if (row < 0 || row >= ScreenRows || col < 0 || col >= ScreenCols) return;
  uint8_t* c = CellAt(row, col);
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

void SetCursorPosition(uint8_t row, uint8_t col) {
  cursorRow = row;
  cursorCol = col;
  Touch();
}

void SetCursorShape(uint16_t shape) {
  cursorShape = shape;
  Touch();
}

void SetVideoModeByte(uint8_t mode) {
  SetModeByte(mode);
  ++generation;
}

// Null until a listener is assigned, so test it before calling.
void (*ModeSetHook)(uint8_t mode) = nullptr;

}  // namespace platform

namespace platform {
namespace {
// The machine starts in colour text mode with a blank screen.
const bool poweredOn = (ResetVideo(), true);
}  // namespace
}  // namespace platform
