/*
 * Draws the pop-up screens from constant tables of text and decides by date whether the contest
 * still runs. Each Show function saves the screen, opens its window, writes its table and ends in
 * WaitAndRestore, which takes back the saved screen. Rows in the tables are absolute screen rows,
 * so moving a window means changing its table too.
 */
#include "editor/help_screens.h"

#include <string>
#include <string_view>

#include "editor/key_wait.h"
#include "platform/dos/dos_date_time.h"
#include "runtime/console.h"
#include "runtime/text.h"
#include "screen/screen.h"

namespace editor {

using namespace rt::literals;

namespace {
struct KeyHelpLine {
  // ShowHelp writes the text right behind the label, so a label of another length would push its
  // text out of the column.
  std::string_view label;  // 8 characters
  std::string_view text;
};

// The arrow is a single byte, char 30 or 31, which keeps the label at 5 + 1 + 2 = 8 characters.
// Both strings must stay above kKeyHelp and live as long as it does, because the table holds only
// views of them.
const std::string kPageUpLabel = std::string("[BILD") + char(30) + "] ";
const std::string kPageDownLabel = std::string("[BILD") + char(31) + "] ";

// One row per entry from kFirstKeyRow on: these 14 fill rows 7 to 20, and the window's bottom edge
// is row 22.
const KeyHelpLine kKeyHelp[] = {
    {"[+]     ", "Datensatz VOR"},
    {"[-]     ", "Datensatz ZURÜCK"_cp437},
    {kPageUpLabel, "5 Datensätze VOR"_cp437},
    {kPageDownLabel, "5 Datensätze ZURÜCK"_cp437},
    {"[POS1]  ", "Zum ERSTEN Datensatz"},
    {"[ENDE]  ", "Zum LETZTEN Datensatz"},
    {"[EINFG] ", "Datensatz EINFÜGEN"_cp437},
    {"[ENTF]  ", "Datensatz LÖSCHEN"_cp437},
    {"[ALT-D] ", "Datensatz DIREKTWAHL"},
    {"[ALT-E] ", "Datensatz EDITIEREN"},
    {"[ALT-F] ", "FLAGS editieren"},
    {"[ALT-S] ", "Nach Text SUCHEN"},
    {"[ALT-M] ", "Datensatz MARKIEREN"},
    {"[ALT-I] ", "Datei IMPORTIEREN"},
};
constexpr int kFirstKeyRow = 7;

struct PlacedLine {
  int row;
  std::string_view text;
};

// Written from column 42 in a window whose right edge is column 75, so a line has room for 33
// characters at most.
const PlacedLine kHelpNotes[] = {
    {5, "Sonstiges:"},
    {7, "Anstatt [+] bzw. [-] können auch"_cp437},
    {8, "die   [CURSORTASTEN]   verwendet"},
    {9, "werden."},
    {11, "Die Taste [ESC]  hat die gleiche"},
    {12, "Bedeutung wie [ALT-X]."},
    {14, "Bei der Suchfunktion  wird immer"},
    {15, "ab  dem  aktuellen Datensatz ge-"},
    {16, "sucht."},
    {18, "Die  [LEERTASTE] kann  auch  für"_cp437},
    {19, "[ALT-D] benutzt werden."},
    {21, "[F2] enthaelt noch Info's..."},
};

const PlacedLine kProgramInfo[] = {
    {7, "Bei der Erstellung der Ereignisse haben geholfen:"},
    {9, "Thomas Brenner    (Talvix BBS, 2:2448/1701)"},
    {10, "Sabine Ollendorf  (Pommesbude, 2:2448/1702)"},
    {11, "Jörg Willmann     (Nordlicht-Box, 2:240/5512)"_cp437},
    {12, "und die Leser der Area QUARX.GER im FidoNet"},
    {13, "                                        ...DANKE!"},
};

const PlacedLine kContestNotice[] = {
    // clang-format off
    {7, "Großer QUARX-Ereignis-Wettbewerb!"_cp437},
    {8, "Denk Dir mit PIVARA neue Ereignisse für QUARX aus"_cp437},
    {9, "und schicke Deine Ereignisdatei bis zum"},
    {10, "31. August 1996 an die Talvix BBS (2:2448/1701)."},
    {11, "Die witzigsten und besten Ereignisse kommen"},
    {12, "in die nächste Version von QUARX."_cp437},
    {14, "Unter allen Einsendern verlosen wir"},
    {15, "drei registrierte Vollversionen von QUARX"},
    {16, "und ein Jahr freien Zugang zur Talvix BBS."},
    {18, "Viel Spaß beim Ausdenken!"_cp437},
};
// clang-format on

void WriteAt(int x, int y, std::string_view text) {
  rt::GotoXY(x, y);
  rt::Write(text);
}

// A plain window of white text on blue, the screen saved beneath it.
void OpenInformationWindow(int x1, int y1, int x2, int y2, std::string_view title) {
  screen::SaveScreen();
  screen::OpenWindow(x1, y1, x2, y2, 14, 1, title);
  screen::SetColours(15, 1);
}

// The end of every one of these screens: one key code, then the screen as
// it was.
void WaitAndRestore() {
  WaitKey();
  // Pairs with the one SaveScreen each caller makes before opening its window.
  screen::RestoreScreen();
}
}  // namespace

void ShowHelp() {
  screen::SaveScreen();
  screen::OpenDividedWindow(5, 3, 75, 22, 14, 1, "Hilfe");
  screen::SetColours(15, 1);
  WriteAt(7, 5, "Datensatz-Steuerung:");
  int row = kFirstKeyRow;
  for (const KeyHelpLine& line : kKeyHelp) {
    // Set anew for each line, since the text of the line before left the colour at 14.
    screen::SetColours(15, 1);
    WriteAt(7, row++, line.label);
    screen::SetColours(14, 1);
    rt::Write(line.text);
  }
  screen::SetColours(15, 1);
  for (const PlacedLine& line : kHelpNotes) WriteAt(42, line.row, line.text);
  WaitAndRestore();
}

void ShowProgramInfo() {
  OpenInformationWindow(14, 5, 66, 15, "Programm-Info");
  for (const PlacedLine& line : kProgramInfo) WriteAt(16, line.row, line.text);
  WaitAndRestore();
}

void ShowContestNotice() {
  OpenInformationWindow(9, 5, 69, 20, "WETTBEWERB");
  for (const PlacedLine& line : kContestNotice) screen::WriteCentred(line.text, line.row);
  WaitAndRestore();
}

// The first field that differs from the closing month decides, so later fields cannot mislead:
// year 1995, month 12 is true by the year alone, and year 1996, month 9 is false by the month. The
// day counts only within the closing month itself.
bool ContestRunning(const platform::DosDate& today) {
  if (today.year != 1996) return today.year < 1996;
  if (today.month != 8) return today.month < 8;
  return today.day <= 31;
}

}  // namespace editor
