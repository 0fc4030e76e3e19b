#include "runtime/console.h"

#include <ctime>

#include "platform/bios/keyboard.h"
#include "platform/bios/video_services.h"
#include "platform/hardware/presenter.h"
#include "platform/hardware/video.h"
#include "platform/machine.h"
#include "runtime/files.h"

namespace rt {

uint8_t TextAttr = 0x07;
bool DirectVideo = true;
OutputHook ConsoleOutputHook = nullptr;

namespace {
// The window, 0-based inclusive screen coordinates.
int winLeft = 0, winTop = 0, winRight = platform::ScreenCols - 1, winBottom = platform::ScreenRows - 1;
uint8_t startAttr = 0x07;
// Second half of an extended key, valid only while scanPending is set.
uint8_t pendingScan = 0;
bool scanPending = false;

int CurCol() { return platform::CursorCol(); }
int CurRow() { return platform::CursorRow(); }
void SetCursor(int row, int col) { platform::Int10_02_SetCursorPos(0, uint8_t(row), uint8_t(col)); }

void ScrollWindow() {
  platform::Int10_06_ScrollUp(1, TextAttr, uint8_t(winTop), uint8_t(winLeft), uint8_t(winBottom), uint8_t(winRight));
}

// Keeps a cursor that was moved outside the window by someone else inside it.
void ClampCursor(int& row, int& col) {
  // A column off either side goes to the left edge, while a row goes to the nearest edge.
  if (col < winLeft || col > winRight) col = winLeft;
  if (row < winTop) row = winTop;
  if (row > winBottom) row = winBottom;
}

void PutChar(uint8_t ch) {
  if (ConsoleOutputHook && !ConsoleOutputHook(char(ch))) return;
  const platform::Presenter& p = platform::CurrentPresenter();
  if (p.PlainText) p.PlainText(ch);
  int row = CurRow(), col = CurCol();
  ClampCursor(row, col);
  switch (ch) {
    case 7:
      if (p.Bell) p.Bell();
      return;
    case 8:
      if (col > winLeft) --col;
      break;
    case 10:
      if (row == winBottom) ScrollWindow();
      else ++row;
      break;
    case 13: col = winLeft; break;
    default:
      if (DirectVideo) {
        platform::PutCell(row, col, ch, TextAttr);
      } else {
        // The video BIOS path: position, then write one character.
        SetCursor(row, col);
        platform::Int10_09_WriteCharAttr(0, ch, TextAttr, 1);
      }
      if (++col > winRight) {
        col = winLeft;
        if (row == winBottom) ScrollWindow();
        else ++row;
      }
      break;
  }
  SetCursor(row, col);
}
}  // namespace

const bool consoleReset = platform::ResetAtPowerOn("runtime/console", InitConsole);

void InitConsole() {
  winLeft = 0;
  winTop = 0;
  winRight = platform::ScreenCols - 1;
  winBottom = platform::ScreenRows - 1;
  uint8_t attr = platform::CellAttr(CurRow() < platform::ScreenRows ? CurRow() : 0,
                                    CurCol() < platform::ScreenCols ? CurCol() : 0);
  startAttr = attr & 0x7F;
  TextAttr = startAttr;
  DirectVideo = true;
  scanPending = false;
  ConsoleOutputHook = nullptr;
}

void Window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > platform::ScreenCols || y2 > platform::ScreenRows || x1 > x2 || y1 > y2) return;
  winLeft = x1 - 1;
  winTop = y1 - 1;
  winRight = x2 - 1;
  winBottom = y2 - 1;
  SetCursor(winTop, winLeft);
}

int WindowLeft() { return winLeft + 1; }
int WindowTop() { return winTop + 1; }
int WindowRight() { return winRight + 1; }
int WindowBottom() { return winBottom + 1; }

void GotoXY(int x, int y) {
  // With a window starting at column 11, x = 5 gives 10 + 5 - 1 = 14, counted from 0.
  int col = winLeft + x - 1, row = winTop + y - 1;
  if (x < 1 || y < 1 || col > winRight || row > winBottom) return;
  SetCursor(row, col);
}

int WhereX() { return CurCol() - winLeft + 1; }
int WhereY() { return CurRow() - winTop + 1; }

void TextColor(uint8_t colour) { TextAttr = uint8_t((TextAttr & 0x70) | (colour & 0x0F) | (colour > 15 ? 0x80 : 0)); }

void TextBackground(uint8_t colour) { TextAttr = uint8_t((TextAttr & 0x8F) | ((colour & 7) << 4)); }

void NormVideo() { TextAttr = startAttr; }

void ClrScr() {
  // A count of 0 makes the BIOS call blank the whole rectangle instead of scrolling it.
  platform::Int10_06_ScrollUp(0, TextAttr, uint8_t(winTop), uint8_t(winLeft), uint8_t(winBottom), uint8_t(winRight));
  SetCursor(winTop, winLeft);
}

void ClrEol() {
  platform::PresentBurst burst;
  int row = CurRow(), col = CurCol();
  ClampCursor(row, col);
  for (int c = col; c <= winRight; ++c) platform::PutCell(row, c, ' ', TextAttr);
}

void Write(std::string_view cp437) {
  platform::PresentBurst burst;
  for (char c : cp437) PutChar(uint8_t(c));
}

void Write(char ch) { PutChar(uint8_t(ch)); }

void Write(long n) { Write(std::string_view(std::to_string(n))); }

void WriteLn(std::string_view cp437) {
  platform::PresentBurst burst;
  Write(cp437);
  PutChar(13);
  PutChar(10);
}

namespace {
// No key there: the program is about to wait for a person, and nothing it
// wrote may wait in memory meanwhile. KeyPressed is where the key-wait
// loops notice that, ReadKey where a plain read starts to block.
bool KeyWaiting() {
  uint16_t ax;
  if (platform::Int16_01_KeyAvailable(ax)) return true;
  WriteAllWaiting();
  return false;
}
}  // namespace

bool KeyPressed() { return scanPending || KeyWaiting(); }

// F1 arrives as 3B00h: the first call returns 0 and keeps 3Bh, which the next call returns without
// asking the keyboard.
char ReadKey() {
  if (scanPending) {
    scanPending = false;
    return char(pendingScan);
  }
  // Called for its effect alone: with no key there, waiting file data is written before the read
  // blocks.
  KeyWaiting();
  uint16_t key = platform::Int16_00_ReadKey();
  uint8_t ch = uint8_t(key & 0xFF);
  if (ch == 0) {
    pendingScan = uint8_t(key >> 8);
    scanPending = true;
  }
  return char(ch);
}

namespace {
unsigned soundHz = 0;
}

void Sound(unsigned hz) { soundHz = hz; }
void NoSound() { soundHz = 0; }
unsigned SoundFrequency() { return soundHz; }

void Delay(unsigned ms) {
  platform::PresentNow();
  struct timespec ts {
    time_t(ms / 1000), long(ms % 1000) * 1000000L
  };
  while (nanosleep(&ts, &ts) != 0) {}
}

}  // namespace rt
