// The list of all events (ALT-L) in PIVARA through a pseudo-terminal: moves
// and Enter land on the record chosen, Esc changes nothing, typing finds
// across umlauts and round the end once, a text no record holds rings, the
// marks show, a resize draws the list again, another program's changes to
// the file show, and a file of two million records pages and ends at once.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/pc_colours.h"
#include "tests/e2e/pivara_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The list's first row.
constexpr int kFirstRow = 3;

class PivaraEventList : public PivaraSession {
 protected:
  void Start(const std::string& records, const std::string& position) {
    Write("EVENTS.DAT", records);
    ASSERT_TRUE(StartPivara({"events.dat"})) << term->Snapshot().Dump();
    ASSERT_TRUE(Shows(position)) << term->Snapshot().Dump();
  }
  void OpenList() {
    term->SendKey("Alt-L");
    ASSERT_TRUE(Shows(" Ereignisliste ")) << term->Snapshot().Dump();
  }
  // The row of the list with the bar on it: the one drawn yellow on cyan.
  static int BarRow(const Screen& s) {
    for (int y = kFirstRow; y < kFirstRow + 20; ++y)
      if (s.At(40, y).bg == PcColour(3) && s.At(40, y).fg == PcColour(14)) return y;
    return 0;
  }
  // The position "n/N" at the right end of the list's top edge.
  bool PositionShows(const std::string& position) {
    const int length = int(Chars(position));
    return term->WaitFor([&](const Screen& s) { return s.Text(77 - length, 2, length) == position; });
  }
  bool BarOn(int y) {
    return term->WaitFor([&](const Screen& s) { return BarRow(s) == y; });
  }
};

// Six events; the fourth marked, the fifth inactive.
std::string SmallFile() {
  return RecordBytes({"Nichts los heute"}) + RecordBytes({"Es gibt Pommes umsonst"}) +
         RecordBytes({"",
                      "\x8E"
                      "pfel im Angebot"}) +  // Äpfel, on line 2
         RecordBytes({"Markiertes Ereignis"}, true, true) +
         RecordBytes({"Ein inaktives Ereignis"}, false) + RecordBytes({"Leckere \x84pfel zum Schluss"});  // äpfel
}

TEST_F(PivaraEventList, MovesAndEnterLandOnTheRecordEscChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(Start(SmallFile(), "1/6 (AKTIV)"));
  term->SendKey("Up");  // the main loop's Up goes forward
  ASSERT_TRUE(Shows("2/6 (AKTIV)")) << term->Snapshot().Dump();
  ASSERT_TRUE(term->WaitForQuiet());
  const std::vector<std::string> before = term->Snapshot().Lines();

  ASSERT_NO_FATAL_FAILURE(OpenList());
  EXPECT_TRUE(BarOn(kFirstRow + 1)) << "the current record highlighted\n" << term->Snapshot().Dump();
  EXPECT_TRUE(RowShows(2, kFirstRow, " 1    Nichts los heute")) << term->Snapshot().Dump();
  EXPECT_TRUE(RowShows(2, kFirstRow + 3, " 4 M  Markiertes Ereignis")) << term->Snapshot().Dump();
  EXPECT_TRUE(RowShows(2, kFirstRow + 4, " 5  N Ein inaktives Ereignis")) << term->Snapshot().Dump();
  EXPECT_TRUE(Shows("M markiert  N nicht aktiv")) << term->Snapshot().Dump();
  EXPECT_TRUE(PositionShows(" 2/6 ")) << term->Snapshot().Dump();

  // Esc: the record view as it was, the file untouched.
  term->SendKey("Esc");
  ASSERT_TRUE(term->WaitFor([&](const Screen& s) { return s.Lines() == before; })) << term->Snapshot().Dump();

  // Down, Down, End, Up, Enter: the fifth record is the current one.
  ASSERT_NO_FATAL_FAILURE(OpenList());
  term->SendKey("Down");
  term->SendKey("Down");
  ASSERT_TRUE(BarOn(kFirstRow + 3)) << term->Snapshot().Dump();
  term->SendKey("End");
  ASSERT_TRUE(BarOn(kFirstRow + 5)) << term->Snapshot().Dump();
  term->SendKey("Up");
  ASSERT_TRUE(BarOn(kFirstRow + 4)) << term->Snapshot().Dump();
  term->SendKey("Enter");
  ASSERT_TRUE(Shows("5/6 (NICHT AKTIV) (EVENTS.DAT)")) << term->Snapshot().Dump();
  EXPECT_TRUE(RowShows(6, 6, "Ein inaktives Ereignis░")) << term->Snapshot().Dump();
  EXPECT_FALSE(term->Snapshot().Contains("Ereignisliste"));

  // Home and Enter: the first.
  ASSERT_NO_FATAL_FAILURE(OpenList());
  term->SendKey("Home");
  ASSERT_TRUE(BarOn(kFirstRow)) << term->Snapshot().Dump();
  term->SendKey("Enter");
  ASSERT_TRUE(Shows("1/6 (AKTIV)")) << term->Snapshot().Dump();
  Quit();
  EXPECT_EQ(Read("EVENTS.DAT"), SmallFile());
}

