// The video BIOS, interrupt 10h: the calls the programs make, over the text
// video memory and the cursor of platform/hardware/video.h.
#pragma once
#include <cstdint>

namespace platform {

// Interrupt 10h.
void Int10_00_SetMode(uint8_t mode);
void Int10_01_SetCursorShape(uint16_t cx);
void Int10_02_SetCursorPos(uint8_t page, uint8_t row, uint8_t col);
void Int10_03_GetCursorPos(uint8_t page, uint8_t& row, uint8_t& col, uint16_t& shape);
// Read character (low byte) and attribute (high byte) at the cursor.
uint16_t Int10_08_ReadCharAttr(uint8_t page);
// Write character and attribute count times at the cursor; the cursor stays.
void Int10_09_WriteCharAttr(uint8_t page, uint8_t ch, uint8_t attr, uint16_t count);
// Scroll the window (top,left)-(bottom,right) up by lines (0 clears it), filling with attr.
void Int10_06_ScrollUp(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right);

}  // namespace platform
