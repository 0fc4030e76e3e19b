// The commands that change or search the set of records, in PIVARA through
// a pseudo-terminal: insert an event and give it text and effect, delete
// one, search for a word and see the hit blink, import a file; the event
// file then holds exactly the expected bytes. On a large file the progress
// bars of deletion and import move while the work runs.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/pc_colours.h"
#include "tests/e2e/pivara_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The cells of the progress bar (row 10, columns 15..64) that are done.
int BarCells(const Screen& s) {
  int done = 0;
  for (int x = 15; x < 65; ++x) done += s.At(x, 10).ch == U'█';
  return done;
}

class PivaraRecords : public PivaraSession {
 protected:
  // PIVARA on EVENTS.DAT, its main screen showing the position.
  void Start(const std::string& position) {
    ASSERT_TRUE(StartPivara({"events.dat"})) << term->Snapshot().Dump();
    ASSERT_TRUE(Shows(position)) << term->Snapshot().Dump();
  }
};

TEST_F(PivaraRecords, InsertDeleteSearchAndImportInOneSession) {
  const std::string first = RecordBytes({"Erstes Ereignis"});
  const std::string second = RecordBytes({"Zweites Ereignis", "Heute gibt es POMMES umsonst."}, true, true);
  const std::string third = RecordBytes({"Drittes Ereignis"}, false);
  Write("EVENTS.DAT", first + second + third);
  const std::string importedA = RecordBytes({"Importiert A"}, true, true);
  const std::string importedB = RecordBytes({"Importiert B"});
  Write("MEHR.DAT", importedA + importedB);
  Start("1/3 (AKTIV) (EVENTS.DAT)");

  // Ins: the question, then the text editor on the new record, then the form.
  term->SendKey("Ins");
  ASSERT_TRUE(Shows("Neuen Datensatz einfügen (J/n) ? ")) << term->Snapshot().Dump();
  EXPECT_TRUE(term->Snapshot().cursorVisible);
  term->SendKey("Enter");
  ASSERT_TRUE(TextEditorOpen()) << term->Snapshot().Dump();
  EXPECT_TRUE(RowShows(18, 15, "4/4 ")) << term->Snapshot().Dump();
  term->Send("Neues Ereignis mit Würstchen");
  ASSERT_TRUE(RowShows(6, 6, "Neues Ereignis mit Würstchen▒")) << term->Snapshot().Dump();
  term->SendKey("Esc");
  ASSERT_NO_FATAL_FAILURE(ChooseCola());
  term->Send("h");
  ASSERT_TRUE(Shows("Um wieviel (99999=ALLES) ? ·····")) << term->Snapshot().Dump();
  term->Send("12\r");
  ASSERT_TRUE(Shows("4/4 (AKTIV) (EVENTS.DAT)")) << term->Snapshot().Dump();
  ASSERT_TRUE(RowShows(60, 18, "12 ▲")) << term->Snapshot().Dump();

  // Del on the first record: the question says no by default, j deletes.
  term->SendKey("Home");
  ASSERT_TRUE(Shows("1/4 (AKTIV)")) << term->Snapshot().Dump();
  term->SendKey("Del");
  ASSERT_TRUE(Shows("Diesen Datensatz wirklich löschen (j/N) ? ")) << term->Snapshot().Dump();
  term->Send("j");
  ASSERT_TRUE(Shows("1/3 (AKTIV) (EVENTS.DAT)")) << term->Snapshot().Dump();
  ASSERT_TRUE(RowShows(6, 6, "Zweites Ereignis░")) << term->Snapshot().Dump();
  EXPECT_TRUE(RowShows(16, 4, "{MARKIERT}")) << "the mark moved down with its record";
  EXPECT_FALSE(fs::exists(dir / "PIVARA.TMP"));

  // ALT-S from the last record finds nothing (no wrap-around) ...
  term->SendKey("End");
  ASSERT_TRUE(Shows("3/3 (AKTIV)")) << term->Snapshot().Dump();
  term->SendKey("Alt-S");
  ASSERT_TRUE(Shows("Suchen nach : ····················")) << term->Snapshot().Dump();
  term->Send("pommes\r");
  ASSERT_TRUE(Shows("<pommes> wurde nicht gefunden!")) << term->Snapshot().Dump();
  term->Send("x");
  ASSERT_TRUE(term->WaitFor([](const Screen& s) { return !s.Contains("Ergebnis"); })) << term->Snapshot().Dump();
  // ... and from the first it finds the word in the record's own case,
  // blinking yellow on red where it stands.
  term->SendKey("Home");
  ASSERT_TRUE(Shows("1/3 (AKTIV)")) << term->Snapshot().Dump();
  term->SendKey("Alt-S");
  ASSERT_TRUE(Shows("Suchen nach : pommes··············")) << "the last text is offered";
  term->SendKey("Enter");
  ASSERT_TRUE(term->WaitFor([](const Screen& s) { return s.At(20, 7).blink; })) << term->Snapshot().Dump();
  const Screen& hit = term->Snapshot();
  EXPECT_EQ(hit.Text(20, 7, 6), "POMMES");
  for (int x = 20; x < 26; ++x) {
    EXPECT_TRUE(hit.At(x, 7).blink) << x;
    EXPECT_EQ(hit.At(x, 7).fg, PcColour(14)) << x;
    EXPECT_EQ(hit.At(x, 7).bg, PcColour(4)) << x;
  }
  EXPECT_FALSE(hit.At(19, 7).blink);
  EXPECT_FALSE(hit.At(26, 7).blink);

  // ALT-I: all records of MEHR.DAT, counted from 0.
  term->SendKey("Alt-I");
  ASSERT_TRUE(Shows("Dateiname der Import-Datei :  ············")) << term->Snapshot().Dump();
  term->Send("mehr.dat\r");
  ASSERT_TRUE(Shows("importiert werden (A/M) ? ")) << term->Snapshot().Dump();
  term->Send("a");
  ASSERT_TRUE(Shows("»DATEI WIRD IMPORTIERT«")) << term->Snapshot().Dump();
  ASSERT_TRUE(RowShows(15, 11, "Datensatz-Nr. : 1 ")) << term->Snapshot().Dump();
  EXPECT_EQ(BarCells(term->Snapshot()), 50);
  term->Send(" ");
  ASSERT_TRUE(Shows("1/5 (AKTIV) (EVENTS.DAT)")) << "the current record stays";
  EXPECT_FALSE(term->Snapshot().Contains("IMPORTIERT"));
  Quit();

  // The new record: its text, Cola up by 12, active, the rest blank.
  std::string added = RecordBytes({"Neues Ereignis mit W\x81rstchen"});
  added.replace(568, 12, std::string("\x04\x84\x00\x00\x00\x00\x40\x02\x00\x00\x00\x01", 12));
  std::string want = second + third + added + importedA + importedB;
  std::string got = Read("EVENTS.DAT");
  ASSERT_EQ(got.size(), want.size());
  for (size_t r = 0; r < want.size() / kRecord; ++r)
    EXPECT_TRUE(got.compare(r * kRecord, kRecord, want, r * kRecord, kRecord) == 0) << "record " << r;
}