TEST_F(PivaraEventList, TypingFindsAcrossUmlautsWrapsOnceAndAMissingTextRings) {
  ASSERT_NO_FATAL_FAILURE(Start(SmallFile(), "1/6 (AKTIV)"));
  ASSERT_NO_FATAL_FAILURE(OpenList());
  // "äp" from the first record: "Äpfel" in the third, on its second line.
  term->Send("äp");
  ASSERT_TRUE(BarOn(kFirstRow + 2)) << term->Snapshot().Dump();
  EXPECT_TRUE(Shows(" Suche: äp ")) << term->Snapshot().Dump();
  // Down forgets the text; "ÄPFEL" from the fourth record is the sixth,
  // and from there once round it is the third again.
  term->SendKey("Down");
  ASSERT_TRUE(BarOn(kFirstRow + 3)) << term->Snapshot().Dump();
  term->Send("ÄPFEL");
  ASSERT_TRUE(BarOn(kFirstRow + 5)) << term->Snapshot().Dump();
  term->SendKey("Down");  // stays on the last record, the text forgotten
  term->Send("Äpf");
  ASSERT_TRUE(term->WaitForText(" Suche: Äpf ")) << term->Snapshot().Dump();
  EXPECT_EQ(BarRow(term->Snapshot()), kFirstRow + 5) << "the record of the bar counts first";
  // "äpfel i" is "Äpfel im Angebot" only: round the end to the third.
  term->SendKey("Down");
  term->Send("äpfel i");
  ASSERT_TRUE(BarOn(kFirstRow + 2)) << term->Snapshot().Dump();
  EXPECT_TRUE(Shows(" Suche: äpfel i ")) << term->Snapshot().Dump();
  term->SendKey("Down");
  term->Send("pommes");
  ASSERT_TRUE(BarOn(kFirstRow + 1)) << "round the end once\n" << term->Snapshot().Dump();

  // A text no record holds rings and keeps the bar; Backspace shortens.
  const int bells = term->Bells();
  term->Send("x");
  ASSERT_TRUE(term->WaitFor([&](const Screen&) { return term->Bells() > bells; })) << "no bell";
  EXPECT_TRUE(Shows(" Suche: pommes ")) << term->Snapshot().Dump();
  EXPECT_EQ(BarRow(term->Snapshot()), kFirstRow + 1);
  term->Send("\x7f\x7f\x7f");
  ASSERT_TRUE(Shows(" Suche: pom ")) << term->Snapshot().Dump();
  term->SendKey("Enter");
  ASSERT_TRUE(Shows("2/6 (AKTIV)")) << term->Snapshot().Dump();
  Quit();
  EXPECT_EQ(Read("EVENTS.DAT"), SmallFile());
}

