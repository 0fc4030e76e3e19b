// Video memory shown on a terminal: the 80 x 25 cells at the top left,
// incrementally, with the BIOS cursor. The sequences come from ncurses'
// terminfo; what changed is worked out here against our own copy of what
// the terminal shows (curses' refresh would reset the attributes after
// every update, which costs more than a changed cell itself).
#pragma once
#include <string>

#include "platform/host/terminal_colours.h"

namespace platform::host {

// Takes over the terminal on outFd (inFd gets the raw modes when it is a
// terminal). termType null means $TERM. rows and cols,
// when given, fix the size, for output into a pipe or file (the
// benchmark). False when the terminal is unknown or cannot address the
// cursor; nothing is changed then. NO_COLOR in the environment (any
// value) draws as on a terminal without colours (colourless_look.h).
bool OpenDisplay(int outFd, int inFd, const char* termType, int rows = 0, int cols = 0);
bool DisplayOpen();

// Writes what changed since the last call (everything after a resize or a resume).
void PresentDisplay();
// Makes the next present write every cell anew, on a cleared terminal.
void RedrawDisplay();
// Reads the terminal's size again (after SIGWINCH) and redraws everything.
void ResizeDisplay();
// Around a child program: the terminal back in its normal modes with the
// cursor shown; then everything drawn anew.
void SuspendDisplay();
void ResumeDisplay();
// After the program was stopped and continued: the screen again, drawn anew.
void ReenterDisplay();
// The terminal is smaller than the screen: it shows a notice instead.
bool DisplayTooSmall();
void DisplayBell();

ColourDepth DisplayColours();
// The terminal's own sequences that undo what the display switched on
// (attributes, hidden cursor, alternate screen), for a signal handler.
std::string DisplayResetText();

// Gives the terminal back in its normal modes and screen. The caller then
// writes what should stay on it.
void CloseDisplay();

}  // namespace platform::host