// The import ends waiting for a key with the records it appended still in
// the run time's buffers; a session killed then has lost none of them.
TEST_F(PivaraRecords, ImportedRecordsAreOnDiskWhileTheLastKeyIsAwaited) {
  const std::string events = RecordBytes({"Eins"}) + RecordBytes({"Zwei"});
  std::string more;
  for (int i = 0; i < 40; ++i) more += RecordBytes({"Import " + std::to_string(i)});
  Write("EVENTS.DAT", events);
  Write("MEHR.DAT", more);
  Start("1/2 (AKTIV)");
  term->SendKey("Alt-I");
  ASSERT_TRUE(Shows("Dateiname der Import-Datei :")) << term->Snapshot().Dump();
  term->Send("mehr.dat\ra");
  ASSERT_TRUE(term->WaitFor([](const Screen& s) {
    return s.Text(15, 11, 19) == "Datensatz-Nr. : 39 " && BarCells(s) == 50;
  })) << term->Snapshot().Dump();
  term->SignalForeground(SIGKILL);
  EXPECT_EQ(term->WaitForExit(), 128 + SIGKILL);
  EXPECT_TRUE(Read("EVENTS.DAT") == events + more) << Read("EVENTS.DAT").size() / kRecord << " records";
}

TEST_F(PivaraRecords, ProgressBarsMoveWhileALargeFileIsRebuiltAndImported) {
  constexpr int kCount = 100000;
  std::string bytes;
  bytes.reserve(kCount * kRecord);
  for (int i = 0; i < kCount; ++i) bytes += RecordBytes({"Ereignis " + std::to_string(i + 1)});
  Write("EVENTS.DAT", bytes);
  Start("1/100000 (AKTIV)");

  // What the terminal showed of the bar, frame by frame as it came.
  std::set<int> cells;
  auto watchUntil = [&](const std::function<bool(const Screen&)>& done) {
    return term->WaitFor(
        [&](const Screen& s) {
          cells.insert(BarCells(s));
          return done(s);
        },
        Millis(60000));
  };
  auto between = [&] {
    for (int c : cells)
      if (c > 0 && c < 50) return true;
    return false;
  };

  term->SendKey("Del");
  ASSERT_TRUE(Shows("Diesen Datensatz wirklich löschen (j/N) ? ")) << term->Snapshot().Dump();
  term->Send("j");
  ASSERT_TRUE(Shows("INDEX WIRD ERNEUERT")) << term->Snapshot().Dump();
  ASSERT_TRUE(watchUntil([](const Screen& s) { return s.Contains("1/99999 (AKTIV)"); })) << term->Snapshot().Dump();

  // The event file as its own import file: its records once more.
  term->SendKey("Alt-I");
  ASSERT_TRUE(Shows("Dateiname der Import-Datei :")) << term->Snapshot().Dump();
  term->Send("events.dat\rA");
  ASSERT_TRUE(watchUntil([&](const Screen& s) {
    return s.Text(15, 11, 22) == "Datensatz-Nr. : 99998 " && BarCells(s) == 50;
  })) << term->Snapshot().Dump();
  // Each runs through a few intervals of the terminal's presenting: at
  // least one frame of the two bars must have come in between.
  EXPECT_TRUE(between()) << "the bars were only seen empty or full";
  term->Send(" ");
  ASSERT_TRUE(Shows("1/199998 (AKTIV)")) << term->Snapshot().Dump();
  Quit();

  std::string got = Read("EVENTS.DAT");
  ASSERT_EQ(got.size(), 2 * (kCount - 1) * kRecord);
  for (size_t r : {size_t(0), size_t(kCount - 2), size_t(kCount - 1), size_t(2 * kCount - 3)}) {
    size_t original = r % (kCount - 1) + 1;
    EXPECT_EQ(got.compare(r * kRecord, kRecord, bytes, original * kRecord, kRecord), 0) << "record " << r;
  }
}

}  // namespace
}  // namespace e2e
