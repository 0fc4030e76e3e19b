#include "editor/main_screen.h"

#include <string>

#include "platform/bios/video_services.h"
#include "platform/hardware/video.h"
#include "runtime/console.h"
#include "runtime/text.h"
#include "screen/screen.h"

namespace editor {

using namespace rt::literals;

namespace {
constexpr std::string_view kTitle = "Pivara fuer QUARX ■ Version 1.41"_cp437;

// Key names (red) and their meanings (black), alternating.
constexpr std::string_view kKeyBar[] = {
    "F1 ",    "Hilfe  ",     "ALT-X ", "Ende  ", "ALT-D ", "Direkt  ",
    "ALT-E ", "Editieren  ", "EINFG ", "Neu  ",  "ENTF ",  "Löschen"_cp437,
};

struct Label {
  int x, y;
  std::string_view text;
};
constexpr Label kEffectLabels[] = {
    // clang-format off
    {6, 18, "Artikel :"},  {50, 18, "Stück   :"_cp437},
    {6, 19, "Konto   :"},  {50, 19, "DM      :"},
    {6, 20, "Werbung :"},  {50, 20, "Zusatz  :"},
};
// clang-format on

// Writes the text from the cursor on as the widened window would: the
// screen's last column takes a character without the cursor moving on, and
// nothing lies beyond it.
void WriteUpToLastColumn(std::string_view text) {
  for (char ch : text) {
    // WhereX counts from the window's left edge, so the sum is the screen column: in a window
    // starting at 1, column 79 is written normally and column 80 goes to the BIOS call, which
    // leaves the cursor where it is.
    if (rt::WindowLeft() + rt::WhereX() - 1 < platform::ScreenCols) {
      rt::Write(ch);
      continue;
    }
    platform::Int10_09_WriteCharAttr(0, uint8_t(ch), rt::TextAttr, 1);  // video BIOS: write at the cursor
    return;
  }
}
}  // namespace

void WriteBar(int x, int y, std::string_view text, char fill, uint8_t textColour, uint8_t background,
              uint8_t fillColour, bool noScroll, bool centre) {
  rt::GotoXY(x, y);
  screen::SetColours(fillColour, background);
  if (noScroll) WriteUpToLastColumn(std::string(std::size_t(81 - x), fill));
  else screen::WriteRepeated(fill, 81 - x);
  rt::GotoXY(x, y);
  screen::SetColours(textColour, background);
  if (!noScroll) {
    if (centre) screen::WriteCentred(text, y);
    else rt::Write(text);
    return;
  }
  if (centre) rt::GotoXY((81 - int(text.size())) / 2, y);
  WriteUpToLastColumn(text);
}

void DrawMainScreen() {
  screen::HideCursor();
  screen::SetColours(15, 1);
  rt::ClrScr();

  screen::DrawBox(2, 4, 79, 16, 14, 7, "Eintrag:");

  WriteBar(1, 25, "", FullBlock, 4, 7, 7, true, false);
  // The pieces come to 76 cells, so from column 3 they end at column 78, short of the corner cell,
  // and ordinary writes are enough.
  rt::GotoXY(3, 25);
  bool keyName = true;
  for (std::string_view piece : kKeyBar) {
    screen::SetColours(keyName ? 4 : 0, 7);
    rt::Write(piece);
    keyName = !keyName;
  }

  // Row 1 can take the ordinary path: filling its last cell only moves the cursor to row 2.
  WriteBar(1, 1, kTitle, FullBlock, 4, 7, 7, false, true);

  screen::SetColours(15, 7);
  rt::GotoXY(6, 15);
  rt::Write("Datensatz :");
  screen::SetColours(15, 1);
  for (const Label& label : kEffectLabels) {
    rt::GotoXY(label.x, label.y);
    rt::Write(label.text);
  }
}

}  // namespace editor
