/*
 * Drives the editor's jumps to another record, by text search and by number, with scripted keys
 * and checks them on a headless text screen. Each test loads its records as an event file; all but
 * the plain FindText test do so through Start, which also sets the shared CurrentRecord and
 * LastSearchText. Script must queue the keys before a dialog or dispatch call: a read with no key
 * left throws ScriptExhausted, which some tests use to look at a window while it is open. Records
 * count from 0 in code and from 1 on screen.
 */
#include "editor/search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/event_file.h"
#include "editor/main_loop.h"
#include "editor/main_screen.h"
#include "editor/record_view.h"
#include "platform/bios/keyboard.h"
#include "platform/hardware/video.h"
#include "platform/host/headless.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/key_script.h"

namespace editortest {
namespace {

using editor::EventRecord;
using editor::SearchHit;
using platform::host::AttrAt;
using platform::host::ScriptExhausted;

class Jumps : public EditorTest {
 protected:
  // The remembered search text is global and would otherwise be offered in the next test, so it is
  // emptied here.
  void Start(const std::vector<EventRecord>& records, int32_t current) {
    UseEventFile(Bytes(records));
    editor::DrawMainScreen();
    editor::CurrentRecord = current;
    editor::ShowRecord(current);
    editor::LastSearchText.clear();
  }
  static std::string Position() { return Text(18, 15, 6); }
};

// Records 0..6 of the search tests.
std::vector<EventRecord> SearchRecords() {
  EventRecord damaged = Record({"kurz"});
  damaged.EventText[0].len = 250;  // only its 70 characters count
  std::string full(70, '-');
  full.replace(64, 6, "Kante ");
  damaged.EventText[0] = full;
  // Assigning the string set the length to 70, so the overlong one is put back. A search that
  // trusted it would read on through the next line's length byte 5 into "ntext" and find "Kante
  // \x05nt".
  damaged.EventText[0].len = 250;
  damaged.EventText[1] = "ntext";  // what a run-on line 1 would join
  return {
      Record({"Nichts", "Hier auch nichts"}),
      Record({"Es gibt Pommes", "und POMMES", "pommes rot-weiss"}),
      Record({"", "Eis: \x84 ist nicht \x8E", "Pommes erst hier"}),
      Record({"Zeile eins", "zwei zwei zwei"}),
      damaged,
      Record({"", "", "", "", "", "", "", "ganz unten: 12345678901234567890"}),
      Record({"Ende"}),
  };
}

TEST_F(Jumps, FindTextFromARecordOnward) {
  struct Case {
    const char* text;
    int32_t from;
    int32_t record;
    int line, column;
    const char* matched;  // in the record's own case
  } cases[] = {
      // clang-format off
      {"pommes", 0, 1, 1, 9, "Pommes"},
      {"POMMES", 1, 1, 1, 9, "Pommes"},
      {"und pommes", 0, 1, 2, 1, "und POMMES"},
      {"pommes", 2, 2, 3, 1, "Pommes"},          // line 3, since line 2 has none
      {"Pommes", 3, -1, 0, 0, ""},               // no wrap-around to records 1 and 2
      {"zwei", 0, 3, 2, 1, "zwei"},              // the leftmost place in the line
      {"\x84", 0, 2, 2, 6, "\x84"},              // ä finds ä ...
      {"\x8E", 0, 2, 2, 18, "\x8E"},             // ... and Ä only Ä
      {"\x94", 0, -1, 0, 0, ""},
      {"Kante", 0, 4, 1, 65, "Kante"},
      {"Kante \x05nt", 0, -1, 0, 0, ""},         // an over-long line ends at its 70th character
      {"ntext", 0, 4, 2, 1, "ntext"},
      {"12345678901234567890", 0, 5, 8, 13, "12345678901234567890"},
      {"ENDE", 6, 6, 1, 1, "Ende"},
      {"ende", 7, -1, 0, 0, ""},
      {"", 0, -1, 0, 0, ""},
  };
  // clang-format on
  UseEventFile(Bytes(SearchRecords()));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.text << "' from " << c.from);
    SearchHit hit;
    EXPECT_EQ(editor::FindText(c.from, c.text, hit), c.record);
    if (c.record < 0) continue;
    EXPECT_EQ(hit.line, c.line);
    EXPECT_EQ(hit.column, c.column);
    EXPECT_EQ(hit.matched, c.matched);
  }
}

