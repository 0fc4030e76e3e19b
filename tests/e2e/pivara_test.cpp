// PIVARA in a pseudo-terminal, seen through a terminal emulator: the main
// screen cell by cell, the command line, the files it makes, the report of
// a damaged file, the help screens, the contest notice and a whole session.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/pc_colours.h"
#include "tests/e2e/pivara_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// What the screen should show: a character and PC colours for each cell.
struct Expected {
  // A cell that no Put touches is expected to be a blank on colour 1, so stray output anywhere on
  // the screen counts as a difference.
  struct Cell {
    char32_t ch = U' ';
    uint8_t fg = 15, bg = 1;
  };
  Cell cells[25][80];

  // x and y count from 1 as on the screen, while the array counts from 0 with the row first:
  // Put(24, 1, ...) starts at cells[0][23]. Each code point takes one column. Nothing wraps or is
  // clipped, so the text must fit in its row. A later Put replaces an earlier one, which is why
  // backgrounds are painted before the text on them.
  void Put(int x, int y, const std::string& utf8, uint8_t fg, uint8_t bg) {
    for (char32_t c : CodePoints(utf8)) cells[y - 1][x++ - 1] = {c, fg, bg};
  }
  // Differences to the terminal, as readable lines; empty when it matches.
  // A blank's foreground cannot be seen and is not compared.
  std::string Diff(const Screen& s) const {
    std::ostringstream out;
    int shown = 0;
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x) {
        const Cell& e = cells[y - 1][x - 1];
        const e2e::Cell& got = s.At(x, y);
        // Nothing expected here blinks or is reversed, so either attribute makes a cell differ
        // even when its character and colours agree.
        bool same = got.ch == e.ch && got.bg == PcColour(e.bg) && !got.blink && !got.reverse &&
                    (e.ch == U' ' || got.fg == PcColour(e.fg));
        // Only the first 12 differences are written out, which keeps a failure readable. The text
        // is still empty exactly when all 2000 cells match, and the cell-by-cell test waits for
        // that.
        if (!same && shown++ < 12)
          out << "(" << x << "," << y << ") want U+" << std::hex << unsigned(e.ch) << std::dec << " " << int(e.fg)
              << " on " << int(e.bg) << ", got U+" << std::hex << unsigned(got.ch) << std::dec << " "
              << Describe(got.fg) << " on " << Describe(got.bg) << "\n";
      }
    return out.str();
  }
};

class Pivara : public PivaraSession {
 protected:
  // Three records: the first an article event with two text lines.
  void ThreeEvents() {
    // Article 4 with 12.0 and direction 2 is what kColaUpBy12 shows on the screen. The second
    // record is the inactive one, so the tests expect NICHT AKTIV at 2/3 and AKTIV at 1/3 and 3/3.
    std::string file = WithArticleEffect(RecordBytes({"Hitzewelle!", "Alle wollen Cola."}), 4, kTwelve, 2);
    file += RecordBytes({"Zweites Ereignis"}, false);
    file += RecordBytes({"Drittes Ereignis"});
    Write("EVENTS.DAT", file);
  }
  // Both rows must match in the same screen, so a half-drawn one does not pass. The position may
  // be just the start of the row's text, but "2/3 (AKTIV)" does not match "2/3 (NICHT AKTIV)"
  // because the bracket comes directly before the word.
  bool MainScreenShows(const std::string& position) {
    return term->WaitFor([&](const Screen& s) {
      return s.Row(15).find(position) != std::string::npos && s.Row(25).find("Löschen") != std::string::npos;
    });
  }
};

