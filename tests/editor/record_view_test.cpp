/*
 * Shows handmade records and reads the result back from the screen, cell by cell, as text and as
 * colour. Each record goes through a real event file, because ShowRecord takes its data from
 * there. The value areas are read through Value, which checks their colours along the way, so a
 * test that only compares text still fails on a wrong attribute. Later tests cover the text lines,
 * the mark, the position line, and what happens when the file or the record is missing.
 */
#include "editor/record_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "editor/event_file.h"
#include "editor/main_screen.h"
#include "platform/host/headless.h"
#include "runtime/console.h"
#include "runtime/numbers.h"
#include "runtime/program_end.h"
#include "screen/screen.h"
#include "tests/editor/editor_fixture.h"

namespace editortest {
namespace {

using namespace rt::literals;

using editor::EventRecord;
using platform::host::AttrAt;
using platform::host::CharAt;

// Background in the high four bits, foreground in the low four: Attr(14, 1) is 0x1E, yellow on
// blue. A background above 7 would reach the blink bit.
constexpr uint8_t Attr(uint8_t fg, uint8_t bg) { return uint8_t(bg << 4 | fg); }

// A value area as the user reads it: trailing blanks dropped. Every cell
// must be in the view's colours: text yellow on blue, blanks blue on blue.
std::string Value(int x, int y, int width) {
  std::string text = Text(x, y, width);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // Counted in cells from the right, not taken from text.size(), because arrows and umlauts need
  // several bytes in UTF-8: "12 ▲" is four cells but six bytes.
  int used = 0;
  for (int col = x + width - 1; col >= x; --col)
    if (CharAt(col, y) != ' ') {
      used = col - x + 1;
      break;
    }
  // Blanks inside the text count as text. For "12 ▲" at column 60, columns 60 to 63 must be yellow
  // on blue and the rest of the area blue on blue.
  for (int col = x; col < x + width; ++col)
    EXPECT_EQ(AttrAt(col, y), col < x + used ? Attr(14, 1) : Attr(1, 1)) << "column " << col << " row " << y;
  return text;
}

class RecordView : public EditorTest {
 protected:
  // The order matters: the file has to be in place before ShowRecord reads it, and the values are
  // written into the frame that DrawMainScreen draws.
  void Show(const std::vector<EventRecord>& records, int32_t n) {
    UseEventFile(Bytes(records));
    editor::DrawMainScreen();
    editor::ShowRecord(n);
  }
  void Show(const EventRecord& r) { Show(std::vector<EventRecord>{r}, 0); }
};

// Works on its own copy and returns it. The change is a plain function pointer, so a lambda passed
// here cannot capture anything.
EventRecord With(EventRecord r, void (*change)(EventRecord&)) {
  change(r);
  return r;
}

// One record and the text expected in each of the six value areas. An empty string means the area
// must be blank, as for a number that has no name.
struct EffectCase {
  const char* name;
  EventRecord record;
  const char* article;
  const char* quantity;
  const char* cash;
  const char* money;
  const char* advert;
  const char* extra;
};

TEST_F(RecordView, EffectRowsShowEachKindOfEvent) {
  const char* no = "Nicht betroffen";
  // Amounts are rounded to whole numbers for quantities and for the numbers that select a name:
  // 2.5 becomes 3, -2.5 becomes -3, and 0.6 selects advertising 1. A flag of 2 does not count as
  // set, so the cash row stays in force. 99999 reads "ALLES" for an article but stays a plain sum
  // for cash.
  const EffectCase cases[] = {
      // clang-format off
      {"Cola up", ArticleEvent(4, 12, 2), "Cola", "12 ▲", no, "0", no, no},
      {"all Pommes down", ArticleEvent(1, 99999, 1), "Pommes Frites", "ALLES ▼", no, "0", no, no},
      {"cash down", CashEvent(150, 1), no, "0", "Ist betroffen", "150.00 ▼", no, no},
      {"advertising 6", AdvertEvent(6), no, "0", no, "0", "Werbewand ▼", no},
      {"extra 10", ExtraEvent(10), no, "0", no, "0", no, "Mitarbeiter ▼"},
      {"article 13", ArticleEvent(13, 7, 2), "", "7 ▲", no, "0", no, no},
      {"halves round away from zero", ArticleEvent(2, 2.5, 1), "Würstchen", "3 ▼", no, "0", no, no},
      {"negative halves too", ArticleEvent(10, -2.5, 2), "Brötchen", "-3 ▲", no, "0", no, no},
      {"unknown direction has no arrow", ArticleEvent(12, 5, 7), "Lotterielos", "5", no, "0", no, no},
      {"advertising flag 2 leaves the cash concerned",
       With(CashEvent(0.5, 0), [](EventRecord& r) { r.AffectsAdvert = 2; }), no, "0", "Ist betroffen", "0.50", no, no},
      {"extra flag 2 as well", With(CashEvent(3, 2), [](EventRecord& r) { r.AffectsExtra = 2; }), no, "0",
       "Ist betroffen", "3.00 ▲", no, no},
      {"whole stock is no cash word", CashEvent(99999, 2), no, "0", "Ist betroffen", "99999.00 ▲", no, no},
      {"extra 9 has no name", ExtraEvent(9), no, "0", no, "0", no, ""},
      {"extra 2.5 rounds to 3", ExtraEvent(2.5), no, "0", no, "0", no, "Supermülleimer ▼"},
      {"advertising 11 has no name", AdvertEvent(11), no, "0", no, "0", "", no},
      {"advertising 0.6 rounds to 1", AdvertEvent(0.6), no, "0", no, "0", "Handzettel (klein) ▼", no},
      {"an arrow on an advertising record", With(AdvertEvent(9), [](EventRecord& r) { r.Direction = 1; }), no, "0",
       no, "0 ▼", "Radiowerbung ▼", no},
  };
  // clang-format on
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(c.name);
    Show(c.record);
    // The left areas run from column 16 to 49, the right ones from 60 to 79. All six are read for
    // every case, so a value in the wrong row or one that should not be there is caught too.
    EXPECT_EQ(Value(16, 18, 34), c.article);
    EXPECT_EQ(Value(60, 18, 20), c.quantity);
    EXPECT_EQ(Value(16, 19, 34), c.cash);
    EXPECT_EQ(Value(60, 19, 20), c.money);
    EXPECT_EQ(Value(16, 20, 34), c.advert);
    EXPECT_EQ(Value(60, 20, 20), c.extra);
    EXPECT_EQ(rt::TextAttr, Attr(14, 1)) << "the view ends in yellow on blue";
  }
}

TEST_F(RecordView, ARedrawClearsTheValuesOfTheRecordBefore) {
  // The first record fills the article and quantity areas, the second uses neither. Any letter or
  // digit left over would make the strings compared below longer.
  Show(std::vector<EventRecord>{ArticleEvent(3, 123456, 2), ExtraEvent(4)}, 0);
  editor::ShowRecord(1);
  EXPECT_EQ(Value(16, 18, 34), "Nicht betroffen");
  EXPECT_EQ(Value(60, 18, 20), "0");
  EXPECT_EQ(Value(60, 20, 20), "Eiswürfelmaschine ▼");
}

// Any 6-byte real, up to the largest exponent, shows inside its 20 cells
// and reads back as the amount; the labels around stay as they were.
TEST_F(RecordView, AmountsOfEverySizeStayInsideTheirCells) {
  // The first byte of a 6-byte real is its exponent, and 0 there means the number zero, so 1 is
  // the smallest used. With the largest mantissa the amount is just under 2 to the power of
  // (exponent - 128): about 4.29e9 for 160, twice that for 161 and 1.7e38 for 255.
  const uint8_t exponents[] = {255, 254, 200, 161, 160, 1};
  for (uint8_t exponent : exponents) {
    for (bool negative : {false, true}) {
      rt::Real48 amount{};
      amount.bytes[0] = exponent;
      std::memset(amount.bytes + 1, 0xFF, 5);
      // The top bit of the last byte is the sign. The memset has set it along with the mantissa,
      // so it is cleared for positive amounts.
      if (!negative) amount.bytes[5] &= 0x7F;
      for (int kind = 0; kind < 4; ++kind) {
        // clang-format off
        SCOPED_TRACE(testing::Message() << "exponent " << int(exponent) << (negative ? " negative" : "") << " kind " << kind);
        EventRecord r = kind == 0 ? ArticleEvent(5, 0, 2) : kind == 1 ? CashEvent(0, 1) : kind == 2 ? AdvertEvent(0) : ExtraEvent(0);
        // clang-format on
        r.Amount = amount;
        Show(r);
        int row = kind == 0 ? 18 : kind == 1 ? 19 : 20;
        // The right area comes first so that for articles and cash the string begins with the
        // number. Advertising and extras are not parsed; for them the colour checks in Value and
        // the labels below are what counts.
        std::string shown = Value(60, row, 20) + Value(16, row, 34);
        if (kind < 2) {
          // The number ends at the blank in front of the arrow.
          std::string number = shown.substr(0, shown.find(' '));
          double value = 0;
          // Starts at -1 so that a conversion that left it alone could not pass for a success,
          // which is 0.
          int code = -1;
          rt::ValReal(number, value, code);
          ASSERT_EQ(code, 0) << number;
          double expected = amount.ToDouble();
          // The relative part allows for digits lost in large amounts, the 0.5 for rounding to a
          // whole quantity. For exponent 1 the expected amount is almost zero and only the 0.5
          // matters.
          EXPECT_LE(std::fabs(value - expected), std::fabs(expected) * 1e-9 + 0.5) << number;
        }
        EXPECT_EQ(Text(6, 18, 9), "Artikel :");
        EXPECT_EQ(Text(6, 19, 9), "Konto   :");
        EXPECT_EQ(Text(6, 20, 9), "Werbung :");
        EXPECT_EQ(Text(50, 20, 9), "Zusatz  :");
        // The right areas end in column 79, so a number that was too long would soon run over the
        // edge into the next row.
        EXPECT_EQ(platform::host::RowText(21), std::string(80, ' '));
      }
    }
  }
}

TEST_F(RecordView, RoundedPlacesShowTheWholeThirtyTwoBitRange) {
  // The two ends of a signed 32-bit number, and one amount slightly above the upper end that still
  // rounds down to it. A 6-byte real has 40 significant bits, so nine are left for the .4 after
  // the 31 of the whole part.
  struct Case {
    double amount;
    const char* shown;
  } cases[] = {{2147483647.0, "2147483647 ▲"}, {-2147483648.0, "-2147483648 ▲"}, {2147483647.4, "2147483647 ▲"}};
  for (const Case& c : cases) {
    Show(ArticleEvent(1, c.amount, 2));
    EXPECT_EQ(Value(60, 18, 20), c.shown);
  }
}

TEST_F(RecordView, TextLinesFillTheirRowOverAShadedBackground) {
  std::string full(70, 'W');
  EventRecord r = Record({std::string("Über Nacht"_cp437), "", full});
  r.EventText[3].len = 200;  // claims more than its field holds
  std::memset(r.EventText[3].data, 'Q', 70);
  Show(r);
  std::string before = EventFileBytes();

  // Ten cells of text and two of shading; the Ü is one cell although it is two bytes in UTF-8.
  EXPECT_EQ(Text(6, 6, 12), "Über Nacht░░");
  EXPECT_EQ(Text(6, 7, 70), Repeat("░", 70));
  EXPECT_EQ(Text(6, 8, 70), full);
  EXPECT_EQ(Text(6, 9, 70), std::string(70, 'Q')) << "a damaged length shows the field, no more";
  EXPECT_EQ(CharAt(76, 9), ' ') << "the line ends in column 75";
  EXPECT_EQ(CharAt(78, 9), 186) << "the box edge stays";
  for (int col = 6; col <= 75; ++col) {
    // Row 7 holds the empty text and row 8 the full one, so between them they show the colours of
    // pure shading, light cyan on red, and of pure text, white on red.
    EXPECT_EQ(AttrAt(col, 7), Attr(11, 4));
    EXPECT_EQ(AttrAt(col, 8), Attr(15, 4));
  }
  // The ten letters of row 6 end in column 15, so the change of colour falls between 15 and 16.
  EXPECT_EQ(AttrAt(16, 6), Attr(11, 4));
  EXPECT_EQ(AttrAt(15, 6), Attr(15, 4));
  EXPECT_EQ(EventFileBytes(), before) << "showing a record never writes it";
}

TEST_F(RecordView, MarkTakesTheTopEdgeOfTheBox) {
  struct Case {
    uint8_t marked;
    std::string edge;
  } cases[] = {{1, "{MARKIERT}"}, {0, Repeat("═", 10)}, {2, Repeat("═", 10)}};
  for (const Case& c : cases) {
    EventRecord r = Record();
    r.Marked = c.marked;
    Show(r);
    EXPECT_EQ(Text(16, 4, 10), c.edge) << int(c.marked);
    for (int col = 16; col <= 25; ++col) EXPECT_EQ(AttrAt(col, 4), Attr(14, 7));
  }
  EventRecord marked = Record();
  marked.Marked = 1;
  Show(marked);
  // ToggleMark changes the record in the file and the view has to be shown again to pick that up.
  editor::ToggleMark(0);
  editor::ShowRecord(0);
  EXPECT_EQ(Text(16, 4, 10), Repeat("═", 10));
}

TEST_F(RecordView, PositionLineNamesNumberCountStateAndFile) {
  std::vector<EventRecord> records = Numbered(17);
  // Records count from 0, so index 2 is shown as 3/17. An Active byte of 5 reads as active just
  // like 1.
  records[2].Active = 1;
  records[3].Active = 0;
  records[4].Active = 5;
  UseEventFile(Bytes(records), "events.dat");
  std::string upper = screen::UpperCaseAscii(editor::EventFileName);
  editor::DrawMainScreen();
  struct Case {
    int32_t n;
    std::string line;
  } cases[] = {{2, "3/17 (AKTIV) ("}, {3, "4/17 (NICHT AKTIV) ("}, {4, "5/17 (AKTIV) ("}};
  for (const Case& c : cases) {
    editor::ShowRecord(c.n);
    std::string expected = c.line + rt::Cp437ToUtf8(upper) + ")";
    EXPECT_EQ(Text(18, 15, int(expected.size())), expected);
  }
  // The rest of the 50 cleared cells stays white on grey.
  UseEventFile(Bytes(Numbered(1)), "A");
  editor::ShowRecord(0);
  std::string shown = "1/1 (AKTIV) (" + rt::Cp437ToUtf8(screen::UpperCaseAscii(editor::EventFileName)) + ")";
  // The path of the test directory may use up the 50 cells. Without this condition the unsigned
  // subtraction below would wrap to a huge length.
  if (shown.size() < 50) {
    EXPECT_EQ(Text(18 + int(shown.size()), 15, 50 - int(shown.size())), std::string(50 - shown.size(), ' '));
  }
  for (int col = 18; col < 68; ++col) EXPECT_EQ(AttrAt(col, 15), Attr(15, 7)) << col;
}

// The position line on the screen against the file name's length: up to
// column 77 it is written whole; beyond, the name keeps its end behind
// "..." and the line ends with ")" in column 77. What a longer line left
// behind is cleared.
TEST_F(RecordView, APositionLineTooLongForTheBoxShortensTheNameAtItsStart) {
  const std::string prefix = "1/1 (AKTIV) (";
  struct Case {
    std::size_t length;  // of the whole line, were it written in full
    bool whole;
  } cases[] = {{59, true}, {60, true}, {61, false}, {62, false}, {200 + prefix.size() + 1, false}};
  // Drawn once, not for each case, so each line is written over the one before and has to clear
  // its remains itself.
  editor::DrawMainScreen();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::string name = dir.dos() + "\\";
    std::size_t nameLength = c.length - prefix.size() - 1;
    // The directory, at least one 'n' and ".dat" have to fit into the wanted length. With a longer
    // directory the subtraction below would wrap, so the test stops here instead.
    ASSERT_LT(name.size() + 4, nameLength);
    name += std::string(nameLength - name.size() - 4, 'n') + ".dat";
    UseEventFile(Bytes(Numbered(1)), name.substr(dir.dos().size() + 1));
    ASSERT_EQ(editor::EventFileName.size(), nameLength);
    editor::ShowRecord(0);
    std::string upper = rt::Cp437ToUtf8(screen::UpperCaseAscii(editor::EventFileName));
    std::string expected = prefix + upper + ")";
    // 13 cells of prefix, three dots and the bracket leave 43 for the end of the name, which fills
    // the 60 exactly.
    if (!c.whole) expected = prefix + "..." + upper.substr(upper.size() - (60 - prefix.size() - 4)) + ")";
    ASSERT_LE(expected.size(), 60u);
    expected.resize(60, ' ');  // the rest of the line up to the box's edge is blank
    EXPECT_EQ(Text(18, 15, 60), expected);
    EXPECT_EQ(Text(78, 15, 1), "║") << "the box's edge";
    EXPECT_EQ(Text(4, 16, 1), "═") << "nothing wrapped into the next row";
    for (int col = 18; col <= 77; ++col) EXPECT_EQ(AttrAt(col, 15), Attr(15, 7)) << col;
  }
  // After the longest line a short one: nothing of the longer one remains.
  UseEventFile(Bytes(Numbered(1)), "A");
  editor::ShowRecord(0);
  std::string shortLine = prefix + rt::Cp437ToUtf8(screen::UpperCaseAscii(editor::EventFileName)) + ")";
  ASSERT_LT(shortLine.size(), 50u);
  EXPECT_EQ(Text(18, 15, 60), shortLine + std::string(60 - shortLine.size(), ' '));
  // PositionLine builds the text without touching the screen: index 16 of 17 becomes 17/17, and
  // the name is put in capitals.
  EXPECT_EQ(editor::PositionLine(16, 17, 0, "c:\\x.dat"), "17/17 (NICHT AKTIV) (C:\\X.DAT)");
}

TEST_F(RecordView, WithoutItsFileNothingChanges) {
  Show(ArticleEvent(4, 12, 2));
  std::string screenBefore = ScreenBytes();
  EventRecord buffer = editor::RecordBuffer;
  // No file has this name. ShowRecord then returns without an error and leaves both the screen and
  // the record buffer alone, unlike a file that is merely too short, which the next test covers.
  editor::EventFileName = dir.dosFile("WEG.DAT");
  editor::ShowRecord(0);
  EXPECT_EQ(ScreenBytes(), screenBefore);
  EXPECT_EQ(Bytes(editor::RecordBuffer), Bytes(buffer));
}

TEST_F(RecordView, ARecordBeyondTheEndIsAReadError) {
  UseEventFile(Bytes(Numbered(2)));
  try {
    // Index 2 is the first beyond a file of two records. The read fails with run-time error 100,
    // which arrives here as a ProgramEnd exception.
    editor::ShowRecord(2);
    FAIL() << "no run-time error";
  } catch (const rt::ProgramEnd& end) { EXPECT_EQ(end.code, 100); }
}

}  // namespace
}  // namespace editortest