TEST_F(Jumps, SearchOffersTheLastTextAndReportsNoHit) {
  Start(SearchRecords(), 0);
  std::string before = ScreenBytes();

  // Esc: nothing searched, nothing remembered.
  editor::LastSearchText = "alt";
  Script({"neu", KeyEsc});
  SearchHit hit;
  EXPECT_EQ(editor::SearchDialog(0, hit), -1);
  EXPECT_EQ(editor::LastSearchText, "alt");
  EXPECT_EQ(ScreenBytes(), before);

  // The window and the field with the last text, before a key is typed.
  EXPECT_THROW(editor::SearchDialog(0, hit), ScriptExhausted);
  // With no key scripted, the dialog threw at its first read and left its window standing for
  // these checks.
  EXPECT_EQ(Text(23, 7, 8), " Suchen ");
  EXPECT_EQ(Text(23, 9, 34), "Suchen nach : alt·················");
  // The prompt takes 14 cells from column 23, so the field starts at 37 and the cursor stands at
  // 40 behind "alt". CursorCol counts from 0, Text from 1.
  EXPECT_EQ(platform::CursorCol() + 1, 40) << "behind the offered text";

  // A text that is not there: the result window waits for one key.
  editor::LastSearchText = "alt";
  Script({"Zzyzx", KeyEnter});
  EXPECT_THROW(editor::SearchDialog(0, hit), ScriptExhausted);
  EXPECT_EQ(Text(18, 7, 10), " Ergebnis ");
  EXPECT_EQ(Text(25, 9, 29), "<Zzyzx> wurde nicht gefunden!");
  EXPECT_EQ(AttrAt(25, 9), 0x1F);
  EXPECT_EQ(editor::LastSearchText, "Zzyzx");
  editor::ShowRecord(0);  // paints over both windows

  // Enter takes the offered text.
  Script({KeyEnter, "q"});
  // The offered text is now "Zzyzx", so this misses again, and "q" closes the result window.
  EXPECT_EQ(editor::SearchDialog(0, hit), -1);
  EXPECT_EQ(platform::host::ScriptRemaining(), 0u);
  EXPECT_EQ(ScreenBytes(), before);
  editor::LastSearchText = "pommes";
  Script({KeyEnter});
  EXPECT_EQ(editor::SearchDialog(0, hit), 1);
  EXPECT_EQ(ScreenBytes(), before);
}

TEST_F(Jumps, ATwentyCharacterTextFillsTheField) {
  Start(SearchRecords(), 0);
  // The 21st character is refused; the 20 are searched.
  Script({"123456789012345678901", KeyEnter});
  SearchHit hit;
  EXPECT_EQ(editor::SearchDialog(0, hit), 5);
  EXPECT_EQ(editor::LastSearchText, "12345678901234567890");
  EXPECT_EQ(platform::host::BellCount(), 1);
}

TEST_F(Jumps, AHitBlinksInPlaceUntilTheNextRedraw) {
  Start(SearchRecords(), 0);
  Script({"UND pommes", KeyEnter});
  editor::DispatchExtendedKey(31);  // ALT-S
  EXPECT_EQ(editor::CurrentRecord, 1);
  EXPECT_EQ(Position(), "2/7 (A");
  // Line 2, column 1: row 7 from column 6.
  EXPECT_EQ(Text(6, 7, 11), "und POMMES░");
  // The ten characters of the hit cover columns 6 to 15. 0xCE has bit 7 set, the blink bit of a
  // text-mode attribute; column 16 is already filler.
  for (int x = 6; x < 16; ++x) EXPECT_EQ(AttrAt(x, 7), 0xCE) << x;
  EXPECT_EQ(AttrAt(16, 7), 0x4B);
  EXPECT_EQ(AttrAt(6, 6), 0x4F) << "the line above is not part of the hit";

  // The same search again stays on the record; the view is drawn anew.
  Script({KeyEnter});
  // The search begins at the current record, so repeating it finds the same hit instead of moving
  // on.
  editor::DispatchExtendedKey(31);
  EXPECT_EQ(editor::CurrentRecord, 1);
  EXPECT_EQ(AttrAt(6, 7), 0xCE);
  editor::DispatchKey('+');
  for (int x = 6; x < 16; ++x) EXPECT_EQ(AttrAt(x, 7), 0x4F) << x;
}