TEST_F(Pivara, MainScreenCellByCell) {
  ThreeEvents();
  // The name is given in lower case although the file is EVENTS.DAT; the position row must show it
  // in capitals.
  ASSERT_TRUE(Launch({"events.dat"}));

  Expected e;
  // The bar is made of full blocks, not blanks, so the character is compared too. The title then
  // replaces columns 24 to 55.
  e.Put(1, 1, Repeat("█", 80), 7, 7);
  e.Put(24, 1, "Pivara fuer QUARX ■ Version 1.41", 4, 7);
  // The record box: frame in columns 3..78, rows 4..16, grey inside.
  e.Put(3, 4, "╔" + Repeat("═", 74) + "╗", 14, 7);
  for (int y = 5; y <= 15; ++y) e.Put(3, y, "║" + std::string(74, ' ') + "║", 14, 7);
  e.Put(3, 16, "╚" + Repeat("═", 74) + "╝", 14, 7);
  e.Put(5, 4, " Eintrag: ", 14, 7);
  // The text lines over their shaded background.
  for (int y = 6; y <= 13; ++y) e.Put(6, y, Repeat("░", 70), 11, 4);
  // The text covers only its own columns, here 6 to 16. The ░ pads painted before must still show
  // from column 17 to 75.
  e.Put(6, 6, "Hitzewelle!", 15, 4);
  e.Put(6, 7, "Alle wollen Cola.", 15, 4);
  e.Put(6, 15, "Datensatz :", 15, 7);
  e.Put(18, 15, std::string(50, ' '), 15, 7);
  e.Put(18, 15, "1/3 (AKTIV) (EVENTS.DAT)", 15, 7);
  // The effect rows: labels, then the value areas.
  for (const Placed& label : kEffectLabels) e.Put(label.x, label.y, label.text, 15, 1);
  for (const Placed& value : kColaUpBy12) e.Put(value.x, value.y, value.text, 14, 1);
  // The key bar: names red, meanings black, on grey.
  e.Put(1, 25, Repeat("█", 80), 7, 7);
  int x = 3;
  bool name = true;
  // Names and their meanings alternate, and the flag flips after each piece to switch between
  // colours 4 and 0.
  for (const char* piece : {"F1 ", "Hilfe  ", "ALT-X ", "Ende  ", "ALT-D ", "Direkt  ", "ALT-E ", "Editieren  ",
                            "EINFG ", "Neu  ", "ENTF ", "Löschen"}) {
    e.Put(x, 25, piece, name ? 4 : 0, 7);
    // Columns are counted in code points, not bytes: "Löschen" is 7 columns but 8 bytes in UTF-8.
    x += int(Chars(piece));
    name = !name;
  }
  // This checks the expected picture itself: the pieces add up to 76 columns, and 3 + 76 = 79 is
  // the first column after the bar.
  ASSERT_EQ(x, 79) << "the key bar ends in column 78";

  // The screen is drawn in steps, so the comparison is repeated until nothing differs. If time
  // runs out, the differences left are reported below.
  bool matches = term->WaitFor([&](const Screen& s) { return e.Diff(s).empty(); });
  const Screen& s = term->Snapshot();
  EXPECT_TRUE(matches) << e.Diff(s) << s.Dump();
  EXPECT_FALSE(s.cursorVisible);
}

TEST_F(Pivara, SyntaxHelpStaysOnTheTerminal) {
  ASSERT_TRUE(Launch({"/?"}));
  EXPECT_EQ(ExitCode(), 0);
  const Screen& s = term->Snapshot();
  EXPECT_TRUE(s.Contains(" Talvix QUARX EREIGNIS-EDITOR ■ Hilfsprogramm für Talvix QUARX 1.11")) << s.Dump();
  EXPECT_TRUE(s.Contains("SYNTAX    : PIVARA.EXE [EREIGNISSDATEI] [/?]")) << s.Dump();
  EXPECT_TRUE(s.Contains("            Existiert PIVARA.NEU nicht, wird sie angelegt.")) << s.Dump();
  EXPECT_FALSE(fs::exists(dir / "PIVARA.DAT"));
}

TEST_F(Pivara, TheRebuildFileNameIsRefusedOnlyBare) {
  ASSERT_TRUE(Launch({"pivara.tmp"}));
  EXPECT_EQ(ExitCode(), 100);
  EXPECT_TRUE(term->Snapshot().Contains("Als Dateinamen _NICHT_ PIVARA.TMP nehmen (wird intern benutzt)!"))
      << term->Snapshot().Dump();
  // Both spellings are checked because the host's file system can tell them apart.
  EXPECT_FALSE(fs::exists(dir / "pivara.tmp"));
  EXPECT_FALSE(fs::exists(dir / "PIVARA.TMP"));

  // With a DOS path in front the same name is accepted, and the file appears as PIVARA.TMP in the
  // scratch directory.
  ASSERT_TRUE(Launch({".\\PIVARA.TMP"}));
  ASSERT_TRUE(MainScreenShows("1/1 (NICHT AKTIV) (.\\PIVARA.TMP)")) << term->Snapshot().Dump();
  Quit();
  EXPECT_EQ(Read("PIVARA.TMP").size(), 1085u);
}

