// The terminal's control sequences, from ncurses' terminfo database.
#pragma once
#include <string>

namespace platform::host {

enum class Cap {
  // clang-format off
  ResetAttributes, Blink, Bold, Reverse, Underline,
  HideCursor, ShowCursor, BlockCursor,
  EnterScreen, LeaveScreen, Clear, Bell,
};
// clang-format on

// Reads the description of termType ($TERM when null); fd is the output,
// for the size. False when the terminal is unknown or cannot address the cursor.
bool LoadTerminalCaps(const char* termType, int fd);

bool HasCap(Cap cap);
void AppendCap(std::string& out, Cap cap);
void AppendMove(std::string& out, int row, int col);  // 0-based
// Colour numbers as the terminal counts them (with direct colour: 0xRRGGBB).
void AppendForeground(std::string& out, int colour);
void AppendBackground(std::string& out, int colour);

int TerminalColours();
bool TerminalDirectColour();
// The terminal says it takes 24-bit colour sequences (terminfo RGB, or
// tmux's Tc), whatever its setaf takes.
bool TerminalRgbFlag();
// Writing the last column moves the cursor on at once (auto margins
// without the xterm glitch): the bottom right cell would scroll the screen.
bool LastColumnWraps();
// The terminal repeats the last character written (terminfo rep, ECMA-48
// REP); ncurses itself relies on it where the description has it.
bool TerminalRepeats();

}  // namespace platform::host
