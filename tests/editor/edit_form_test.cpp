/*
 * Drives the form behind editor::EditFlags, and editor::PickList alone, with scripted keys, and
 * judges them by the bytes of the event file and the cells on the screen. Where the form should
 * finish, the test compares what was stored, the restored screen and the number of keys left over.
 * Where a window should be seen waiting, the script ends early and ScriptExhausted leaves
 * EditFlags with that window still on the screen. Start rebuilds the three records before each run
 * of EditFlags, so no case depends on the one before it. The expected records come from the small
 * store helpers applied to a copy of the starting record.
 */
#include "editor/edit_form.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "editor/main_loop.h"
#include "editor/pick_list.h"
#include "platform/hardware/video.h"
#include "runtime/console.h"
#include "tests/editor/dialog_fixture.h"

namespace editortest {
namespace {

using namespace rt::literals;
using editor::EventRecord;
using platform::host::AttrAt;
using platform::host::CharAt;

constexpr uint8_t Normal = 0x1F;     // white on blue
constexpr uint8_t Highlight = 0x3E;  // yellow on cyan

// A record another program wrote: an effect of every kind at once, and
// bytes everywhere that the form must leave alone.
EventRecord Mixed(uint8_t active = 0) {
  // The flags get 2 rather than the 1 the form stores, so a cancelled form that rewrote them would
  // show up. SpareByte, Reserved, Marked and SpareText are set because the store helpers below do
  // not touch them: a form that cleared one would fail the comparison of the file.
  EventRecord r = Record({"Gemischt", "zweite Zeile"}, active);
  r.Article = 7;
  r.Amount = rt::Real48::FromDouble(40);
  r.Direction = 1;
  r.AffectsAdvert = 2;
  r.AffectsExtra = 2;
  r.SpareByte = 3;
  r.Reserved[10] = 0xAA;
  r.Marked = 1;
  r.SpareText[0] = "frei";
  return r;
}

void SetAmount(EventRecord& r, double v) { r.Amount = rt::Real48::FromDouble(v); }

// The store table of the form, one kind of event at a time.
void Article(EventRecord& r, uint8_t k, double amount, uint8_t direction) {
  // All five effect fields are written, so whatever kind of event the record held before is
  // replaced, while Active and the texts stay. Cash, Advert and Extra build on this and inherit
  // the clearing of both flags.
  r.Article = k;
  SetAmount(r, amount);
  r.Direction = direction;
  r.AffectsAdvert = 0;
  r.AffectsExtra = 0;
}
// A cash event is article 0 with both flags at 0; the amount and direction keep their meaning.
void Cash(EventRecord& r, double amount, uint8_t direction) { Article(r, 0, amount, direction); }
// The item number travels in Amount and the direction is 0. Only AffectsAdvert tells the sixth
// item from a cash event of 6, so it must be set after Article has cleared it.
void Advert(EventRecord& r, double item) {
  Article(r, 0, item, 0);
  r.AffectsAdvert = 1;
}
void Extra(EventRecord& r, double item) {
  Article(r, 0, item, 0);
  r.AffectsExtra = 1;
}

// Main-menu entries by the keys that choose them.
const Keys MenuArtikel = KeyEnter;
// The bar starts on the first of five entries, so n Down keys reach entry n + 1. Status, the
// fifth, is reached by one Up, which relies on the bar wrapping.
const std::vector<Keys> MenuKonto = {KeyDown, KeyEnter}, MenuWerbung = {KeyDown, KeyDown, KeyEnter},
                        MenuZusatz = {KeyDown, KeyDown, KeyDown, KeyEnter}, MenuStatus = {KeyUp, KeyEnter};

// Flattens the parts in order, so a case can mix a menu path, repeated keys and single keys.
std::vector<Keys> Join(std::initializer_list<std::vector<Keys>> parts) {
  std::vector<Keys> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
std::vector<Keys> Times(int n, ScriptedKey k) { return std::vector<Keys>(size_t(n), k); }

// The first cells in which two screens differ; empty when they match.
// Row 15 right of column 67 is left out: the test's long file name runs
// past the 50 cells the view clears there, so a longer position line
// shown before leaves its end behind (the view does not clip).
std::string ScreenDiff(const std::string& got, const std::string& want) {
  // Both strings hold two bytes a cell, character then attribute. A difference in either reports
  // the cell once, with column and row counted from 1. The list stops after eight cells to keep a
  // failure readable.
  std::string out;
  int shown = 0;
  for (size_t i = 0; i + 1 < got.size() && i + 1 < want.size() && shown < 8; i += 2)
    if (got[i] != want[i] || got[i + 1] != want[i + 1]) {
      int cell = int(i / 2);
      // Cell 1187, for example, is 14 * 80 + 67, so row 15, column 68, and is skipped; cell 1186
      // in column 67 is still compared. A skipped cell does not count towards the eight.
      if (cell / 80 + 1 == 15 && cell % 80 + 1 > 67) continue;
      out += "(" + std::to_string(cell % 80 + 1) + "," + std::to_string(cell / 80 + 1) + ") got " +
             std::to_string(uint8_t(got[i])) + "/" + std::to_string(uint8_t(got[i + 1])) + " want " +
             std::to_string(uint8_t(want[i])) + "/" + std::to_string(uint8_t(want[i + 1])) + "\n";
      ++shown;
    }
  return out;
}

// Cells a UTF-8 text takes on screen.
int Width(const std::string& utf8) {
  int n = 0;
  // Continuation bytes have the form 10xxxxxx and are not counted: "Würstchen" is 10 bytes but 9
  // cells.
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

// want is the whole record after the form, not just the changed fields. notice says that the form
// must end with a message that waits for a key.
struct FormCase {
  const char* name;
  EventRecord start;
  std::vector<Keys> keys;
  EventRecord want;
  bool notice = false;
};

class EditForm : public DialogTest {
 protected:
  // The main screen as it shows the file now, drawn afresh.
  static std::string FreshMainScreen() {
    // Overwrites the screen under test, so the caller has to save ScreenBytes before calling this.
    editor::DrawMainScreen();
    editor::ShowRecord(1);
    return ScreenBytes();
  }
  // Runs each case on record 2 of 3; the keys are followed by one that only
  // the notice may take, and one that nobody may take.
  void RunCases(const std::vector<FormCase>& cases) {
    for (const FormCase& c : cases) {
      SCOPED_TRACE(c.name);
      Start(c.start);
      Script(c.keys);
      // The blank is there for a notice to take, the x to prove that nothing reads further. With a
      // notice one key is left, without one both are.
      Script({" ", "x"});
      editor::EditFlags(1);
      // Comparing the whole file also shows that records 0 and 2 stayed as they were.
      EXPECT_EQ(EventFileBytes(), FileWith(c.want));
      // A key may already have moved from the script into the keyboard buffer, so both places are
      // counted.
      EXPECT_EQ(platform::host::ScriptRemaining() + size_t(platform::KeysBuffered()), c.notice ? 1u : 2u)
          << (c.notice ? "the notice should have waited for a key" : "no notice should have waited");
      std::string after = ScreenBytes();
      EXPECT_EQ(ScreenDiff(after, FreshMainScreen()), "") << "the screen restored and the record shown again";
      EXPECT_EQ(platform::CursorShape(), platform::CursorShapeHidden);
    }
  }
};

TEST_F(EditForm, EachChoiceStoresItsKindOfEvent) {
  const EventRecord m = Mixed();
  // Lists are numbered from 1 and open on their first entry: two Down keys in the article list
  // give 3, and Up gives the last, 12. The ninth extra is the exception and is stored as 10. A
  // comma is the decimal point, so "2,5" becomes 2.5. Esc or Up in the amount field ends the input
  // like Enter and keeps what was typed. Choosing AKTIV for a record without effect leaves Active
  // at 0 and brings the notice.
  RunCases({
      // clang-format off
      {"Artikel, Hot-Dog, H, 99999", m, Join({{MenuArtikel, KeyDown, KeyDown, KeyEnter, "H", "99999", KeyEnter}}),
       With(m, [](EventRecord& r) { Article(r, 3, 99999, 2); })},
      {"Artikel, Cola, h, 12", m, Join({{MenuArtikel}, Times(3, KeyDown), {KeyEnter, "h", "12", KeyEnter}}),
       With(m, [](EventRecord& r) { Article(r, 4, 12, 2); })},
      {"Artikel, last entry through Up, R, -5", m, {MenuArtikel, KeyUp, KeyEnter, "R", "-5", KeyEnter},
       With(m, [](EventRecord& r) { Article(r, 12, -5, 1); })},
      {"Artikel, first entry, r, decimals", m, {MenuArtikel, KeyEnter, "r", "2,5", KeyEnter},
       With(m, [](EventRecord& r) { Article(r, 1, 2.5, 1); })},
      {"an amount left with Esc is kept", m, {MenuArtikel, KeyEnter, "H", "7", KeyEsc},
       With(m, [](EventRecord& r) { Article(r, 1, 7, 2); })},
      {"an amount left with Up is kept", m, Join({MenuKonto, {"H", "3", KeyUp}}),
       With(m, [](EventRecord& r) { Cash(r, 3, 2); })},
      {"Konto, R, 12,50", m, Join({MenuKonto, {"R", "12,50", KeyEnter}}),
       With(m, [](EventRecord& r) { Cash(r, 12.5, 1); })},
      {"Konto, H, 150", m, Join({MenuKonto, {"H", "150", KeyEnter}}), With(m, [](EventRecord& r) { Cash(r, 150, 2); })},
      {"Werbung, first item", m, Join({MenuWerbung, {KeyEnter}}), With(m, [](EventRecord& r) { Advert(r, 1); })},
      {"Werbung, sixth item", m, Join({MenuWerbung, Times(5, KeyDown), {KeyEnter}}),
       With(m, [](EventRecord& r) { Advert(r, 6); })},
      {"Werbung, tenth item", m, Join({MenuWerbung, {KeyUp, KeyEnter}}),
       With(m, [](EventRecord& r) { Advert(r, 10); })},
      {"Zusatz, first item", m, Join({MenuZusatz, {KeyEnter}}), With(m, [](EventRecord& r) { Extra(r, 1); })},
      {"Zusatz, eighth item", m, Join({MenuZusatz, Times(7, KeyDown), {KeyEnter}}),
       With(m, [](EventRecord& r) { Extra(r, 8); })},
      {"Zusatz, ninth entry is staff, number 10", m, Join({MenuZusatz, {KeyUp, KeyEnter}}),
       With(m, [](EventRecord& r) { Extra(r, 10); })},
      {"a cash event becomes an advertising event", CashEvent(150, 1), Join({MenuWerbung, {KeyDown, KeyEnter}}),
       With(CashEvent(150, 1), [](EventRecord& r) { Advert(r, 2); })},
      {"Status AKTIV", m, Join({MenuStatus, {KeyEnter}}), With(m, [](EventRecord& r) { r.Active = 1; })},
      {"Status NICHT AKTIV", Mixed(1), Join({MenuStatus, {KeyDown, KeyEnter}}), Mixed(0)},
      {"Status AKTIV on a record without effect", Record({"leer"}, 0), Join({MenuStatus, {KeyEnter}}),
       Record({"leer"}, 0), true},
      {"Status NICHT AKTIV on a record without effect", Record({"leer"}, 1), Join({MenuStatus, {KeyDown, KeyEnter}}),
       Record({"leer"}, 0), true},
  });
  // clang-format on
}

TEST_F(EditForm, CancelStoresNothingButTheActivationCheckStillRuns) {
  // Active starts at 1 here, so a cancel that switched off a record with an effect would be
  // caught.
  const EventRecord m = Mixed(1);
  const EventRecord empty = Record({"leer"}, 1), emptyOff = Record({"leer"}, 0);
  // An amount that is empty, zero or not a number cancels the whole choice, even though the
  // direction was already answered. The check for an effect runs on every way out: a record
  // without one ends inactive and the notice waits, also when it was inactive before.
  RunCases({
      {"Esc in the main menu", m, {KeyEsc}, m},
      {"Esc in the article list", m, {MenuArtikel, KeyDown, KeyEsc}, m},
      {"Esc in the advertising list", m, Join({MenuWerbung, {KeyEsc}}), m},
      {"Esc in the extras list", m, Join({MenuZusatz, {KeyEsc}}), m},
      {"Esc in the status list", m, Join({MenuStatus, {KeyEsc}}), m},
      {"an empty amount", m, {MenuArtikel, KeyEnter, "R", KeyEnter}, m},
      {"an amount of 0", m, Join({MenuKonto, {"H", "0", KeyEnter}}), m},
      {"an amount of 0,0", m, Join({MenuKonto, {"H", "0,0", KeyEnter}}), m},
      {"an amount of -0", m, Join({MenuKonto, {"H", "-0", KeyEnter}}), m},
      {"an amount that is no number", m, Join({MenuKonto, {"H", "abc", KeyEnter}}), m},
      {"an amount with a second point", m, {MenuArtikel, KeyEnter, "H", "1,2,3", KeyEnter}, m},
      {"an empty amount left with Esc", m, {MenuArtikel, KeyEnter, "H", KeyEsc}, m},
      {"Esc in the main menu, no effect", empty, {KeyEsc}, emptyOff, true},
      {"Esc in a list, no effect", empty, {MenuArtikel, KeyEsc}, emptyOff, true},
      {"an empty amount, no effect", empty, Join({MenuKonto, {"H", KeyEnter}}), emptyOff, true},
      {"no effect and inactive already", emptyOff, {KeyEsc}, emptyOff, true},
  });
}

// Special keys arrive as two codes, 0 and then a scan code, and the question judges each code by
// itself. Up therefore answers with 72, the letter H, and Ins with 82, the letter R. Down (80) and
// Left (75) are P and K and leave the question open. These answers are part of the behaviour the
// test holds fast.
TEST_F(EditForm, TheDirectionQuestionJudgesEveryCodeItReads) {
  struct Case {
    const char* name;
    std::vector<Keys> answer;
    uint8_t direction;
  } cases[] = {
      {"H", {"H"}, 2},
      {"h", {"h"}, 2},
      {"R", {"R"}, 1},
      {"r", {"r"}, 1},
      {"the Up key: 0 and 72, an H", {KeyUp}, 2},
      {"the Ins key: 0 and 82, an R", {KeyIns}, 1},
      {"Esc, Enter and other letters are ignored", {KeyEsc, KeyEnter, "x", "J", "N", " ", "R"}, 1},
      {"keys whose second code is no H or R are ignored", {KeyF1, KeyAltH, KeyAltR, KeyDown, KeyLeft, "H"}, 2},
      {"umlauts are ignored", {"ä"_cp437, "Ö"_cp437, "h"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(Mixed());
    Script(Join({MenuKonto, c.answer, {"5", KeyEnter}}));
    // If the question passed over an answer it should take, the form would still be waiting when
    // the script ends, and ScriptExhausted would be thrown.
    ASSERT_NO_THROW(editor::EditFlags(1));
    EventRecord want = Mixed();
    // The 5 typed after the answer must arrive whole in the amount field, which shows that the
    // question took no key too many.
    Cash(want, 5, c.direction);
    EXPECT_EQ(RecordOnDisk(1), Bytes(want));
    EXPECT_EQ(platform::host::ScriptRemaining() + size_t(platform::KeysBuffered()), 0u);
  }
}

// The four corners of a window's frame.
void ExpectFrame(int x1, int y1, int x2, int y2, uint8_t attr = Normal) {
  // 201, 187, 200 and 188 are the double-line corners of code page 437. The colour is checked on
  // the upper left corner alone.
  EXPECT_EQ(CharAt(x1, y1), 201) << "(" << x1 << "," << y1 << ")";
  EXPECT_EQ(CharAt(x2, y1), 187) << "(" << x2 << "," << y1 << ")";
  EXPECT_EQ(CharAt(x1, y2), 200) << "(" << x1 << "," << y2 << ")";
  EXPECT_EQ(CharAt(x2, y2), 188) << "(" << x2 << "," << y2 << ")";
  EXPECT_EQ(AttrAt(x1, y1), attr);
}

// Which row of a list carries the bar, and that it spans the entry and a
// blank on either side.
void ExpectBar(int x, int y, int count, int highlighted, int barWidth) {
  // x is the column of the entry's text, so the bar runs from x - 1 to x - 2 + barWidth. In the
  // main menu x is 35 and the width 9, which gives columns 34 to 42, just inside the frame at 33
  // and 43. Both ends are tested on each row, the unlit rows included.
  for (int i = 1; i <= count; ++i) {
    uint8_t want = i == highlighted ? Highlight : Normal;
    EXPECT_EQ(AttrAt(x - 1, y + i - 1), want) << "entry " << i;
    EXPECT_EQ(AttrAt(x - 2 + barWidth, y + i - 1), want) << "entry " << i;
  }
}

TEST_F(EditForm, MenusOpenWhereTheyBelongOverTheMainMenu) {
  struct Case {
    const char* name;
    std::vector<Keys> keys;
    int x1, y1, x2, y2;  // the window of the list that waits
    int x, y;            // its first entry
    std::vector<std::string> entries;
  } cases[] = {
      // clang-format off
      {"main menu", {}, 33, 6, 43, 12, 35, 7, {"Artikel", "Konto  ", "Werbung", "Zusatz ", "Status "}},
      {"articles",
       {MenuArtikel},
       14, 7, 32, 20, 16, 8,
       {"Pommes Frites  ", "Würstchen      ", "Hot-Dog        ", "Cola           ", "Schoko-Eis     ",
        "Erdbeer-Eis    ", "Vanille-Eis    ", "Himbeer-Eis    ", "Zigaretten     ", "Brötchen       ",
        "Zeitung        ", "Lotterielos    "}},
      {"advertising", MenuWerbung, 6, 9, 32, 20, 8, 10,
       {"Handzettel (klein)     ", "Handzettel (mittel)    ", "Handzettel (gross)     ", "Plakate (fest)         ",
        "Plakate (laufend)      ", "Werbewand              ", "Zeitungswerbung (klein)", "Zeitungswerbung (gross)",
        "Radiowerbung           ", "Fernsehwerbung        "}},
      {"extras", MenuZusatz, 12, 10, 32, 20, 14, 11,
       {"Preistafel       ", "Zeitungsständer  ", "Supermülleimer   ", "Eiswürfelmaschine", "Dunstabzugshaube ",
        "Grosse Eistruhe  ", "Fritiermaschine  ", "Spülmaschine     ", "Mitarbeiter      "}},
      {"status", MenuStatus, 18, 11, 32, 14, 20, 12, {"AKTIV      ", "NICHT AKTIV"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(Mixed());
    Script(c.keys);
    // The script ends while the list waits for a key, and the exception leaves its window standing
    // for the checks below.
    EXPECT_THROW(editor::EditFlags(1), platform::host::ScriptExhausted);
    ExpectFrame(c.x1, c.y1, c.x2, c.y2);
    // The top edge must be an unbroken line; a title would interrupt it.
    EXPECT_EQ(Text(c.x1, c.y1, c.x2 - c.x1 + 1), "╔" + Repeat("═", c.x2 - c.x1 - 1) + "╗") << "no title";
    int count = int(c.entries.size());
    for (int i = 0; i < count; ++i) {
      const std::string& entry = c.entries[size_t(i)];
      // Width rather than size, because an umlaut takes two bytes in the source but one cell on
      // the screen.
      EXPECT_EQ(Text(c.x, c.y + i, Width(entry)), entry);
    }
    ExpectBar(c.x, c.y, count, 1, Width(c.entries[0]) + 2);
    // The lists end at column 32 and the main menu begins at 33, so its upper right corner must
    // still be there. The main menu's own case is left out, its frame having been checked already.
    if (c.x1 != 33) { EXPECT_EQ(CharAt(43, 6), 187) << "the main menu stays visible behind"; }
    EXPECT_EQ(platform::CursorShape(), platform::CursorShapeHidden);
  }
}

TEST_F(EditForm, TheBarWrapsAtBothEndsAndTheLastAdvertIsShorter) {
  Start(Mixed());
  Script(Join({MenuWerbung, {KeyUp}}));
  EXPECT_THROW(editor::EditFlags(1), platform::host::ScriptExhausted);
  // The tenth text is 22 cells wide and the others 23, so its bar is 24 wide and ends at column
  // 30, where the other bars reach 31.
  ExpectBar(8, 10, 10, 10, 24);
  EXPECT_EQ(AttrAt(31, 19), Normal) << "the tenth bar ends one column earlier";
  EXPECT_EQ(AttrAt(30, 19), Highlight);

  // Up from the first entry goes to the fifth, and Down from there returns to the first.
  Start(Mixed());
  Script({KeyUp, KeyDown});
  EXPECT_THROW(editor::EditFlags(1), platform::host::ScriptExhausted);
  ExpectBar(35, 7, 5, 1, 9);

  Start(Mixed());
  // The x, F1 and Left must not move the bar: three Down keys lead from entry 1 to entry 4.
  Script({KeyDown, KeyDown, "x", KeyF1, KeyLeft, KeyDown});
  EXPECT_THROW(editor::EditFlags(1), platform::host::ScriptExhausted);
  ExpectBar(35, 7, 5, 4, 9);
}

TEST_F(EditForm, QuestionsWaitInTheirWindowsWithTheCursorShown) {
  struct Case {
    const char* name;
    std::vector<Keys> keys;
    int x1, y1, x2, y2;
    std::string prompt;
    int fieldX;  // 0: no field; else the cursor waits on its first column
  } cases[] = {
      // clang-format off
      {"stock direction", {MenuArtikel, KeyEnter}, 18, 7, 62, 11, "Geht der Bestand (H)OCH oder (R)UNTER ? ", 0},
      {"Esc does not end the question", {MenuArtikel, KeyEnter, KeyEsc, KeyEsc}, 18, 7, 62, 11,
       "Geht der Bestand (H)OCH oder (R)UNTER ? ", 0},
      {"cash direction", MenuKonto, 18, 7, 62, 11, "Geht das Bargeld (H)OCH oder (R)UNTER ? ", 0},
      {"stock amount", {MenuArtikel, KeyEnter, "H"}, 22, 7, 57, 11, "Um wieviel (99999=ALLES) ?      ", 51},
      {"cash amount", Join({MenuKonto, {"R"}}), 29, 7, 50, 11, "Um wieviel ?      ", 44},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(Mixed());
    Script(c.keys);
    EXPECT_THROW(editor::EditFlags(1), platform::host::ScriptExhausted);
    ExpectFrame(c.x1, c.y1, c.x2, c.y2, 0x1E);
    EXPECT_EQ(Text(c.x1 + 2, c.y1, 9), " Abfrage ");
    // The prompt is centred on 80 columns with its trailing blanks counted: the stock direction
    // question has 40 characters and starts at column 20. size() may stand for cells because the
    // prompts are plain ASCII.
    int px = (80 - int(c.prompt.size())) / 2;
    std::string shown = c.prompt;
    // The input field covers the last five blanks of the prompt and shows them as dots. The dot is
    // more than one byte in UTF-8, so the width passed to Text comes from c.prompt, not from
    // shown.
    if (c.fieldX) shown = shown.substr(0, shown.size() - 5) + Repeat("·", 5);
    EXPECT_EQ(Text(px, 9, int(c.prompt.size())), shown);
    EXPECT_EQ(AttrAt(px, 9), Normal);
    EXPECT_EQ(platform::CursorShape(), platform::CursorShapeNormal);
    EXPECT_EQ(rt::WhereY(), 9);
    // Without a field the cursor waits right behind the prompt, for the 40 characters from column
    // 20 at column 60.
    EXPECT_EQ(rt::WhereX(), c.fieldX ? c.fieldX : px + int(c.prompt.size()));
    if (c.fieldX) { EXPECT_EQ(c.fieldX + 5, px + int(c.prompt.size())) << "the field ends with the prompt"; }
    ExpectFrame(33, 6, 43, 12);  // the main menu behind it all
  }
}

TEST_F(EditForm, PickListReturnsTheChosenNumberOrZero) {
  const std::array<std::string_view, 3> items = {"eins", "zwei", "drei"};
  struct Case {
    const char* name;
    std::vector<Keys> keys;
    int want;
  } cases[] = {
      {"Enter", {KeyEnter}, 1},
      {"Down", {KeyDown, KeyEnter}, 2},
      {"Up wraps to the last", {KeyUp, KeyEnter}, 3},
      {"Down wraps to the first", {KeyDown, KeyDown, KeyDown, KeyEnter}, 1},
      {"Up and Down", {KeyDown, KeyDown, KeyUp, KeyEnter}, 2},
      {"Esc", {KeyEsc}, 0},
      {"Esc after moving", {KeyDown, KeyEsc}, 0},
      {"other keys do nothing", {"x", " ", KeyF1, KeyHome, KeyEnd, KeyLeft, "2", KeyCtrlA, KeyEnter}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // PickList needs no event file, so a fresh machine takes the place of Start.
    testsupport::FreshMachine();
    Script(c.keys);
    EXPECT_EQ(editor::PickList(10, 5, 15, 1, 14, 11, 3, items), c.want);
    EXPECT_EQ(platform::host::ScriptRemaining(), 0u);
    // Three entries from row 5 fill rows 5 to 7, with the frame on rows 4 and 8.
    ExpectFrame(8, 4, 15, 8);
  }
  testsupport::FreshMachine();
  // No key is scripted here: an empty list has to return 0 at once instead of waiting.
  EXPECT_EQ(editor::PickList(10, 5, 15, 1, 14, 11, 5, std::span<const std::string_view>{}), 0) << "nothing to pick";
  Script({KeyUp, KeyEnter});
  // The count of 9 exceeds the three items given, so Up must wrap to 3 and not to 9.
  EXPECT_EQ(editor::PickList(10, 5, 15, 1, 14, 11, 9, items), 3) << "no more entries than given";
}

TEST_F(EditForm, AltFEditsTheCurrentRecord) {
  Start(Mixed());
  // The key carries no record number, so the record to edit has to be set here.
  editor::CurrentRecord = 1;
  Script(Join({{MenuArtikel}, Times(3, KeyDown), {KeyEnter, "H", "12", KeyEnter}}));
  // 33 is the scan code of the F key, which is what ALT-F delivers.
  editor::DispatchExtendedKey(33);
  // The ten bytes are the article 4, six bytes of amount, the direction 2 and two cleared flags.
  // In the amount, 0x84 is the exponent, 132 - 129 = 3, and 0x40 in the top byte makes the
  // mantissa 1.5, so 1.5 * 8 = 12. The length 10 is given because the string contains zero bytes.
  EXPECT_EQ(RecordOnDisk(1).substr(568, 10), std::string("\x04\x84\x00\x00\x00\x00\x40\x02\x00\x00", 10));
  // The view must show the record as stored: direction 2 appears as the upward arrow, and the rows
  // for the other kinds say that nothing is affected, although Mixed had set both flags.
  EXPECT_EQ(Text(16, 18, 4), "Cola");
  EXPECT_EQ(Text(60, 18, 5), "12 ▲ ");
  EXPECT_EQ(Text(16, 19, 16), "Nicht betroffen ");
  EXPECT_EQ(Text(60, 19, 2), "0 ");
  EXPECT_EQ(Text(16, 20, 16), "Nicht betroffen ");
  EXPECT_EQ(Text(60, 20, 16), "Nicht betroffen ");
  EXPECT_EQ(editor::CurrentRecord, 1);
}

}  // namespace
}  // namespace editortest