TEST_F(Pivara, ANewFileIsCreatedWithOneBlankRecord) {
  ASSERT_TRUE(Launch({"neu.dat"}));
  ASSERT_TRUE(MainScreenShows("1/1 (NICHT AKTIV) (NEU.DAT)")) << term->Snapshot().Dump();
  // The program is still running here, so the blank record must be in the file before any key is
  // pressed.
  EXPECT_EQ(Read("NEU.DAT"), std::string(1085, '\0'));
  EXPECT_EQ(term->Snapshot().Text(6, 6, 70), Repeat("░", 70));
}

TEST_F(Pivara, AnEmptyFileEndsWithTheReport) {
  // A file that exists but holds no bytes is not treated like a missing one: it gets no blank
  // record and must still be empty at the end.
  Write("LEER.DAT", "");
  ASSERT_TRUE(Launch({"leer.dat"}));
  ASSERT_TRUE(term->WaitForText("[ Lesefehler ]")) << term->Snapshot().Dump();
  const Screen& s = term->Snapshot();
  EXPECT_TRUE(s.Contains("Dateifehler #100")) << s.Dump();
  EXPECT_TRUE(s.Contains("PIVARA Ver. 1.41 / Rev. beta4 (01.09.1996 - 15:52:31.44)")) << s.Dump();
  EXPECT_TRUE(s.Contains("Diese Fehlermeldung bitte an:")) << s.Dump();
  EXPECT_TRUE(term->Running()) << "the report waits for a key";
  term->SendKey("Enter");
  EXPECT_EQ(ExitCode(), 100);
  EXPECT_TRUE(term->Snapshot().Contains("[ Lesefehler ]")) << "the report stays on the terminal";
  EXPECT_FALSE(term->Snapshot().Contains("Runtime error"));
  EXPECT_EQ(Read("LEER.DAT"), "");
}

TEST_F(Pivara, HelpAndInformationComeAndGo) {
  ThreeEvents();
  ASSERT_TRUE(Launch({"events.dat"}));
  ASSERT_TRUE(MainScreenShows("1/3 (AKTIV)")) << term->Snapshot().Dump();
  // This is a copy, to be compared with the screens that come after each help page is closed.
  Screen before = term->Snapshot();

  struct Case {
    const char* key;
    const char* shows;
  } cases[] = {{"F1", "[ALT-I] Datei IMPORTIEREN"}, {"F2", "Bei der Erstellung der Ereignisse haben geholfen:"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    term->SendKey(c.key);
    ASSERT_TRUE(term->WaitForText(c.shows)) << term->Snapshot().Dump();
    term->Send("x");
    ASSERT_TRUE(term->WaitFor([&](const Screen& s) {
      for (int y = 1; y <= 25; ++y)
        if (s.Row(y) != before.Row(y)) return false;
      return true;
    })) << term->Snapshot().Dump();
    const Screen& after = term->Snapshot();
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x) {
        ASSERT_EQ(after.At(x, y).bg, before.At(x, y).bg) << x << "," << y;
        // The rows already have the same text, so only the colours are left to compare. As in
        // Diff, the foreground of a blank is left out.
        if (after.At(x, y).ch != U' ') { ASSERT_EQ(after.At(x, y).fg, before.At(x, y).fg) << x << "," << y; }
      }
  }
}