TEST_F(Jumps, ASearchWithoutHitLeavesRecordAndScreen) {
  Start(SearchRecords(), 3);
  std::string before = ScreenBytes();
  std::vector<Keys> emptied(6, KeyBackspace);  // the offered "Pommes" taken away
  emptied.push_back(KeyEnter);
  // The order matters: the first round leaves "Pommes" remembered, Esc keeps it, and the third
  // deletes its six letters. The first needs " " to close the result window; an empty search opens
  // none.
  for (const std::vector<Keys>& keys : {std::vector<Keys>{"Pommes", KeyEnter, " "}, {KeyEsc}, emptied}) {
    Script(keys);
    editor::DispatchExtendedKey(31);
    EXPECT_EQ(platform::host::ScriptRemaining(), 0u);
    EXPECT_EQ(editor::CurrentRecord, 3);
    EXPECT_EQ(ScreenBytes(), before);
  }
}

TEST_F(Jumps, DirectSelectionTakesOnlyAnotherRecordOfTheFile) {
  // Numbers are typed from 1 and returned from 0: "10" gives 9. Input that names no other of the
  // ten records gives back the current 3. "$A" is read as hexadecimal 10, and a leading blank is
  // taken, but a trailing one is not.
  struct Case {
    const char* typed;
    int32_t result;
  } cases[] = {
      // clang-format off
      {"10", 9}, {"11", 3}, {"5", 4},   {"1", 0},  {"0", 3},  {"", 3},      {"-4", 3},
      {"abc", 3}, {"4", 3}, {"$A", 9},  {"$1F", 3}, {" 7", 6}, {"7 ", 3},   {"9999", 3},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Start(Numbered(10), 3);
    std::string before = ScreenBytes();
    Script({c.typed, KeyEnter});
    EXPECT_EQ(editor::DirectSelect(3), c.result);
    EXPECT_EQ(ScreenBytes(), before);
  }
}

TEST_F(Jumps, DirectSelectionAsksInItsWindow) {
  Start(Numbered(10), 3);
  Script({"12"});
  EXPECT_THROW(editor::DirectSelect(3), ScriptExhausted);
  EXPECT_EQ(Text(27, 7, 23), " Direkte Datensatzwahl ");
  EXPECT_EQ(Text(27, 9, 27), "Welche Datensatz-Nr. ? 12··");
  EXPECT_EQ(AttrAt(27, 9), 0x1F);
  // The prompt fills 23 cells, so the four-cell field starts at column 50 and the cursor waits at
  // 52 behind "12".
  EXPECT_EQ(platform::CursorCol() + 1, 52);
  EXPECT_FALSE(platform::CursorHidden());
}

TEST_F(Jumps, SpaceAndAltDRedrawOnlyForAnotherRecord) {
  struct Case {
    const char* note;
    bool extended;
    uint8_t code;
    const char* typed;
    int32_t after;
  } cases[] = {
      {"space", false, ' ', "7", 6},
      {"ALT-D", true, 32, "1", 0},
      {"space, the same record", false, ' ', "4", 3},
      {"ALT-D, past the end", true, 32, "11", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    Start(Numbered(10), 3);
    // Something the view would paint over if it ran.
    for (int x = 6; x <= 75; ++x) platform::PutCell(12, x - 1, 'X', 0x07);
    std::string before = ScreenBytes();
    Script({c.typed, KeyEnter});
    if (c.extended) editor::DispatchExtendedKey(c.code);
    else editor::DispatchKey(c.code);
    EXPECT_EQ(editor::CurrentRecord, c.after);
    // The X row survives if the view was not drawn; otherwise filler stands there again. PutCell's
    // row 12 counts from 0 and is row 13 for Text.
    if (c.after == 3) {
      EXPECT_EQ(ScreenBytes(), before);
    } else {
      EXPECT_EQ(Text(6, 6, 10), "Ereignis " + std::to_string(c.after + 1));
      EXPECT_EQ(Text(6, 13, 3), "░░░");
    }
  }
}

}  // namespace
}  // namespace editortest
