// The screen as lines of text, for what stays on the terminal after the
// program: DOS left its last screen standing, with the prompt below it.
#pragma once
#include <cstdint>
#include <string>

#include "platform/host/terminal_colours.h"

namespace platform::host {

// Rows from the top down to the last row that holds anything visible, or
// to the row above the cursor if that is lower (the prompt then comes
// where DOS would write it). Each row ends in a newline, trailing blanks
// are left out, colours are SGR sequences reset at the end of each row.
std::string ScreenText(const uint8_t* textMemory, int cursorRow, ColourDepth depth);

}  // namespace platform::host
