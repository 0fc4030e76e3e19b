// The smoke program: a test picture of the virtual PC's text screen on the
// terminal presenter (frame, shades, umlauts, the 16 colours, blinking text,
// the CP437 glyphs), then an echo of the BIOS codes of every key read.
// F2 hides and shows the cursor, Esc ends the program.
#include <string>

#include "platform/bios/video_services.h"
#include "platform/hardware/video.h"
#include "platform/host/terminal.h"
#include "runtime/console.h"
#include "runtime/program_end.h"
#include "runtime/text.h"

using namespace rt::literals;

namespace {

constexpr int FrameTop = 1, FrameBottom = 12;
// The echo row comes below the list of recent keys: a presenter draws top
// down, so a new number on it means the rows above are new as well.
constexpr int HelpRow = 14, CursorStateRow = 16, RecentRow = 17, EchoRow = 18, EndRow = 20;
constexpr int LabelWidth = 22;  // pictures start in column 3 + LabelWidth

void SetColours(int fg, int bg) {
  rt::TextColor(uint8_t(fg));
  rt::TextBackground(uint8_t(bg));
}

void Label(int row, std::string_view text) {
  SetColours(7, 0);
  rt::GotoXY(3, row);
  rt::Write(text);
  for (int n = int(text.size()); n < LabelWidth; ++n) rt::Write(' ');
}

void DrawFrame() {
  SetColours(14, 1);
  const char edge = "═"_cp437[0], side = "║"_cp437[0];
  std::string top(78, edge), bottom(78, edge);
  top = std::string("╔"_cp437) + top + std::string("╗"_cp437);
  bottom = std::string("╚"_cp437) + bottom + std::string("╝"_cp437);
  std::string_view title = " Pivara-Testbild ";
  top.replace((80 - title.size()) / 2, title.size(), title);
  rt::GotoXY(1, FrameTop);
  rt::Write(top);
  for (int y = FrameTop + 1; y < FrameBottom; ++y) {
    rt::GotoXY(1, y);
    rt::Write(side);
    rt::GotoXY(80, y);
    rt::Write(side);
  }
  rt::GotoXY(1, FrameBottom);
  rt::Write(bottom);
}

// Codes from..to as they are, through the video BIOS: the console would
// treat 7, 8, 10 and 13 as control characters.
void WriteGlyphs(int x, int y, int from, int to) {
  for (int c = from; c <= to; ++c, ++x) {
    platform::Int10_02_SetCursorPos(0, uint8_t(y - 1), uint8_t(x - 1));
    platform::Int10_09_WriteCharAttr(0, uint8_t(c), 0x0F, 1);
  }
}

void DrawPicture() {
  SetColours(7, 0);
  rt::ClrScr();
  DrawFrame();

  Label(2, "Schatten:");
  SetColours(15, 0);
  rt::Write("░░░░▒▒▒▒▓▓▓▓████"_cp437);

  Label(3, "Umlaute:");
  SetColours(15, 0);
  rt::Write("ä ö ü Ä Ö Ü ß"_cp437);

  Label(4, "Vordergrund 0-15:");
  for (int c = 0; c < 16; ++c) {
    SetColours(c, 0);
    rt::Write("0123456789ABCDEF"[c]);
  }

  Label(5, "Hintergrund 0-7:");
  for (int c = 0; c < 8; ++c) {
    SetColours(15, c);
    rt::Write(char('0' + c));
  }

  Label(6, "Blinkend:");
  SetColours(14 + 16, 4);  // above 15: blinking
  rt::Write("Dieser Text blinkt.");

  Label(7, "Zeichen 1-31, 127:");
  WriteGlyphs(3 + LabelWidth, 7, 1, 31);
  WriteGlyphs(3 + LabelWidth + 32, 7, 127, 127);

  Label(8, "Zeichen 128-175:");
  WriteGlyphs(3 + LabelWidth, 8, 128, 175);
  Label(9, "Zeichen 176-223:");
  WriteGlyphs(3 + LabelWidth, 9, 176, 223);
  Label(10, "Zeichen 224-255:");
  WriteGlyphs(3 + LabelWidth, 10, 224, 255);

  SetColours(7, 0);
  rt::GotoXY(1, HelpRow);
  rt::Write("F2: Cursor aus/an   Esc: Ende   jede andere Taste: ihr BIOS-Code");
}

bool cursorShown = true;
long keysRead = 0;
std::string recent;  // the codes of the last keys, newest last

void ShowCursorState() {
  platform::Int10_01_SetCursorShape(cursorShown ? platform::CursorShapeNormal : platform::CursorShapeHidden);
  SetColours(7, 0);
  rt::GotoXY(1, CursorStateRow);
  rt::Write(cursorShown ? "Cursor: sichtbar" : "Cursor: verborgen");
  rt::ClrEol();
}

// "Zuletzt: 97 0,72 13" and "Taste: 0,72      Nr. 12": the last codes,
// the newest code and the running number of the key, so that a reader sees
// a new key even when its code is the last one's. The number is written
// last; the cursor stays behind it.
void ShowKey(const std::string& code) {
  if (!code.empty()) {
    recent += (recent.empty() ? "" : " ") + code;
    while (recent.size() > 70) {
      size_t space = recent.find(' ');
      recent.erase(0, space == std::string::npos ? space : space + 1);
    }
  }
  SetColours(7, 0);
  rt::GotoXY(1, RecentRow);
  rt::Write("Zuletzt: " + recent);
  rt::ClrEol();
  SetColours(15, 0);
  rt::GotoXY(1, EchoRow);
  std::string text = "Taste: " + (code.empty() ? "-" : code);
  text.resize(18, ' ');
  rt::Write(text);
  rt::Write("Nr. ");
  rt::Write(keysRead);
  rt::ClrEol();
}

void Body() {
  DrawPicture();
  ShowCursorState();
  ShowKey("");
  for (;;) {
    uint8_t ch = uint8_t(rt::ReadKey());
    std::string code = std::to_string(ch);
    uint8_t scan = 0;
    if (ch == 0) {
      scan = uint8_t(rt::ReadKey());
      code += "," + std::to_string(scan);
    }
    ++keysRead;
    if (ch == 0 && scan == 60) {  // F2
      cursorShown = !cursorShown;
      ShowCursorState();
    }
    ShowKey(code);
    if (ch == 27) break;
  }
  SetColours(7, 0);
  rt::GotoXY(1, EndRow);
  rt::WriteLn("Ende.");
}

}  // namespace

int main(int argc, char** argv) {
  platform::host::StartTerminal();
  return rt::RunProgram(argc, argv, Body);
}
