/*
 * Thin text helpers over the runtime console, which the window drawing builds on. They keep no
 * state of their own: each call works with the console's current colours, window and cursor.
 */
#include <string>

#include "platform/bios/video_services.h"
#include "platform/hardware/video.h"
#include "runtime/console.h"
#include "screen/screen.h"

namespace screen {

void SetColours(uint8_t foreground, uint8_t background) {
  rt::TextColor(foreground);
  rt::TextBackground(background);
}

std::string UpperCaseAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

void WriteCentred(std::string_view s, int row) {
  // WindowRight() is 1-based, so it is already R + 1.
  rt::GotoXY((rt::WindowRight() - int(s.size())) / 2, row);
  rt::Write(s);
}

// The test comes before the conversion to size_t, where a negative count would turn into a huge
// length.
void WriteRepeated(char ch, int count) {
  if (count > 0) rt::Write(std::string(size_t(count), ch));
}

void WriteAt(int x, int y, std::string_view s) {
  int oldX = rt::WhereX(), oldY = rt::WhereY();
  rt::GotoXY(x, y);
  rt::Write(s);
  rt::GotoXY(oldX, oldY);
}

char ReadCharAt(int x, int y) {
  int oldX = rt::WhereX(), oldY = rt::WhereY();
  // The BIOS reads the cell under the cursor, so the cursor has to be moved there first.
  rt::GotoXY(x, y);
  // Interrupt 10h function 08h, display page 0: character in the low byte.
  char ch = char(platform::Int10_08_ReadCharAttr(0) & 0xFF);
  rt::GotoXY(oldX, oldY);
  return ch;
}

}  // namespace screen