TEST_F(PivaraEventList, AResizeDrawsTheListAgain) {
  ASSERT_NO_FATAL_FAILURE(Start(SmallFile(), "1/6 (AKTIV)"));
  ASSERT_NO_FATAL_FAILURE(OpenList());
  term->SendKey("Down");
  ASSERT_TRUE(BarOn(kFirstRow + 1)) << term->Snapshot().Dump();
  term->Resize(60, 20);
  ASSERT_TRUE(Shows("80 x 25")) << "the notice of a terminal too small\n" << term->Snapshot().Dump();
  EXPECT_FALSE(term->Snapshot().Contains("Ereignisliste"));
  term->Resize(100, 30);
  ASSERT_TRUE(Shows(" Ereignisliste ")) << term->Snapshot().Dump();
  term->Resize(80, 25);
  ASSERT_TRUE(RowShows(2, kFirstRow + 3, " 4 M  Markiertes Ereignis")) << term->Snapshot().Dump();
  EXPECT_TRUE(BarOn(kFirstRow + 1)) << term->Snapshot().Dump();
  term->SendKey("Down");
  ASSERT_TRUE(BarOn(kFirstRow + 2)) << "it still takes its keys\n" << term->Snapshot().Dump();
  term->SendKey("Enter");
  ASSERT_TRUE(Shows("3/6 (AKTIV)")) << term->Snapshot().Dump();
  Quit();
}

TEST_F(PivaraEventList, RecordsAnotherProgramAddsOrRemovesShowWithoutAKey) {
  ASSERT_NO_FATAL_FAILURE(Start(SmallFile(), "1/6 (AKTIV)"));
  ASSERT_NO_FATAL_FAILURE(OpenList());
  term->SendKey("End");
  ASSERT_TRUE(BarOn(kFirstRow + 5)) << term->Snapshot().Dump();

  {
    std::ofstream more(dir / "EVENTS.DAT", std::ios::binary | std::ios::app);
    more << RecordBytes({"Von draussen angehaengt"});
  }
  ASSERT_TRUE(RowShows(2, kFirstRow + 6, " 7    Von draussen angehaengt")) << term->Snapshot().Dump();
  EXPECT_TRUE(PositionShows(" 6/7 ")) << term->Snapshot().Dump();

  // Three records go: the bar's row is not offered any more, and Enter,
  // however soon, goes to the last record.
  fs::resize_file(dir / "EVENTS.DAT", 4 * kRecord);
  term->SendKey("Enter");
  ASSERT_TRUE(Shows("4/4 (AKTIV) (EVENTS.DAT)")) << term->Snapshot().Dump();
  EXPECT_TRUE(RowShows(16, 4, "{MARKIERT}")) << term->Snapshot().Dump();

  ASSERT_NO_FATAL_FAILURE(OpenList());
  fs::resize_file(dir / "EVENTS.DAT", 2 * kRecord);
  ASSERT_TRUE(term->WaitFor([](const Screen& s) {
    return s.Text(2, kFirstRow + 2, 10) == std::string(10, ' ') && BarRow(s) == kFirstRow + 1;
  })) << term->Snapshot().Dump();
  EXPECT_TRUE(PositionShows(" 2/2 ")) << term->Snapshot().Dump();
  term->SendKey("Esc");
  ASSERT_TRUE(Shows("4/4 (AKTIV)")) << "Esc leaves the record view as it was\n" << term->Snapshot().Dump();
  Quit();
}