TEST_F(Pivara, StepMarkQuitAndFindTheMarkNextTime) {
  ThreeEvents();
  ASSERT_TRUE(Launch({"events.dat"}));
  ASSERT_TRUE(MainScreenShows("1/3 (AKTIV)")) << term->Snapshot().Dump();
  // Stepping back from the first record wraps round to the last.
  term->SendKey("PgUp");
  ASSERT_TRUE(MainScreenShows("3/3 (AKTIV)")) << term->Snapshot().Dump();
  term->SendKey("Left");
  ASSERT_TRUE(MainScreenShows("2/3 (NICHT AKTIV)")) << term->Snapshot().Dump();
  term->SendKey("Alt-M");
  ASSERT_TRUE(term->WaitFor([](const Screen& s) { return s.Text(16, 4, 10) == "{MARKIERT}"; }))
      << term->Snapshot().Dump();
  // Esc asks before ending, unlike the ALT-X that Quit sends; Enter takes the default, J.
  term->SendKey("Esc");
  ASSERT_TRUE(term->WaitForText("Programm wirklich beenden (J/n) ? ")) << term->Snapshot().Dump();
  EXPECT_TRUE(term->Snapshot().cursorVisible) << "the question shows the cursor";
  term->SendKey("Enter");
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_TRUE(term->Snapshot().Contains("Jetzt musst Du aber auch QUARX zocken :-)")) << term->Snapshot().Dump();
  // The mark is byte 779 of a record, so that of the second record is at 1085 + 779 = 1864.
  EXPECT_EQ(Read("EVENTS.DAT")[1085 + 779], 1);

  ASSERT_TRUE(Launch({"events.dat"}));
  ASSERT_TRUE(MainScreenShows("1/3 (AKTIV)")) << term->Snapshot().Dump();
  // The program starts on record 1 again, which is unmarked. Landing on 2/3 with the mark showing
  // proves that it was read back from the file.
  EXPECT_NE(term->Snapshot().Text(16, 4, 10), "{MARKIERT}");
  term->Send("+");
  ASSERT_TRUE(MainScreenShows("2/3 (NICHT AKTIV)")) << term->Snapshot().Dump();
  EXPECT_TRUE(term->WaitFor([](const Screen& s) { return s.Text(16, 4, 10) == "{MARKIERT}"; }))
      << term->Snapshot().Dump();
}

// The contest notice follows the system date, faked for the program alone.
std::string FindOnPath(const std::string& program) {
  // An unset PATH is taken as empty, so nothing is found.
  const char* path = getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string d; std::getline(dirs, d, ':');) {
    fs::path candidate = fs::path(d) / program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  // An empty result means not found, and the caller then skips its test.
  return {};
}

TEST_F(Pivara, ContestNoticeUntilTheLastDayOfAugust1996) {
  std::string faketime = FindOnPath("faketime");
  if (faketime.empty()) GTEST_SKIP() << "faketime is not installed (scripts/setup installs it)";
  ThreeEvents();
  struct Case {
    const char* date;
    bool shown;
  } cases[] = {{"@1996-08-31 23:00:00", true}, {"@1996-09-01 00:30:00", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    Options options;
    // Only the date is to be faked; the monotonic clock stays real, so waits measured with it keep
    // their length.
    options.env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1";
    // Under AddressSanitizer the preloaded faketime library comes first.
    const char* asan = getenv("ASAN_OPTIONS");
    // Options already set are kept, with a colon between: "a=1" becomes
    // "a=1:verify_asan_link_order=0", and an unset or empty variable gives the new option alone.
    options.env["ASAN_OPTIONS"] =
        std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
    // The program started is faketime, which runs PIVARA as its own child, so the test's own clock
    // and time limits are untouched.
    ASSERT_TRUE(Launch({"-f", c.date, PIVARA_BINARY, "events.dat"}, options, faketime));
    // Without the notice no key is sent: the main screen has to come up by itself.
    if (c.shown) {
      ASSERT_TRUE(term->WaitForText(" WETTBEWERB ")) << term->Snapshot().Dump();
      EXPECT_TRUE(term->Snapshot().Contains("31. August 1996")) << term->Snapshot().Dump();
      term->Send(" ");
    }
    // The main screen, whole: the notice is gone or never came.
    ASSERT_TRUE(MainScreenShows("1/3 (AKTIV)")) << term->Snapshot().Dump();
    EXPECT_FALSE(term->Snapshot().Contains("WETTBEWERB")) << term->Snapshot().Dump();
    // Once the main loop waits, ALT-X ends the program: the notice is gone.
    Quit();
  }
}

}  // namespace
}  // namespace e2e
