#include "platform/host/terminal_display.h"

#include <langinfo.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <string>

#include "platform/codepage.h"
#include "platform/hardware/video.h"
#include "platform/host/colourless_look.h"
#include "platform/host/terminal_caps.h"
#include "platform/host/terminal_modes.h"
#include "platform/host/terminal_size.h"
#include "platform/host/write_all.h"

namespace platform::host {

namespace {

bool isOpen = false;
bool suspended = false;
int outFd = -1;
int modesFd = -1;  // the terminal whose modes we set, -1 for none
bool fixedSize = false;
int termRows = 0, termCols = 0;
ColourDepth depth = ColourDepth::None;
std::string glyph[256];  // each CP437 code as the terminal's bytes

// What the terminal shows, as far as we wrote it.
uint8_t shown[TextMemorySize];
bool redrawAll = true;
bool showingTooSmall = false;
uint32_t shownGeneration = 0;
int shownCursor = -1;        // 0 hidden, 1 normal, 2 block; -1 not known
int atRow = -1, atCol = -1;  // the terminal's cursor, -1 when not known
int termAttr = -1;           // the attribute the terminal writes with, or one of these:
constexpr int AttrUnknown = -1, AttrReset = -2;

std::string out;  // collected, then written in one go

void Flush() {
  WriteAll(outFd, out);  // a terminal that has gone: nothing to be done about it
  out.clear();
}

std::string GlyphBytes(char32_t u, bool utf8) {
  std::string s;
  if (utf8) {
    AppendUtf8(s, u);
    return s;
  }
  char buf[MB_LEN_MAX];
  std::mbstate_t state{};
  std::size_t n = std::wcrtomb(buf, wchar_t(u), &state);
  return n == std::size_t(-1) ? std::string("?") : std::string(buf, n);
}

void MakeGlyphs() {
  bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  for (int c = 0; c < 256; ++c) glyph[c] = GlyphBytes(UnicodeFromCp437(uint8_t(c)), utf8);
}

ColourDepth ChooseDepth() {
  if (std::getenv("NO_COLOR")) return ColourDepth::None;  // the user asked for no colour
  int n = TerminalColours();
  if (TerminalDirectColour()) return ColourDepth::Direct;
  if (n >= 16) return ColourDepth::Sixteen;
  if (n >= 8) return ColourDepth::Eight;
  return ColourDepth::None;
}

// How a PC attribute is made on this terminal.
struct Look {
  int fg = 0, bg = 0;  // terminal colour numbers
  bool blink = false, bold = false, reverse = false, underline = false;
};

Look LookOf(uint8_t attr) {
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  Look l;
  l.blink = (attr & 0x80) != 0;
  switch (depth) {
    case ColourDepth::None: {
      ColourlessLook c = ColourlessLookOf(attr);
      l.bold = c.bold;
      l.reverse = c.reverse;
      l.underline = c.underline;
      break;
    }
    case ColourDepth::Eight:
      l.bold = (fg & 8) != 0;
      l.fg = AnsiColour(fg & 7);
      l.bg = AnsiColour(bg);
      break;
    case ColourDepth::Sixteen:
      l.fg = AnsiColour(fg);
      l.bg = AnsiColour(bg);
      break;
    case ColourDepth::Direct:
      l.fg = int(VgaRgb(fg));
      l.bg = int(VgaRgb(bg));
      break;
  }
  return l;
}

// Only what differs from the terminal's present attribute; blink, bold,
// reverse and underline can only be switched off by a reset of everything.
void SetAttr(uint8_t attr) {
  if (termAttr == attr) return;
  Look want = LookOf(attr);
  Look have;
  bool reset = termAttr == AttrUnknown;
  bool plain = termAttr < 0;  // nothing set: every part is to be written
  if (!plain) {
    have = LookOf(uint8_t(termAttr));
    reset = (have.blink && !want.blink) || (have.bold && !want.bold) || (have.reverse && !want.reverse) ||
            (have.underline && !want.underline);
    plain = reset;
  }
  if (reset) AppendCap(out, Cap::ResetAttributes);
  if (want.blink && (plain || !have.blink)) AppendCap(out, Cap::Blink);
  if (want.bold && (plain || !have.bold)) AppendCap(out, Cap::Bold);
  if (want.reverse && (plain || !have.reverse)) AppendCap(out, Cap::Reverse);
  if (want.underline && (plain || !have.underline)) AppendCap(out, Cap::Underline);
  if (depth != ColourDepth::None) {
    if (plain || want.fg != have.fg) AppendForeground(out, want.fg);
    if (plain || want.bg != have.bg) AppendBackground(out, want.bg);
  }
  termAttr = attr;
}

void MoveTo(int row, int col) {
  if (row == atRow && col == atCol) return;
  AppendMove(out, row, col);
  atRow = row;
  atCol = col;
}

void DrawCell(int row, int col, uint8_t ch, uint8_t attr) {
  // Where the last cell would scroll the terminal, it stays unwritten.
  if (row == termRows - 1 && col == termCols - 1 && LastColumnWraps()) return;
  MoveTo(row, col);
  SetAttr(attr);
  out += glyph[ch];
  if (++atCol >= termCols) atRow = atCol = -1;  // where the cursor is now depends on the terminal
}

void ClearTerminal() {
  AppendCap(out, Cap::ResetAttributes);
  AppendCap(out, Cap::Clear);
  termAttr = AttrReset;
  atRow = atCol = 0;  // clearing homes the cursor
}

void SetCursor(int visibility) {
  if (visibility == shownCursor) return;
  shownCursor = visibility;
  if (visibility == 0) AppendCap(out, Cap::HideCursor);
  else if (visibility == 2 && HasCap(Cap::BlockCursor)) AppendCap(out, Cap::BlockCursor);
  else AppendCap(out, Cap::ShowCursor);
}

bool BigEnough() { return termRows >= ScreenRows && termCols >= ScreenCols; }

void ShowTooSmall() {
  ClearTerminal();
  SetCursor(0);
  // Short lines, so that a small window shows them whole.
  const char* lines[] = {"Das Terminal ist zu klein: bitte auf", "mindestens 80 x 25 Zeichen vergrößern.",
                         "Strg-C beendet das Programm.",         "The terminal is too small: please make",
                         "it at least 80 x 25 characters.",      "Ctrl-C ends the program."};
  for (int row = 0; row < int(std::size(lines)) && row < termRows; ++row) {
    MoveTo(row, 0);
    std::string cp437 = Utf8ToCp437(lines[row]);
    for (std::size_t i = 0; i < cp437.size() && int(i) < termCols; ++i) out += glyph[uint8_t(cp437[i])];
    atRow = atCol = -1;
  }
}

// Once, at the start: an xterm (and the many terminals that take its
// controls) may set its window to the screen's size; one that does not
// ignores the request, and the notice stays until the user does it.
void AskForScreenSize(const char* term) {
  if (term && std::strncmp(term, "xterm", 5) == 0)
    out += "\x1b[8;" + std::to_string(ScreenRows) + ";" + std::to_string(ScreenCols) + "t";
}

void ReadSize() {
  TerminalSize size;
  if (!fixedSize && ReadTerminalSize(outFd, size)) {
    termRows = size.rows;
    termCols = size.cols;
  }
}

void TakeTerminal() {
  if (modesFd >= 0) EnterRawMode(modesFd);
  AppendCap(out, Cap::EnterScreen);
  RedrawDisplay();
}

void GiveTerminalBack() {
  // The modes first: a key typed once the screen has changed belongs to
  // whoever has the terminal next.
  if (modesFd >= 0) LeaveRawMode();
  AppendCap(out, Cap::ResetAttributes);
  AppendCap(out, Cap::ShowCursor);
  AppendCap(out, Cap::LeaveScreen);
  Flush();
}

}  // namespace

bool OpenDisplay(int outputFd, int inputFd, const char* termType, int rows, int cols) {
  if (!LoadTerminalCaps(termType, outputFd)) return false;
  outFd = outputFd;
  // Keys from a pipe: the terminal keeps its modes, so that Ctrl-C still
  // ends a program that will never see a key.
  modesFd = isatty(inputFd) ? inputFd : -1;
  fixedSize = rows > 0 && cols > 0;
  termRows = fixedSize ? rows : ScreenRows;
  termCols = fixedSize ? cols : ScreenCols;
  ReadSize();
  depth = ChooseDepth();
  MakeGlyphs();
  isOpen = true;
  suspended = false;
  if (!fixedSize && !BigEnough()) AskForScreenSize(termType ? termType : std::getenv("TERM"));
  TakeTerminal();
  Flush();
  return true;
}

bool DisplayOpen() { return isOpen; }
ColourDepth DisplayColours() { return depth; }

std::string DisplayResetText() {
  std::string text;
  if (!isOpen) return text;
  AppendCap(text, Cap::ResetAttributes);
  AppendCap(text, Cap::ShowCursor);
  AppendCap(text, Cap::LeaveScreen);
  return text;
}

void RedrawDisplay() {
  redrawAll = true;
  shownCursor = -1;
}

void PresentDisplay() {
  if (!isOpen || suspended) return;
  if (!redrawAll && VideoGeneration() == shownGeneration) return;
  shownGeneration = VideoGeneration();
  if (!BigEnough()) {
    if (!showingTooSmall || redrawAll) ShowTooSmall();
    showingTooSmall = true;
    redrawAll = false;
    Flush();
    return;
  }
  if (showingTooSmall) {
    showingTooSmall = false;
    RedrawDisplay();
  }
  bool all = redrawAll;
  redrawAll = false;
  if (all) ClearTerminal();
  constexpr std::size_t RowBytes = ScreenCols * 2;
  for (int row = 0; row < ScreenRows; ++row) {
    if (!all && std::memcmp(shown + row * RowBytes, TextMemory + row * RowBytes, RowBytes) == 0) continue;
    for (int col = 0; col < ScreenCols; ++col) {
      int i = (row * ScreenCols + col) * 2;
      if (!all && shown[i] == TextMemory[i] && shown[i + 1] == TextMemory[i + 1]) continue;
      shown[i] = TextMemory[i];
      shown[i + 1] = TextMemory[i + 1];
      DrawCell(row, col, shown[i], shown[i + 1]);
    }
  }
  int row = CursorRow(), col = CursorCol();
  bool visible = !CursorHidden() && row < ScreenRows && col < ScreenCols;
  // A tall cursor (start line 0..3) is the block one.
  SetCursor(!visible ? 0 : ((CursorShape() >> 8) & 0x1F) < 4 ? 2 : 1);
  if (visible) MoveTo(row, col);
  Flush();
}

void ResizeDisplay() {
  if (!isOpen) return;
  ReadSize();
  RedrawDisplay();
  PresentDisplay();
}

void SuspendDisplay() {
  if (!isOpen || suspended) return;
  GiveTerminalBack();
  suspended = true;
}

void ResumeDisplay() {
  if (!isOpen || !suspended) return;
  suspended = false;
  ReadSize();  // the child may have seen the terminal resized
  TakeTerminal();
  PresentDisplay();
}

void ReenterDisplay() {
  if (!isOpen || suspended) return;
  ReadSize();
  TakeTerminal();
  PresentDisplay();
}

bool DisplayTooSmall() { return isOpen && !suspended && !BigEnough(); }

void DisplayBell() {
  if (!isOpen || suspended) return;
  if (HasCap(Cap::Bell)) AppendCap(out, Cap::Bell);
  else out += '\a';
  Flush();
}

void CloseDisplay() {
  if (!isOpen) return;
  if (!suspended) GiveTerminalBack();
  isOpen = false;
  suspended = false;
}

}  // namespace platform::host