// Another PIVARA holds the file open (its event text editor), as DOS lets
// no other program open it: the list reads on all the same, and the other
// editor is left alone.
TEST_F(PivaraEventList, WhileAnotherProgramHoldsTheFileTheListReadsOn) {
  ASSERT_NO_FATAL_FAILURE(Start(SmallFile(), "1/6 (AKTIV)"));
  ASSERT_NO_FATAL_FAILURE(OpenList());
  TerminalSession other;
  Options options;
  options.args = {"events.dat"};
  options.workDir = dir.string();
  ASSERT_TRUE(other.Start(PIVARA_BINARY, options)) << other.Error();
  ASSERT_TRUE(other.WaitForText("1/6 (AKTIV)")) << other.Snapshot().Dump();
  other.SendKey("Enter");
  ASSERT_TRUE(other.WaitFor([](const Screen& s) { return s.Text(6, 13, 70) == Repeat("▒", 70); }))
      << other.Snapshot().Dump();

  term->SendKey("End");
  ASSERT_TRUE(BarOn(kFirstRow + 5)) << term->Snapshot().Dump();
  term->Send("pommes");
  ASSERT_TRUE(BarOn(kFirstRow + 1)) << term->Snapshot().Dump();
  term->SendKey("Esc");
  ASSERT_TRUE(term->WaitFor([](const Screen& s) { return !s.Contains("Ereignisliste"); })) << term->Snapshot().Dump();
  EXPECT_FALSE(term->Snapshot().Contains("Fatal-Error")) << term->Snapshot().Dump();

  other.SendKey("Esc");  // stores the text as it was
  ASSERT_TRUE(other.WaitForText("Artikel :")) << other.Snapshot().Dump();
  other.SendKey("Alt-X");
  ASSERT_TRUE(other.WaitForExit());
  Quit();
  EXPECT_EQ(Read("EVENTS.DAT"), SmallFile());
}

// Two million records (2.2 GB, a sparse file but for its first and last
// records): the list opens, pages and goes to the end as on a short file.
TEST_F(PivaraEventList, TwoMillionRecordsPageAndEnd) {
  constexpr int64_t kCount = 2000000;
  {
    std::ofstream big(dir / "EVENTS.DAT", std::ios::binary);
    big << RecordBytes({"Das erste von vielen"});
  }
  fs::resize_file(dir / "EVENTS.DAT", uint64_t(kCount - 1) * kRecord);
  {
    std::ofstream big(dir / "EVENTS.DAT", std::ios::binary | std::ios::app);
    big << RecordBytes({"Das letzte von allen"}, true, true);
  }
  ASSERT_TRUE(StartPivara({"events.dat"})) << term->Snapshot().Dump();
  ASSERT_TRUE(Shows("1/2000000 (AKTIV)")) << term->Snapshot().Dump();
  ASSERT_NO_FATAL_FAILURE(OpenList());
  EXPECT_TRUE(RowShows(2, kFirstRow, "       1    Das erste von vielen")) << term->Snapshot().Dump();
  term->SendKey("PgDn");
  ASSERT_TRUE(PositionShows(" 21/2000000 ")) << term->Snapshot().Dump();
  EXPECT_TRUE(RowShows(2, kFirstRow + 19, "      21")) << term->Snapshot().Dump();
  term->SendKey("End");
  ASSERT_TRUE(RowShows(2, kFirstRow + 19, " 2000000 M  Das letzte von allen")) << term->Snapshot().Dump();
  EXPECT_TRUE(BarOn(kFirstRow + 19)) << term->Snapshot().Dump();
  EXPECT_TRUE(RowShows(2, kFirstRow, " 1999981 ")) << term->Snapshot().Dump();
  term->SendKey("PgUp");
  ASSERT_TRUE(PositionShows(" 1999980/2000000 ")) << term->Snapshot().Dump();
  term->SendKey("End");
  term->SendKey("Enter");
  ASSERT_TRUE(Shows("2000000/2000000 (AKTIV)")) << term->Snapshot().Dump();
  EXPECT_TRUE(RowShows(6, 6, "Das letzte von allen░")) << term->Snapshot().Dump();
  Quit();
}

}  // namespace
}  // namespace e2e
