/*
 * Tests the event list as a user sees it, by scripting keys, calling EventList and reading cells
 * and attributes from text memory. EventList returns the chosen record counted from 0, or -1 for
 * none. When a test wants to look at the open list, it lets the script run out: the wait for the
 * next key throws ScriptExhausted and the list stays on the screen. The search and the short form
 * of an effect are also tested directly, without a screen, and the last tests go through the main
 * loop and the multitasker's interrupts.
 */
#include "editor/event_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/event_file.h"
#include "editor/main_loop.h"
#include "editor/main_screen.h"
#include "editor/record_view.h"
#include "multitask/multitasker.h"
#include "platform/drivers/multitasker_probes.h"
#include "platform/hardware/interrupts.h"
#include "platform/host/headless.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/key_script.h"
#include "tests/support/interrupt_log.h"

namespace editortest {
namespace {

using editor::EventRecord;
using platform::host::AttrAt;
using platform::host::BellCount;
using platform::host::ScriptExhausted;

constexpr ScriptedKey KeyPgUp = Ext(73), KeyPgDn = Ext(81);

// The first row of the list, and where its text starts for a file of fewer
// than ten records: " 1 MN text".
constexpr int kFirstRow = 3;
constexpr int kTextColumn = 8;

class EventList : public EditorTest {
 protected:
  // Sets up what the main loop would have on the screen before the list opens, the main screen
  // with the current record shown. Tests that compare ScreenBytes before and after the list depend
  // on it.
  void Start(const std::vector<EventRecord>& records, int32_t current) {
    UseEventFile(Bytes(records));
    editor::DrawMainScreen();
    editor::CurrentRecord = current;
    editor::ShowRecord(current);
  }
  // The row of the list showing the record counted from 1, or 0.
  static int RowOf(const std::string& text) {
    // Looks for a part of the row, so a number that could begin a longer one needs a blank behind
    // it: "Ereignis 5" would also be found in the row of record 51. The list starts at row 3, so 0
    // is free to mean not found.
    for (int y = kFirstRow; y < kFirstRow + editor::EventListRows; ++y)
      if (platform::host::RowText(y).find(text) != std::string::npos) return y;
    return 0;
  }
  // The row with the bar on it, or 0.
  static int BarRow() {
    // 0x3E, yellow on cyan, is the attribute of the bar. One cell is enough to tell, because the
    // bar runs across the whole row.
    for (int y = kFirstRow; y < kFirstRow + editor::EventListRows; ++y)
      if (AttrAt(40, y) == 0x3E) return y;
    return 0;
  }
};

// Records whose texts the search tests look for.
std::vector<EventRecord> SearchRecords() {
  EventRecord damaged = Record({"kurz"});
  std::string full(70, '-');
  // Puts "Kante " into characters 65 to 70, the very end of the line. In memory the next line
  // follows directly with its length byte, 5 for "ntext". A search that believed the length of 250
  // would read on and find "Kante \x05nt", which the search test expects to be missing.
  full.replace(64, 6, "Kante ");
  damaged.EventText[0] = full;
  damaged.EventText[0].len = 250;  // only its 70 characters count
  damaged.EventText[1] = "ntext";
  return {
      Record({"Nichts", "Hier auch nichts"}),
      Record({"Es gibt Pommes"}),
      Record({"", "Eis: \x84pfel"}),                                              // äpfel
      Record({"Zeile eins", "", "", "", "", "", "", "ganz unten: BR\x99TCHEN"}),  // BRÖTCHEN
      damaged,
      Record({"Ende mit pommes"}),
  };
}

TEST_F(EventList, FindsTextFromARecordOnWrappingOnceAndFoldsTheUmlauts) {
  struct Case {
    const char* text;
    int32_t from;
    int32_t record;
  } cases[] = {
      // clang-format off
      {"pommes", 0, 1},   {"POMMES", 1, 1},  // from the record itself on
      {"pommes", 2, 5},   {"pommes", 5, 5},
      {"gibt", 3, 1},     // after the last record from the first on
      {"Nichts", 1, 0},
      {"\x8E" "PFEL", 0, 2},  // ÄPFEL finds äpfel
      {"\x84pfel", 3, 2},     // and äpfel itself, wrapping
      {"br\x94tchen", 0, 3},  // brötchen finds BRÖTCHEN in line 8
      {"Kante", 0, 4},
      {"Kante \x05nt", 0, -1},  // a line ends at its 70th character
      {"Zzyzx", 3, -1},
      {"", 0, -1},
  };
  // clang-format on
  UseEventFile(Bytes(SearchRecords()));
  // The texts are in code page 437, where ä is 0x84 and Ä 0x8E, ö 0x94 and Ö 0x99, so folding A to
  // Z alone would miss them. For a wrapped search take "gibt" from 3: records 3, 4, 5 and 0 do not
  // have it, record 1 does. An empty text finds nothing rather than everything.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.text << "' from " << c.from);
    EXPECT_EQ(editor::FindInList(c.from, c.text), c.record);
  }
  EXPECT_EQ(EventFileBytes(), Bytes(SearchRecords()));
}

TEST_F(EventList, NamesTheEffectAsTheRecordViewDoes) {
  // Article 13 has no name to show, so its amount and arrow stand alone.
  EventRecord noArticle = ArticleEvent(13, 7, 1);
  struct Case {
    EventRecord record;
    const char* shown;  // UTF-8
  } cases[] = {
      {ArticleEvent(4, 12, 2), "Cola 12 ▲"},
      {ArticleEvent(1, 99999, 1), "Pommes Frites ALLES ▼"},
      {noArticle, "7 ▼"},
      {CashEvent(150, 1), "DM 150.00 ▼"},
      {CashEvent(0.5, 2), "DM 0.50 ▲"},
      {AdvertEvent(6), "Werbewand ▼"},
      {ExtraEvent(10), "Mitarbeiter ▼"},
      {ExtraEvent(9), ""},
      {Record({"nichts"}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    std::string utf8;
    // The arrows come as the control codes 30 and 31, which the screen shows as ▲ and ▼. They are
    // turned into UTF-8 here so that the expected texts can be written as they look.
    for (char ch : editor::EffectShortForm(c.record)) {
      if (ch == char(30)) utf8 += "▲";
      else if (ch == char(31)) utf8 += "▼";
      else utf8 += ch;
    }
    EXPECT_EQ(utf8, c.shown);
  }
}

TEST_F(EventList, ShowsEveryRecordWithItsMarksAndTheCurrentOneHighlighted) {
  EventRecord marked = ArticleEvent(4, 12, 2);
  marked.EventText[0] = "Hitzewelle";
  marked.Marked = 1;
  EventRecord inactive = Record({std::string(70, 'x')}, 0);
  EventRecord cash = CashEvent(150, 1);
  cash.EventText[0] = "Erstes";
  Start({cash, marked, inactive}, 1);
  const std::string before = ScreenBytes();
  Script({KeyEsc});
  EXPECT_EQ(editor::EventList(1), -1);
  EXPECT_EQ(ScreenBytes(), before) << "Esc leaves the screen as it was";

  // No keys are left after the Esc above, so the list draws itself and throws at its first wait,
  // which leaves it open for the checks below.
  EXPECT_THROW(editor::EventList(1), ScriptExhausted);
  EXPECT_EQ(Text(3, 2, 15), " Ereignisliste ");
  EXPECT_EQ(Text(2, 3, 12), " 1    Erstes");
  EXPECT_EQ(Text(2, 4, 16), " 2 M  Hitzewelle");
  EXPECT_EQ(Text(54, 4, 10), "Cola 12 ▲ ");
  EXPECT_EQ(Text(2, 5, 7), " 3  N x");
  // The text has columns 8 to 50, which is 43 characters. A blank, the dividing line at column 52
  // and another blank follow before the effect starts at column 54.
  EXPECT_EQ(Text(kTextColumn, 5, 46), std::string(43, 'x') + " │ ") << "cut to its row";
  EXPECT_EQ(Text(2, 6, 76), std::string(76, ' ')) << "no row below the last record";
  EXPECT_EQ(BarRow(), 4);
  // 0x1F is white on blue, the colour of a row without the bar; its effect differs only in the
  // yellow foreground of 0x1E.
  EXPECT_EQ(AttrAt(2, 3), 0x1F);
  EXPECT_EQ(Text(54, 3, 12), "DM 150.00 ▼ ");
  EXPECT_EQ(AttrAt(54, 3), 0x1E) << "the effect in yellow";
  EXPECT_EQ(AttrAt(54, 4), 0x3E) << "the bar covers the effect too";
  EXPECT_EQ(Text(72, 2, 5), " 2/3 ");
  EXPECT_EQ(AttrAt(79, 10), 0x07) << "the shadow";
  EXPECT_NE(platform::host::RowText(25).find("Löschen"), std::string::npos) << "the key bar stays";
}

TEST_F(EventList, MovesStayInTheFileAndEnterChoosesTheHighlightedRecord) {
  struct Case {
    const char* name;
    int count;
    int32_t from;
    std::vector<Keys> keys;
    int32_t chosen;
  } cases[] = {
      {"Down twice", 5, 0, {KeyDown, KeyDown, KeyEnter}, 2},
      {"Up at the top", 5, 0, {KeyUp, KeyEnter}, 0},
      {"Down at the end", 5, 4, {KeyDown, KeyEnter}, 4},
      {"Up", 5, 3, {KeyUp, KeyEnter}, 2},
      {"End", 50, 3, {KeyEnd, KeyEnter}, 49},
      {"Home", 50, 30, {KeyHome, KeyEnter}, 0},
      {"PgDn", 50, 3, {KeyPgDn, KeyEnter}, 23},
      {"PgDn at the end", 50, 40, {KeyPgDn, KeyEnter}, 49},
      {"PgUp", 50, 40, {KeyPgUp, KeyEnter}, 20},
      {"PgUp at the top", 50, 5, {KeyPgUp, KeyEnter}, 0},
      {"keys it does not know", 5, 1, {KeyLeft, KeyIns, KeyCtrlA, KeyEnter}, 1},
  };
  // A page is 20 records, and a move past either end stops at the last or first one: PgDn from 3
  // gives 23, but from 40 it gives 49 instead of 60, and PgUp from 5 gives 0. The file is compared
  // as well, since moving and choosing must not write to it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(Numbered(c.count), c.from);
    const std::string file = EventFileBytes();
    Script(c.keys);
    EXPECT_EQ(editor::EventList(c.from), c.chosen);
    EXPECT_EQ(EventFileBytes(), file);
  }
}

TEST_F(EventList, ScrollsSoThatTheBarStaysInTheWindow) {
  Start(Numbered(100), 50);
  Script({KeyEnd});
  EXPECT_THROW(editor::EventList(50), ScriptExhausted);
  // With 100 records and 20 rows the last page runs from number 81 to 100, so End puts the bar on
  // the bottom row with no empty rows below it.
  EXPECT_EQ(BarRow(), kFirstRow + editor::EventListRows - 1);
  EXPECT_EQ(RowOf("Ereignis 100"), kFirstRow + editor::EventListRows - 1);
  EXPECT_EQ(RowOf(" 81 "), kFirstRow) << "a full last page";

  Script({KeyHome, KeyUp});
  EXPECT_THROW(editor::EventList(50), ScriptExhausted);
  EXPECT_EQ(BarRow(), kFirstRow);
  // The number field widens with the size of the file. For 100 records it takes four columns,
  // which moves the text from kTextColumn to column 10.
  EXPECT_EQ(Text(2, kFirstRow, 17), "   1    Ereignis ");

  // Opening on a record in the middle shows it with rows above it.
  EXPECT_THROW(editor::EventList(50), ScriptExhausted);
  EXPECT_GT(BarRow(), kFirstRow);
  EXPECT_EQ(RowOf("Ereignis 51 "), BarRow());
}

TEST_F(EventList, TypingFindsAndShowsItsTextAMissingTextRings) {
  Start(SearchRecords(), 0);
  const int bells = BellCount();
  // p, o, m: record 1; a further x is in no record and rings.
  Script({"pom", "x"});
  EXPECT_THROW(editor::EventList(0), ScriptExhausted);
  EXPECT_EQ(BarRow(), kFirstRow + 1);
  // The x is refused: it rings once and is not added, so the search text stays "pom" and the bar
  // stays on the record found for it.
  EXPECT_EQ(BellCount(), bells + 1);
  EXPECT_EQ(Text(3, 23, 12), " Suche: pom ");

  // Backspace shortens the text; a move forgets it.
  Script({"pom", KeyBackspace});
  EXPECT_THROW(editor::EventList(0), ScriptExhausted);
  EXPECT_EQ(Text(3, 23, 11), " Suche: po ");
  Script({"pom", KeyDown});
  EXPECT_THROW(editor::EventList(0), ScriptExhausted);
  // Without a search text the frame's bottom line is whole again in the place where the text
  // stood.
  EXPECT_EQ(Text(3, 23, 12), "════════════");

  // From the bar on, the bar's record first, and round once: "pommes" from
  // record 3 is record 5; "gibt" from there is record 1.
  Script({KeyDown, KeyDown, KeyDown, "pommes", KeyEnter});
  // The search runs again with each letter, starting at the bar. From record 3 the "p" already
  // leads to record 5, and the letters after it keep the bar there because record 5 still matches.
  EXPECT_EQ(editor::EventList(0), 5);
  Script({"gibt", KeyEnter});
  EXPECT_EQ(editor::EventList(5), 1);
  Script({"\x8E", KeyEnter});  // Ä
  EXPECT_EQ(editor::EventList(0), 2);
  EXPECT_EQ(BellCount(), bells + 1);
}

TEST_F(EventList, TheTextTypedIsAsLongAsASearchText) {
  // The second record holds 25 digits, so the 21 typed below would be found in it. The bell can
  // therefore come only from the limit of 20 characters, not from a text that is missing.
  Start({Record({"Nichts"}), Record({"1234567890123456789012345"})}, 0);
  const int bells = BellCount();
  Script({"123456789012345678901"});
  EXPECT_THROW(editor::EventList(0), ScriptExhausted);
  EXPECT_EQ(BellCount(), bells + 1) << "the 21st character";
  // The label " Suche: " fills columns 3 to 10, so the typed text starts at 11. The blank after 20
  // digits shows that the last one was dropped.
  EXPECT_EQ(Text(11, 23, 21), "12345678901234567890 ");
  EXPECT_EQ(BarRow(), kFirstRow + 1);
}

TEST_F(EventList, ARecordTheFileNoLongerHoldsIsNotOffered) {
  // The current record went with the records another program removed.
  Start(Numbered(10), 9);
  testsupport::WriteHostFile(dir.hostFile("EVENTS.DAT"), Bytes(Numbered(3)));
  Script({KeyEnter});
  // The starting record 9 is gone, so the bar begins on the last one still there, index 2. That is
  // why Up in the next step leads to index 1, shown as 2/3.
  EXPECT_EQ(editor::EventList(9), 2);
  Script({KeyUp});
  EXPECT_THROW(editor::EventList(9), ScriptExhausted);
  EXPECT_EQ(RowOf("Ereignis 4"), 0);
  EXPECT_EQ(BarRow(), kFirstRow + 1);
  EXPECT_EQ(Text(72, 2, 5), " 2/3 ");
  // Without a whole record there is nothing to choose.
  testsupport::WriteHostFile(dir.hostFile("EVENTS.DAT"), "kurz");
  Script({KeyEnter});
  EXPECT_EQ(editor::EventList(0), -1);
}

TEST_F(EventList, AltLInTheMainLoopMakesTheChosenRecordTheCurrentOne) {
  Start(Numbered(7), 1);
  Script({KeyDown, KeyDown, KeyEnter});
  // Extended keys are passed by their scan code; 38 is that of L.
  editor::DispatchExtendedKey(38);
  EXPECT_EQ(editor::CurrentRecord, 3);
  EXPECT_EQ(Text(18, 15, 4), "4/7 ");
  EXPECT_EQ(Text(6, 6, 11), "Ereignis 4░");

  // Esc after a move has to discard the move: neither the current record nor a single cell of the
  // screen may change.
  const std::string before = ScreenBytes();
  Script({KeyDown, KeyEsc});
  editor::DispatchExtendedKey(38);
  EXPECT_EQ(editor::CurrentRecord, 3);
  EXPECT_EQ(ScreenBytes(), before);
}

TEST_F(EventList, TheWaitGivesTheTimeSliceBack) {
  struct Case {
    const char* name;
    platform::EnvironmentProfile profile;
    platform::IssuedInterrupt release;
  } cases[] = {
      {"plain DOS", platform::ProfilePlainDos(), {0x28, 0}},
      {"DESQview", platform::ProfileDesqview(), {0x15, 0x1000}},
  };
  // Plain DOS is given its idle interrupt, 28h, while DESQview is called through interrupt 15h
  // with 1000h, its call to give up the time slice.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::InterruptLog log;
    Start(Numbered(3), 0);
    platform::SetEnvironmentProfile(c.profile);
    // Drops what drawing the main screen issued, so that a release found below was made by the
    // list itself.
    platform::ClearIssuedInterrupts();
    Script({KeyDown, KeyDown, KeyEnter});
    EXPECT_EQ(editor::EventList(0), 2);
    bool released = false;
    // One matching call is enough. How often the list releases its slice while waiting is left
    // open.
    for (const auto& i : platform::IssuedInterrupts()) released = released || i == c.release;
    EXPECT_TRUE(released);
  }
}

}  // namespace
}  // namespace editortest
