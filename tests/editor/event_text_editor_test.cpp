/*
 * Tests the editor for a record's eight text lines by scripting keys and then reading both the
 * file and the screen. EditEventText takes the record number and returns on Esc, which stores the
 * lines; a script without Esc ends in ScriptExhausted and leaves the fields on the screen to be
 * looked at. The record under edit is number 1 of three, so changes that spill into a neighbour
 * show up. Its other fields hold unusual values that have to come back from the file byte for
 * byte.
 */
#include "editor/event_text_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/main_loop.h"
#include "platform/hardware/video.h"
#include "runtime/console.h"
#include "tests/editor/dialog_fixture.h"

namespace editortest {
namespace {

using namespace rt::literals;
using editor::EventRecord;
using platform::host::AttrAt;
using platform::host::CharAt;

// The record under edit: every byte behind the text carries something, as
// a record written by the game may.
EventRecord Busy() {
  EventRecord r = Record({"Zeile 1", "Zeile 2", "Zeile 3", "Zeile 4", "Zeile 5", "Zeile 6", "Zeile 7", "Zeile 8"});
  // Fills the unused rest of the line, 63 bytes behind "Zeile 1". If the editor showed or took
  // over bytes beyond the length, the ~ would appear in the text.
  for (auto& line : r.EventText) std::memset(line.data + line.len, '~', sizeof line.data - line.len);
  r.Article = 4;
  r.Amount = rt::Real48::FromDouble(12);
  r.Direction = 2;
  r.AffectsAdvert = 2;
  r.AffectsExtra = 3;
  r.SpareByte = 0x55;
  // Neither 0 nor 1, like the values in some of the other flags here, so an editor that tidied
  // flags on storing would be caught.
  r.Active = 5;
  // The factor 7 is odd, so the 199 bytes all differ, modulo 256 included. A byte moved or swapped
  // within the block cannot go unnoticed.
  for (int i = 0; i < 199; ++i) r.Reserved[i] = uint8_t(i * 7 + 1);
  r.Marked = 2;
  for (int i = 0; i < editor::SpareTextCount; ++i) r.SpareText[i] = "Reserve " + std::to_string(i);
  return r;
}

class EventTextEditor : public DialogTest {
 protected:
  void Start() { DialogTest::Start(Busy()); }
};

TEST_F(EventTextEditor, KeysMoveBetweenTheLinesAndEscStoresThemAll) {
  std::vector<Keys> sevenDown(7, KeyDown), eightEnters(8, KeyEnter);
  auto then = [](std::vector<Keys> keys, std::vector<Keys> more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
  };
  // A character typed first on a line replaces its text, which is why a plain "x" leaves just "x".
  // After a key that moves within the line, typing inserts instead: Home, "<", End, ">" gives
  // "<Zeile 1>".
  struct Case {
    const char* name;
    std::vector<Keys> keys;
    std::vector<std::pair<int, std::string>> changed;  // line, text afterwards
  } cases[] = {
      // clang-format off
      {"Esc at once", {KeyEsc}, {}},
      {"Up on line 1 keeps the line", {KeyUp, "x", KeyEsc}, {{1, "x"}}},
      {"Ctrl-A on line 1 too", {KeyCtrlA, "x", KeyEsc}, {{1, "x"}}},
      {"Down goes one line down", {KeyDown, "x", KeyEsc}, {{2, "x"}}},
      {"Ctrl-B like Down", {KeyCtrlB, KeyCtrlB, "x", KeyEsc}, {{3, "x"}}},
      {"Up goes one line up", {KeyDown, KeyDown, KeyUp, "x", KeyEsc}, {{2, "x"}}},
      {"Down on line 8 keeps the line", then(sevenDown, {KeyDown, "x", KeyEsc}), {{8, "x"}}},
      {"Enter goes one line down", {KeyEnter, "x", KeyEsc}, {{2, "x"}}},
      {"Enter on line 8 goes to line 1", then(eightEnters, {"x", KeyEsc}), {{1, "x"}}},
      {"Left and Right never leave the line", {KeyHome, KeyLeft, "<", KeyEnd, KeyRight, ">", KeyEsc}, {{1, "<Zeile 1>"}}},
      {"the 70th character stays on its line",
       {std::string(70, 'a'), KeyBackspace, "z", KeyEsc},
       {{1, std::string(69, 'a') + "z"}}},
      {"changes on lines left behind are stored",
       {"A", KeyDown, "B", KeyDown, KeyDown, "D", KeyUp, KeyEsc},
       {{1, "A"}, {2, "B"}, {4, "D"}}},
      {"Esc on the last line", then(sevenDown, {KeyEnd, " Ende", KeyEsc}), {{8, "Zeile 8 Ende"}}},
      {"umlauts and box characters", {"Würstchen für Ärger ╬"_cp437, KeyEsc}, {{1, std::string("Würstchen für Ärger ╬"_cp437)}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    Script(c.keys);
    editor::EditEventText(1);
    // Keys left over would mean that the editor returned before it reached the closing Esc.
    EXPECT_EQ(platform::host::ScriptRemaining(), 0u);

    std::string disk = RecordOnDisk(1);
    EventRecord got;
    std::memcpy(&got, disk.data(), sizeof got);
    for (int line = 1; line <= 8; ++line) {
      std::string want = "Zeile " + std::to_string(line);
      // Lines not listed as changed must keep their text, so every case also checks the lines it
      // never touched.
      for (const auto& [l, text] : c.changed)
        if (l == line) want = text;
      EXPECT_EQ(got.EventText[line - 1].str(), want) << "line " << line;
    }
    // The text lines end at byte 568. Everything behind them must be as it was, and so must both
    // neighbouring records and the size of the file.
    EXPECT_EQ(disk.substr(568), Bytes(records[1]).substr(568)) << "bytes 568..1084";
    EXPECT_EQ(RecordOnDisk(0), Bytes(records[0]));
    EXPECT_EQ(RecordOnDisk(2), Bytes(records[2]));
    EXPECT_EQ(EventFileBytes().size(), 3u * 1085);
    EXPECT_EQ(platform::CursorShape(), platform::CursorShapeHidden);
  }
}

TEST_F(EventTextEditor, ShowsTheLinesAsABlockOfFieldsWithTheCursorInTheCurrentOne) {
  struct Case {
    std::vector<Keys> keys;
    int line;  // where the cursor waits
    int column;
    std::string line2 = "Zeile 2";
  } cases[] = {{{}, 1, 6 + 7}, {{KeyDown, KeyDown}, 3, 6 + 7}, {{KeyDown, "ab"}, 2, 6 + 2, "ab"}, {{KeyHome}, 1, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "waiting on line " << c.line);
    Start();
    Script(c.keys);
    EXPECT_THROW(editor::EditEventText(1), platform::host::ScriptExhausted);
    for (int line = 1; line <= 8; ++line) {
      std::string text = line == 2 ? c.line2 : "Zeile " + std::to_string(line);
      int y = line + 5;
      EXPECT_EQ(Text(6, y, 70), text + Repeat("▒", 70 - int(text.size()))) << "line " << line;
      // The field is 70 cells wide, columns 6 to 75, in white on red whether or not a cell holds
      // text. The assertion stops at the first wrong cell instead of reporting hundreds.
      for (int x = 6; x <= 75; ++x) ASSERT_EQ(AttrAt(x, y), 0x4F) << "(" << x << "," << y << ")";
      EXPECT_EQ(CharAt(5, y), ' ') << "left of the block";
      EXPECT_EQ(CharAt(76, y), ' ') << "right of the block";
    }
    EXPECT_EQ(rt::WhereX(), c.column);
    EXPECT_EQ(rt::WhereY(), c.line + 5);
    EXPECT_EQ(platform::CursorShape(), platform::CursorShapeNormal);
  }
}

// Lines only another program writes: the codes the console carries out
// (bell, backspace, line feed, carriage return) and other control bytes.
// clang-format off
const std::string kBellAndBackspace = "AB\x07" "CD\x08" "E\x01" "F";  // AB•CD◘E☺F
const std::string kLineEnds = "1\n2\r3";                              // 1◙2♪3

// clang-format on
EventRecord WithControlBytes() {
  // Control bytes go into the first two lines so that one is the line being edited and the other
  // is merely displayed; the two may be drawn by different paths and must look alike.
  EventRecord r = Busy();
  r.EventText[0] = kBellAndBackspace;
  r.EventText[1] = kLineEnds;
  return r;
}

TEST_F(EventTextEditor, ControlBytesShowAsTheirGlyphsAsInTheRecordViewAndStayAsTheyWere) {
  // The literals are split behind their hex escapes because C++ reads on as long as hex digits
  // follow: "\x07CD" would be taken as a single escape. A control byte counts as one position like
  // any letter: three times Left from position 9 leads to 6, and the "x" goes in front of the E
  // with the cursor at 7.
  struct Case {
    const char* name;
    std::vector<Keys> keys;  // before the editor waits
    std::string line1;       // the bytes of line 1 afterwards
    int column;              // where the cursor then stands
  } cases[] = {
      // clang-format off
      {"as opened", {}, kBellAndBackspace, 6 + 9},
      {"typed in the middle", {KeyLeft, KeyLeft, KeyLeft, "x"}, "AB\x07" "CD\x08" "xE\x01" "F", 6 + 7},
      {"a control byte deleted", {KeyHome, KeyRight, KeyRight, KeyDel}, "ABCD\x08" "E\x01" "F", 6 + 2},
      {"Backspace behind one", {KeyHome, KeyRight, KeyRight, KeyRight, KeyRight, KeyRight, KeyRight, KeyBackspace},
       "AB\x07" "CDE\x01" "F", 6 + 5},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogTest::Start(WithControlBytes());
    // What the record view shows of the two lines, glyph by glyph.
    std::string viewed1 = Text(6, 6, 9), viewed2 = Text(6, 7, 5);
    // Read before the editor opens, while the record view is still on the screen, and kept to
    // compare with what the editor draws over it.
    EXPECT_EQ(viewed1, "AB•CD◘E☺F");
    EXPECT_EQ(viewed2, "1◙2♪3");

    Script(c.keys);
    EXPECT_THROW(editor::EditEventText(1), platform::host::ScriptExhausted);
    EXPECT_EQ(Text(6, 7, 70), viewed2 + Repeat("▒", 65)) << "a line not edited, as the view shows it";
    std::string shown;
    // Reads the raw character codes, not UTF-8, so each cell can be compared directly with the
    // byte stored in the line.
    for (int x = 6; x < 6 + int(c.line1.size()); ++x) shown += char(platform::host::CharAt(x, 6));
    EXPECT_EQ(shown, c.line1) << "every byte its own glyph";
    EXPECT_EQ(Text(6 + int(c.line1.size()), 6, 70 - int(c.line1.size())), Repeat("▒", 70 - int(c.line1.size())));
    EXPECT_EQ(rt::WhereX(), c.column) << "the cursor at the edit position";
    EXPECT_EQ(rt::WhereY(), 6);

    // Esc stores the bytes as they stand, the other line untouched.
    DialogTest::Start(WithControlBytes());
    // The run above broke off at its wait and stored nothing, so the same keys are played again on
    // a fresh record, this time with an Esc at the end.
    std::vector<Keys> keys = c.keys;
    keys.push_back(KeyEsc);
    Script(keys);
    editor::EditEventText(1);
    std::string disk = RecordOnDisk(1);
    EventRecord got;
    std::memcpy(&got, disk.data(), sizeof got);
    EXPECT_EQ(got.EventText[0].str(), c.line1);
    EXPECT_EQ(got.EventText[1].str(), kLineEnds);
  }
}

TEST_F(EventTextEditor, ADamagedLengthIsCutToTheLineAndStored) {
  EventRecord r = Record({"kurz"});
  // All 70 characters are set, so after the cut every one of them counts as text and must be
  // stored unchanged.
  std::memset(r.EventText[0].data, 'q', sizeof r.EventText[0].data);
  r.EventText[0].len = 200;
  UseEventFile(Bytes(r));
  Script({KeyEsc});
  editor::EditEventText(0);
  std::string disk = EventFileBytes();
  // Esc alone is enough to repair the length: 200 becomes 70, the most a line can hold. It is the
  // one byte that changes, since the characters and everything from byte 71 on compare equal.
  EXPECT_EQ(uint8_t(disk[0]), 70);
  EXPECT_EQ(disk.substr(1, 70), std::string(70, 'q'));
  EXPECT_EQ(disk.substr(71), Bytes(r).substr(71));
}

TEST_F(EventTextEditor, EnterAndAltEEditTheCurrentRecordAndShowItAgain) {
  struct Case {
    const char* name;
    bool extended;
    uint8_t code;
  } cases[] = {{"Enter", false, 13}, {"ALT-E", true, 18}};
  // Ordinary and extended codes have separate dispatchers, because the same number means different
  // keys: 18 is the scan code of E here but would be Ctrl-R as an ordinary character.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    editor::CurrentRecord = 1;
    Script({"Neu", KeyEsc});
    if (c.extended) editor::DispatchExtendedKey(c.code);
    else editor::DispatchKey(c.code);
    // The stored line begins with its length byte, 3, followed by the text.
    EXPECT_EQ(RecordOnDisk(1).substr(0, 4), "\x03Neu");
    // The record view fills the rest of a line with ░ and the editor with ▒, so the pattern tells
    // which of the two drew the screen last.
    EXPECT_EQ(Text(6, 6, 5), "Neu░░") << "the record view again, with its own background";
    EXPECT_EQ(Text(6, 7, 9), "Zeile 2░░");
    EXPECT_EQ(editor::CurrentRecord, 1);
    EXPECT_EQ(platform::CursorShape(), platform::CursorShapeHidden);
  }
}

}  // namespace
}  // namespace editortest
