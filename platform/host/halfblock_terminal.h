// The terminal presenter of mode 13h: the half-block picture
// (halfblock_picture.h) written to the terminal, the terminal's modes and
// the keys around it.
#pragma once
#include <cstdint>

#include "platform/host/halfblock_picture.h"

namespace platform::host {

// Installs the half-block presenter when standard output is a terminal
// that can address its cursor; false otherwise. While the video mode is 13h it owns the terminal (its
// alternate screen, no echo); in text mode it gives the terminal back.
//
// Pictures are written at the retrace wait that shows them, without ever
// blocking: while one is still on its way to the terminal, newer ones are
// dropped, so a slow terminal shows fewer pictures but never slows the
// program. Of the rest at most TerminalPicturesPerSecond go to the
// terminal, and the retrace waits wake the program only for those
// (SetRetracesPerWake): one wake a picture. A terminal without colours
// (fewer than 8 in its description, or NO_COLOR set) gets the picture lit
// and dark, in the glyphs alone.
//
// A key typed in the terminal is not read: the presenter only sees that
// input is waiting and puts one key (code 0, scan 0) into the BIOS buffer,
// and the typed key stays for the program that reads the terminal next.
// Ctrl-C, and the signals that end a program, count as a key as well.
bool StartHalfblockTerminal();

// A terminal emulator cannot show 70 pictures a second, and each costs it
// far more than it costs the program: at most this many are drawn, the
// others dropped. The program's own clock keeps its pace.
constexpr int TerminalPicturesPerSecond = 35;

// Which pictures offered are drawn: those on a grid of
// 1 / TerminalPicturesPerSecond, a little early counting as on time, so
// that of pictures offered 70 times a second every other one is drawn.
// One offered late keeps the grid; after a pause the grid starts anew.
struct PicturePacer {
  bool Take(int64_t nowNs);  // any clock that does not go back

  bool started = false;
  int64_t dueNs = 0;
};

}  // namespace platform::host
