// The sysop's status bar on the two bottom rows of the local screen, the
// clearing of both screens, and the saving of screen areas.
//
// Usage:
//   door::ShowStatusPage(1);    // name, speed, paging, time left ...
//   door::ShowStatusPage(11);   // the same page drawn again
//   door::ShowStatusPage(10);   // the bar removed, the window whole again
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace door {

struct Colours {
  uint8_t foreground, background;
  uint8_t Attr() const { return uint8_t(foreground + 16 * background); }
};
extern Colours StatusColours;                     // the bar
extern Colours ChatColours;                       // "[WANTS CHAT]", blinking
extern std::array<std::string, 10> FKeyCommands;  // Alt-F1 .. Alt-F10
extern bool ShellSwaps;                           // the sysop shell swaps memory out
extern std::string ShellEnterText, ShellReturnText;
extern bool ClearAlways;            // clear the caller's screen even unasked
extern std::string ConnectionType;  // after the speed on page 1 with an error-free connection
// Page 9, the sysop's help: a program names the keys it serves.
extern std::array<std::string, 2> StatusHelpLines;
extern const std::array<std::string, 2> DefaultStatusHelpLines;

// Draws page 1-9 on rows 24 and 25, or removes the bar (10); 11-20 draw
// page 1-10 even when it is shown already. The window is rows 1-23 while
// a bar is shown, the whole screen without.
void ShowStatusPage(uint8_t page);
// The two lines of a page (1-10), each at most 80 characters.
std::pair<std::string, std::string> StatusPageLines(uint8_t page);

// The clock parts of the bar, from PeriodicCheck: the minutes left on page
// 1 when they (or the chat request) changed, the time of day on page 4
// once a minute.
void DrawStatusClock();

// Remote mode: clears both screens (when the caller's terminal clears on
// request, or always with ClearAlways), then shows a node message.
void RemoteClearScreen();

// A screen area kept aside: where it was, the cursor, the colour and the
// status page of the moment, and its cells.
struct SavedScreenArea {
  int left = 1, top = 1, width = 0, height = 0;  // 1-based
  int cursorX = 1, cursorY = 1;                  // on the screen, 1-based
  uint8_t colour = 7;
  uint8_t statusPage = 0;
  std::vector<uint8_t> cells;  // character and attribute, row by row
};
// The area within the screen; parts outside it are left out.
void SaveScreenArea(std::unique_ptr<SavedScreenArea>& handle, int left, int top, int width, int height);
// Puts it back with cursor and colour, redraws the status page for a whole
// screen, and frees it. An empty handle does nothing.
void RestoreScreenArea(std::unique_ptr<SavedScreenArea>& handle);

void ResetStatusLine();

}  // namespace door
