// The text screen and window library: colours, cursor shapes, framed
// windows with a shadow, boxes, centred and repeated writes, a progress
// bar, the one screen save buffer and a file-existence test.
//
// Coordinates are screen columns and rows counted from 1; colours are the
// 16 text-mode colour numbers. Strings are CP437 bytes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace screen {

// The frame characters (CP437).
constexpr char FrameTopLeft = char(201);        // ╔
constexpr char FrameHorizontal = char(205);     // ═
constexpr char FrameTopRight = char(187);       // ╗
constexpr char FrameVertical = char(186);       // ║
constexpr char FrameBottomLeft = char(200);     // ╚
constexpr char FrameBottomRight = char(188);    // ╝
constexpr char FrameDividerTop = char(203);     // ╦
constexpr char FrameDividerBottom = char(202);  // ╩

// The colours of a window's shadow: light grey on black.
constexpr uint8_t ShadowForeground = 7;
constexpr uint8_t ShadowBackground = 0;

// Cells of the progress bar.
constexpr int ProgressBarWidth = 50;

// ---- the screen save buffer --------------------------------------------
// One buffer for the whole screen; a second save overwrites the first.
void SaveScreen();
void RestoreScreen();  // characters and attributes; the cursor stays

// ---- cursor and colours -------------------------------------------------
void HideCursor();  // shape 2607h
void ShowCursor();  // shape 0506h
// Foreground above 15 is (colour mod 16) blinking; background low 3 bits.
void SetColours(uint8_t foreground, uint8_t background);

// ---- text ---------------------------------------------------------------
// a..z to A..Z; every other byte, umlauts included, unchanged.
std::string UpperCaseAscii(std::string_view s);
// At column (R + 1 - length) div 2 of row, R the window's right-most
// column counted from 0.
void WriteCentred(std::string_view s, int row);
// The character count times at the cursor; count 0 (or less) writes nothing.
void WriteRepeated(char ch, int count);

// ---- windows and boxes --------------------------------------------------
// A cleared window (x1,y1)-(x2,y2) in fg on bg with a shadow, a frame and
// the title in its top edge. Afterwards the console window is the full
// screen and the colours are fg on bg.
void OpenWindow(int x1, int y1, int x2, int y2, uint8_t foreground, uint8_t background, std::string_view title);
// The same with a vertical divider in the middle column.
void OpenDividedWindow(int x1, int y1, int x2, int y2, uint8_t foreground, uint8_t background, std::string_view title);
// A frame over columns x1+1..x2-1 and rows y1..y2, blanks inside, title
// from column x1+3; not cleared before, no shadow. Callers pass y2-y1 >= 2.
void DrawBox(int x1, int y1, int x2, int y2, uint8_t foreground, uint8_t background, std::string_view title);
// 50 cells at (column, row): current/total of them doneChar in doneColour,
// the rest restChar in restColour; the background stays. A current or total
// of 0 counts as 1.
void DrawProgressBar(char doneChar, char restChar, uint8_t doneColour, uint8_t restColour, int32_t current,
                     int32_t total, int column, int row);
// How many of the 50 cells DrawProgressBar fills for current/total, so that
// long work can leave out the calls that would draw the same bar again.
int ProgressBarCells(int32_t current, int32_t total);

// ---- files --------------------------------------------------------------
// True if the file opens as an untyped file in the current open mode;
// every failure (missing, read-only, locked, a directory) is false.
bool FileExists(std::string_view name);

// ---- steps of the window operations ------------------------------------
// Writes at (x, y) and puts the cursor back where it was.
void WriteAt(int x, int y, std::string_view s);
// The character at (x, y) through the video BIOS; the cursor stays.
char ReadCharAt(int x, int y);
void DrawFrame(int x1, int y1, int x2, int y2, uint8_t foreground, uint8_t background, bool divided);
// Dims the cells right of and below the window to light grey on black,
// keeping their characters; cells beyond the screen are left out.
void DrawShadow(int x1, int y1, int x2, int y2);
// Blank, title, blank from column x1 + 2 of row y1; nothing for an empty
// title, the cursor then left at (x1 + 2, y1).
void DrawTitle(int x1, int y1, std::string_view title);

}  // namespace screen
