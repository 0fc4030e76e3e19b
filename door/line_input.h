// One-line input field: the routine through which typed text enters the
// program.
//
// Usage: place the cursor on the field's first column and set the colours,
// then
//   std::string text = "Pommes";
//   uint8_t code = door::LineInput(text, 20, rt::CharSet::Range(32, 255),
//                                  rt::CharSet::Of("\x01\x02\r\x1b"), char(250));
// The field covers MaxLen columns; text holds the edited value afterwards
// (also after Esc) and code is the key that ended the input, one of
// Terminators:
//   1 Up, 2 Down, 3 Shift-Tab, 4 Left on the first column, 5 Right behind
//   the text, 6 a typed character filled the field up to MaxLen,
//   8 Backspace, 22 Ctrl-V, 25 Ctrl-Y, 0 any other extended key (Home, End,
//   Ins, Del, word moves, Left/Right away from the edges), otherwise the
//   typed character itself (accepted or not).
// Keys come through the door library's key read, output goes through the
// console at the current text attribute, with relative cursor moves only;
// every byte of the text shows as its glyph (glyph_write.h).
#pragma once
#include <cstdint>
#include <string>

#include "runtime/text.h"

namespace door {

// Settings read at every call; the program leaves them all on.
extern bool EraseOnFirstKey;  // an accepted first character replaces the whole text
extern bool CursorAtEnd;      // the cursor starts behind the text (else on column 1)
extern bool InsertDefault;    // each call starts in insert mode (else overwrite)
extern bool RefuseBacktick;   // character 96 can never be typed

// Text is cut to MaxLen characters first. A MaxLen of 0 takes no character.
uint8_t LineInput(std::string& Text, uint8_t MaxLen, rt::CharSet Allowed, rt::CharSet Terminators, char PadChar);

// Draws the field that waits for its keys again where the cursor stands:
// what has been typed in the field's colour, the pad, the cursor back on
// its place in it. For a hot key that wrote across the screen meanwhile
// (the sysop's shell); nothing while no field waits.
void RedrawLineInput();

}  // namespace door
