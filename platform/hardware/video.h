// Text video memory and the cursor. The video BIOS over them is in
// platform/bios/video_services.h.
#pragma once
#include <cstdint>

#include "platform/hardware/memory.h"

namespace platform {

constexpr int ScreenCols = 80;
constexpr int ScreenRows = 25;
constexpr int TextMemorySize = ScreenCols * ScreenRows * 2;

// B800:0000 of the arena -- character byte then attribute byte, row by row.
inline uint8_t* const TextMemory = &Arena[0xB8000];

// BIOS data area 0040:0049, the current video mode (3 = colour text).
uint8_t BiosVideoMode();
constexpr uint16_t BiosVideoModeOffset = 0x49;

// Cursor shapes as set through interrupt 10h function 01h.
constexpr uint16_t CursorShapeHidden = 0x2607;
constexpr uint16_t CursorShapeNormal = 0x0506;

uint8_t CursorRow();     // 0-based
uint8_t CursorCol();     // 0-based
uint16_t CursorShape();  // CH = start line, CL = end line
// True when the shape asks for no visible cursor (bit 5 of the start line).
bool CursorHidden();

// The cursor's registers (0-based row and column; the shape with CH = start
// line, CL = end line) and the mode byte, as the video BIOS sets them.
void SetCursorPosition(uint8_t row, uint8_t col);
void SetCursorShape(uint16_t shape);
void SetVideoModeByte(uint8_t mode);
// Told of every mode set (the VGA part of the virtual PC listens here).
extern void (*ModeSetHook)(uint8_t mode);

// Cell access for the rest of the virtual PC and the presenters.
// A cell's character, then its attribute.
inline uint8_t* CellAt(int row, int col) { return &TextMemory[(row * ScreenCols + col) * 2]; }
inline uint8_t CellChar(int row, int col) { return CellAt(row, col)[0]; }
inline uint8_t CellAttr(int row, int col) { return CellAt(row, col)[1]; }
void PutCell(int row, int col, uint8_t ch, uint8_t attr);

// Counts every change of video memory, cursor or mode, so a presenter can
// tell cheaply whether anything needs to be shown.
uint32_t VideoGeneration();
// Called after direct writes into TextMemory (block copies of saved screens).
void VideoChanged();

// Back to the power-on state: mode 3, blank grey-on-black screen, cursor at
// the top left with the normal shape.
void ResetVideo();

}  // namespace platform
