// The PC's 16 colours on a terminal: ANSI colour numbers, the VGA palette
// for terminals that take direct colour, and SGR sequences for text that
// is written without curses.
#pragma once
#include <cstdint>
#include <string>

namespace platform::host {

enum class ColourDepth { None, Eight, Sixteen, Direct };

// ANSI colour number (0 black, 1 red, ... 8..15 bright) of a PC colour
// (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, 8..15 bright).
int AnsiColour(int pc);
// 0xRRGGBB of a PC colour on the VGA.
uint32_t VgaRgb(int pc);

// SGR sequence that sets a text attribute from scratch (foreground bits
// 0..3, background bits 4..6, blink bit 7).
std::string AttributeSgr(uint8_t attr, ColourDepth depth);
constexpr const char* ResetSgr = "\x1b[0m";

}  // namespace platform::host
