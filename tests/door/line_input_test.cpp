/*
 * Feeds scripted keystrokes to door::LineInput on a simulated machine and compares what comes out:
 * the edited text, the returned code, the screen columns, the cursor and the bell count. Most of
 * the behaviour sits in one table of cases that a single parameterised body plays through;
 * separate tests cover power-on defaults, windows, raw output and idle calls. The keys are queued
 * before the call, since LineInput does not return until a key yields a code in its terminator
 * set. The field's settings are global variables of door, so each test starts from a fresh machine
 * and sets them afterwards.
 */
#include "door/line_input.h"

#include <gtest/gtest.h>

#include <cctype>
#include <initializer_list>
#include <string>
#include <vector>

#include "door/door_core.h"
#include "platform/bios/keyboard.h"
#include "platform/drivers/multitasker_probes.h"
#include "platform/hardware/interrupts.h"
#include "runtime/console.h"
#include "tests/support/support.h"

using namespace rt::literals;
using platform::host::AttrAt;
using platform::host::BellCount;
using platform::host::CharAt;

namespace {

// One scripted key: a typed character, or 0 and a second code.
struct Key {
  // Nonzero means a complete key in one code; 0 announces that the key is told by scan instead.
  uint8_t ch;
  uint8_t scan;
};
// Builds a key that is read as 0 followed by the second code, so Ext('x') must not type an x,
// which the last row of the table checks.
constexpr Key Ext(uint8_t scan) { return {0, scan}; }
constexpr Key Home = Ext(71), End = Ext(79), Left = Ext(75), Right = Ext(77), Up = Ext(72), Down = Ext(80),
              ShiftTab = Ext(15), Ins = Ext(82), Del = Ext(83), CtrlLeft = Ext(115), CtrlRight = Ext(116), F1 = Ext(59);
// These have a nonzero ch and so count as characters, not extended keys. That is why CtrlA gives
// code 1 directly, the same code that Up gives by way of its second code 72.
constexpr Key Enter{13, 28}, Esc{27, 1}, Backspace{8, 14}, CtrlY{25, 21}, CtrlV{22, 47}, CtrlA{1, 30};

// A run of keys: a text typed key by key, or one key.
struct Keys {
  // The constructors below are deliberately usable as implicit conversions: a list such as {Left,
  // "x", Enter} becomes three runs, and the test plays them in order as one script.
  std::vector<Key> keys;
  Keys(const char* text) {
    // Stops at the terminating zero, so a typed text cannot contain code 0. The cast keeps codes
    // from 128 up, such as \xff, positive where char is signed.
    for (const char* c = text; *c; ++c) keys.push_back({uint8_t(*c), 0});
  }
  // Takes its length from the view instead of looking for a zero. The scan code is 0 here as well,
  // since typed text is told by its character.
  Keys(std::string_view text) {
    for (char c : text) keys.push_back({uint8_t(c), 0});
  }
  Keys(Key k) : keys{k} {}
};

// Leaves out the control codes 0 to 31, so a typed \x10 is refused with a bell, but includes the
// backtick (96), which RefuseBacktick then has to turn away separately.
constexpr rt::CharSet Printable = rt::CharSet::Range(32, 255);
// The codes of Up (1), Down (2), Enter (13) and Esc (27). As 0, 4, 5 and 6 are missing, cursor
// moves, the field's edges and a filled field do not end the input under this set.
constexpr rt::CharSet EditorTerminators = rt::CharSet::Of("\x01\x02\r\x1b");
// The set comes in by value, so adding codes leaves the constant it was built from unchanged.
constexpr rt::CharSet Also(rt::CharSet set, std::initializer_list<uint8_t> codes) {
  for (uint8_t c : codes) set.Add(c);
  return set;
}
// Starts from the empty set, so not even Enter ends the input unless 13 is listed. A case with
// Only({4}) must therefore finish on a key that gives 4.
constexpr rt::CharSet Only(std::initializer_list<uint8_t> codes) { return Also(rt::CharSet(), codes); }

// Column 10 leaves room for a mark at column 9, to the left of the field.
constexpr int FieldX = 10, FieldY = 5;
// Set just before the call and expected in each column of the field after it, whether the column
// shows text or pad.
constexpr uint8_t FieldAttr = 0x4F;
// Must differ from Outside, or an unpainted column could not be told from a padded one.
constexpr char Pad = '.';
constexpr char Outside = '#';

// Rows use designated initializers, which C++ requires in the order of declaration, so moving a
// member here breaks rows that name it. A member added with a default leaves the existing rows
// valid.
struct Case {
  const char* name;
  std::string text;
  // Is narrowed to uint8_t for the call, so keep it within 0 to 255. 0 is a valid width and has
  // its own row.
  int maxLen = 5;
  std::vector<Keys> keys;
  std::string want;  // the text afterwards
  // The value LineInput returns: the terminator that ended the input, for instance 13 for Enter or
  // 6 when typing reached the last column.
  int code;
  // Needs exactly maxLen characters, pads included: "ab" in a field of five is written "ab...".
  std::string screen;  // the field's columns afterwards
  // Counted from 0, so it can equal maxLen: a full field of five ends with pos 5 and the cursor on
  // column 15, just behind the field.
  int pos;             // characters left of the cursor afterwards
  int bells = 0;
  rt::CharSet terminators = EditorTerminators;
  rt::CharSet allowed = Printable;
  // This and the three switches after it are copied to the door variables of the same meaning
  // before the call; the defaults match those that power-on gives.
  bool insertDefault = true;
  bool cursorAtEnd = true;
  bool eraseOnFirstKey = true;
  bool refuseBacktick = true;
};

// The last key of each script has to end the input and no earlier key may, as the body checks for
// leftovers. Many scripts open with Home or End because a move cancels the erase on the first key.
// Example, overwriting a full field: "abcde" starts with the cursor behind e, Left twice puts it
// on d, Ins turns insert off, x and y replace d and e, and z finds no column left and rings the
// bell, giving "abcxy", pos 5, one bell.
const Case Cases[] = {
    // Start of a call.
    // clang-format off
    {.name = "a text longer than the field is cut, also on Esc", .text = "abcdefg", .keys = {Esc},
     .want = "abcde", .code = 27, .screen = "abcde", .pos = 5},
    {.name = "Enter alone keeps the text", .text = "abc", .keys = {Enter}, .want = "abc", .code = 13,
     .screen = "abc..", .pos = 3},
    {.name = "cursor on the first column when not at the end", .text = "abc", .keys = {Enter}, .want = "abc",
     .code = 13, .screen = "abc..", .pos = 0, .cursorAtEnd = false},

    // clang-format on
    // Erase on the first key.
    // clang-format off
    {.name = "the first typed character replaces the text", .text = "abc", .keys = {"x", Enter}, .want = "x",
     .code = 13, .screen = "x....", .pos = 1},
    {.name = "a move first keeps the text", .text = "abc", .keys = {Left, "x", Enter}, .want = "abxc", .code = 13,
     .screen = "abxc.", .pos = 3},
    {.name = "a refused first key ends the erase as well", .text = "12", .keys = {"a3", Enter}, .want = "123",
     .code = 13, .screen = "123..", .pos = 3, .bells = 1, .allowed = rt::CharSet::Range('0', '9')},
    {.name = "the first key replaces even a full field", .text = "abcde", .keys = {"x", Enter}, .want = "x",
     .code = 13, .screen = "x....", .pos = 1},
    {.name = "Backspace as the first key does not erase", .text = "abc", .keys = {Backspace, Enter},
     .want = "ab", .code = 13, .screen = "ab...", .pos = 2},
    {.name = "the first key replaces in overwrite mode too", .text = "abc", .keys = {"x", Enter}, .want = "x",
     .code = 13, .screen = "x....", .pos = 1, .insertDefault = false},
    {.name = "without erase the first key is inserted at the start", .text = "abc", .keys = {"x", Enter},
     .want = "xabc", .code = 13, .screen = "xabc.", .pos = 1, .cursorAtEnd = false, .eraseOnFirstKey = false},

    // clang-format on
    // Insert and overwrite at a full field.
    // clang-format off
    {.name = "insert into a full field is refused wherever the cursor stands", .text = "abcde",
     .keys = {Home, "x", Right, "y", End, "z", Enter}, .want = "abcde", .code = 13, .screen = "abcde", .pos = 5,
     .bells = 3},
    {.name = "overwrite in a full field replaces until the end", .text = "abcde",
     .keys = {Left, Left, Ins, "xyz", Enter}, .want = "abcxy", .code = 13, .screen = "abcxy", .pos = 5,
     .bells = 1},
    {.name = "overwrite replaces, and grows the text at its end", .text = "abc", .keys = {Home, "x", End, "yz", Enter},
     .want = "xbcyz", .code = 13, .screen = "xbcyz", .pos = 5, .insertDefault = false},
    {.name = "Ctrl-V switches to overwrite", .text = "abc", .keys = {Home, CtrlV, "x", Enter}, .want = "xbc",
     .code = 13, .screen = "xbc..", .pos = 1},
    {.name = "Ins twice is insert again", .text = "abc", .keys = {Home, Ins, Ins, "x", Enter}, .want = "xabc",
     .code = 13, .screen = "xabc.", .pos = 1},

    // clang-format on
    // Code 6.
    // clang-format off
    {.name = "typing up to the last column gives 6", .text = "abc", .keys = {End, "de"}, .want = "abcde", .code = 6,
     .screen = "abcde", .pos = 5, .terminators = Also(EditorTerminators, {6})},
    {.name = "6 outside the terminators keeps the field open; the next character is refused", .text = "abc",
     .keys = {End, "def", Enter}, .want = "abcde", .code = 13, .screen = "abcde", .pos = 5, .bells = 1},
    {.name = "filling the field from the middle gives no 6", .text = "abc", .keys = {Home, "xy", Enter},
     .want = "xyabc", .code = 13, .screen = "xyabc", .pos = 2, .terminators = Also(EditorTerminators, {6})},
    {.name = "a field of one column", .text = "", .maxLen = 1, .keys = {"ab", Enter}, .want = "a", .code = 13,
     .screen = "a", .pos = 1, .bells = 1},
    {.name = "a field of no column takes nothing", .text = "abc", .maxLen = 0, .keys = {"x", Enter}, .want = "",
     .code = 13, .screen = "", .pos = 0, .bells = 1},

    // clang-format on
    // Left and Right at the edges and away from them.
    // clang-format off
    {.name = "Left on the first column gives 4", .text = "abc", .keys = {Home, Left}, .want = "abc", .code = 4,
     .screen = "abc..", .pos = 0, .terminators = Only({4})},
    {.name = "Left on the first column does nothing otherwise", .text = "abc", .keys = {Home, Left, "x", Enter},
     .want = "xabc", .code = 13, .screen = "xabc.", .pos = 1},
    {.name = "Right behind the text gives 5", .text = "abc", .keys = {Right}, .want = "abc", .code = 5,
     .screen = "abc..", .pos = 3, .terminators = Only({5})},
    {.name = "Right behind the text does nothing otherwise", .text = "abc", .keys = {Right, "x", Enter},
     .want = "abcx", .code = 13, .screen = "abcx.", .pos = 4},
    {.name = "Left away from the edge gives 0", .text = "abc", .keys = {Left}, .want = "abc", .code = 0,
     .screen = "abc..", .pos = 2, .terminators = Only({0, 4})},
    {.name = "Right away from the edge gives 0", .text = "abc", .keys = {Right}, .want = "abc", .code = 0,
     .screen = "abc..", .pos = 1, .terminators = Only({0, 5}), .cursorAtEnd = false},

    // clang-format on
    // Moves with 0 as a terminator end after their action.
    // clang-format off
    {.name = "Home", .text = "abc", .keys = {Home}, .want = "abc", .code = 0, .screen = "abc..", .pos = 0,
     .terminators = Only({0})},
    {.name = "End", .text = "abc", .keys = {End}, .want = "abc", .code = 0, .screen = "abc..", .pos = 3,
     .terminators = Only({0}), .cursorAtEnd = false},
    {.name = "Ins", .text = "abc", .keys = {Ins}, .want = "abc", .code = 0, .screen = "abc..", .pos = 3,
     .terminators = Only({0})},
    {.name = "Del", .text = "abc", .keys = {Del}, .want = "bc", .code = 0, .screen = "bc...", .pos = 0,
     .terminators = Only({0}), .cursorAtEnd = false},
    {.name = "word left", .text = "ab cd", .keys = {CtrlLeft}, .want = "ab cd", .code = 0, .screen = "ab cd",
     .pos = 3, .terminators = Only({0})},
    {.name = "word right", .text = "ab cd", .keys = {CtrlRight}, .want = "ab cd", .code = 0, .screen = "ab cd",
     .pos = 3, .terminators = Only({0}), .cursorAtEnd = false},

    // clang-format on
    // Word moves.
    // clang-format off
    {.name = "word left lands on the start of each word", .text = "one two  three", .maxLen = 20,
     .keys = {CtrlLeft, CtrlLeft, "X", Enter}, .want = "one Xtwo  three", .code = 13,
     .screen = "one Xtwo  three.....", .pos = 5},
    {.name = "word left from inside a word goes to its start", .text = "one two", .maxLen = 10,
     .keys = {Left, CtrlLeft, "X", Enter}, .want = "one Xtwo", .code = 13, .screen = "one Xtwo..", .pos = 5},
    {.name = "word left over leading blanks stops on column 1", .text = "  ab", .maxLen = 6,
     .keys = {CtrlLeft, CtrlLeft, CtrlLeft, "X", Enter}, .want = "X  ab", .code = 13, .screen = "X  ab.", .pos = 1},
    {.name = "word left onto a word of one letter", .text = "ab c", .maxLen = 6, .keys = {CtrlLeft, "X", Enter},
     .want = "ab Xc", .code = 13, .screen = "ab Xc.", .pos = 4},
    {.name = "word right lands on the start of the next word", .text = "one two  three", .maxLen = 20,
     .keys = {Home, CtrlRight, CtrlRight, "X", Enter}, .want = "one two  Xthree", .code = 13,
     .screen = "one two  Xthree.....", .pos = 10},
    {.name = "word right from blanks skips them", .text = "a   b", .maxLen = 8,
     .keys = {Home, Right, CtrlRight, "X", Enter}, .want = "a   Xb", .code = 13, .screen = "a   Xb..", .pos = 5},
    {.name = "word right past the last word stops behind the text", .text = "one two", .maxLen = 10,
     .keys = {Home, CtrlRight, CtrlRight, CtrlRight, "X", Enter}, .want = "one twoX", .code = 13,
     .screen = "one twoX..", .pos = 8},

    // clang-format on
    // Ctrl-Y.
    // clang-format off
    {.name = "Ctrl-Y clears the field from any position", .text = "abc", .keys = {Left, Left, CtrlY, Enter},
     .want = "", .code = 13, .screen = ".....", .pos = 0},
    {.name = "typing after Ctrl-Y starts on column 1", .text = "abc", .keys = {Left, CtrlY, "x", Enter},
     .want = "x", .code = 13, .screen = "x....", .pos = 1},
    {.name = "Ctrl-Y as a terminator", .text = "abc", .keys = {CtrlY}, .want = "", .code = 25, .screen = ".....",
     .pos = 0, .terminators = Only({25})},

    // clang-format on
    // Backspace and Del.
    // clang-format off
    {.name = "Backspace on column 1 does nothing and gives 8", .text = "abc", .keys = {Home, Backspace},
     .want = "abc", .code = 8, .screen = "abc..", .pos = 0, .terminators = Only({8})},
    {.name = "Backspace inside the text closes the gap", .text = "abc", .keys = {Left, Backspace, Enter},
     .want = "ac", .code = 13, .screen = "ac...", .pos = 1},
    {.name = "Del behind the last character changes nothing", .text = "abc", .keys = {Del, Enter}, .want = "abc",
     .code = 13, .screen = "abc..", .pos = 3},
    {.name = "Del under the cursor closes the gap", .text = "abc", .keys = {Home, Right, Del, Enter}, .want = "ac",
     .code = 13, .screen = "ac...", .pos = 1},

    // clang-format on
    // The backtick.
    // clang-format off
    {.name = "the backtick is refused although allowed", .text = "abc", .keys = {"`", Enter}, .want = "abc",
     .code = 13, .screen = "abc..", .pos = 3, .bells = 1},
    {.name = "the backtick is typed when not refused", .text = "abc", .keys = {"`", Enter}, .want = "`", .code = 13,
     .screen = "`....", .pos = 1, .refuseBacktick = false},

    // clang-format on
    // Characters that end the input.
    // clang-format off
    {.name = "an allowed terminator is entered, then ends the input", .text = "abc", .keys = {"q"}, .want = "q",
     .code = 'q', .screen = "q....", .pos = 1, .terminators = Also(EditorTerminators, {'q'})},
    {.name = "an allowed terminator that fills the field gives 6", .text = "abcd", .keys = {End, "q"},
     .want = "abcdq", .code = 6, .screen = "abcdq", .pos = 5, .terminators = Also(EditorTerminators, {'q', 6})},
    {.name = "an allowed terminator that fills the field goes on without 6", .text = "abcd", .keys = {End, "q", Enter},
     .want = "abcdq", .code = 13, .screen = "abcdq", .pos = 5, .terminators = Also(EditorTerminators, {'q'})},
    {.name = "Esc keeps the text as edited", .text = "abc", .keys = {Left, "x", Esc}, .want = "abxc", .code = 27,
     .screen = "abxc.", .pos = 3},
    {.name = "Ctrl-A ends the field silently, like Up", .text = "abc", .keys = {CtrlA}, .want = "abc", .code = 1,
     .screen = "abc..", .pos = 3},
    {.name = "a character outside Allowed rings the bell", .text = "ab", .keys = {End, "\x10\xff", Enter},
     .want = "ab\xff", .code = 13, .screen = "ab\xff..", .pos = 3, .bells = 1},
    {.name = "CP437 letters are typed like any other", .text = "", .keys = {"äöüß"_cp437, Enter},
     .want = std::string("äöüß"_cp437), .code = 13, .screen = std::string("äöüß"_cp437) + ".", .pos = 4},

    // clang-format on
    // Extended keys that only give a code.
    // clang-format off
    {.name = "Up", .text = "abc", .keys = {Up}, .want = "abc", .code = 1, .screen = "abc..", .pos = 3},
    {.name = "Down", .text = "abc", .keys = {Down}, .want = "abc", .code = 2, .screen = "abc..", .pos = 3},
    {.name = "Shift-Tab", .text = "abc", .keys = {ShiftTab}, .want = "abc", .code = 3, .screen = "abc..", .pos = 3,
     .terminators = Only({3})},
    {.name = "Shift-Tab does not end an editor field", .text = "abc", .keys = {ShiftTab, Enter}, .want = "abc",
     .code = 13, .screen = "abc..", .pos = 3},
    {.name = "extended second code 1", .text = "abc", .keys = {Ext(1)}, .want = "abc", .code = 1, .screen = "abc..",
     .pos = 3, .terminators = Only({1, 2, 3, 4, 5})},
    {.name = "extended second code 2", .text = "abc", .keys = {Ext(2)}, .want = "abc", .code = 2, .screen = "abc..",
     .pos = 3, .terminators = Only({1, 2, 3, 4, 5})},
    {.name = "extended second code 3", .text = "abc", .keys = {Ext(3)}, .want = "abc", .code = 3, .screen = "abc..",
     .pos = 3, .terminators = Only({1, 2, 3, 4, 5})},
    {.name = "extended second code 4", .text = "abc", .keys = {Ext(4)}, .want = "abc", .code = 4, .screen = "abc..",
     .pos = 3, .terminators = Only({1, 2, 3, 4, 5})},
    {.name = "extended second code 5", .text = "abc", .keys = {Ext(5)}, .want = "abc", .code = 5, .screen = "abc..",
     .pos = 3, .terminators = Only({1, 2, 3, 4, 5})},
    {.name = "any other extended key gives 0", .text = "abc", .keys = {F1}, .want = "abc", .code = 0,
     .screen = "abc..", .pos = 3, .terminators = Only({0})},
    {.name = "second code 6 gives 0, not 6", .text = "abc", .keys = {Ext(6), Enter}, .want = "abc", .code = 13,
     .screen = "abc..", .pos = 3, .terminators = Only({6, 13})},
    // A text from a file may hold the codes a terminal carries out: each
    // shows as its glyph in its own column, and stays as it was.
    {.name = "bell and backspace in the text show as themselves", .text = "a\x07" "b\x08", .maxLen = 6,
     .keys = {Enter}, .want = "a\x07" "b\x08", .code = 13, .screen = "a\x07" "b\x08..", .pos = 4},
    {.name = "typed in front of control bytes, the field stays in step", .text = "a\x07\x08" "b", .maxLen = 6,
     .keys = {Home, Right, "x", Enter}, .want = "ax\x07\x08" "b", .code = 13, .screen = "ax\x07\x08" "b.", .pos = 2},
    {.name = "line ends in the text, taken out with Del and Backspace", .text = "\n\r\x07", .maxLen = 6,
     .keys = {Home, Del, End, Backspace, Enter}, .want = "\r", .code = 13, .screen = "\r.....", .pos = 1},
    {.name = "an extended key never types its second code", .text = "abc", .keys = {Ext('x'), Enter}, .want = "abc",
     .code = 13, .screen = "abc..", .pos = 3},
};
// clang-format on

class LineInputKeys : public ::testing::TestWithParam<Case> {
 protected:
  // FreshMachine comes first because it resets the program's variables, including the field
  // settings; whatever a test wants to change has to be set after this has run.
  void SetUp() override {
    testsupport::FreshMachine();
    platform::SetEnvironmentProfile(platform::ProfilePlainDos());
    door::DoorInit();
  }
};

// Plays one row: settings, script, marked screen line, call, comparisons. The checks are EXPECT
// and not ASSERT, so a failing row reports all its differences at once.
TEST_P(LineInputKeys, TextCodeAndScreen) {
  const Case& c = GetParam();
  door::EraseOnFirstKey = c.eraseOnFirstKey;
  door::CursorAtEnd = c.cursorAtEnd;
  door::InsertDefault = c.insertDefault;
  door::RefuseBacktick = c.refuseBacktick;
  // The runs are flattened into one script before the call, as nothing can be queued while
  // LineInput is waiting for keys.
  for (const Keys& run : c.keys)
    for (Key k : run.keys) platform::host::ScriptKey(k.ch, k.scan);

  // Marks around the field show any write outside it.
  rt::GotoXY(FieldX - 1, FieldY);
  // One mark to the left, maxLen columns under the field, two to the right. With maxLen 5 that
  // fills columns 9 to 16 around the field in 10 to 14. The field's own columns start as marks
  // too, so a column LineInput fails to paint shows up as '#' in the comparison.
  rt::Write(std::string(size_t(c.maxLen) + 3, Outside));
  // Writing the marks moved the cursor, and LineInput opens its field where the cursor stands.
  rt::GotoXY(FieldX, FieldY);
  // Set after the marks are written, so that finding this colour in the field proves LineInput
  // wrote there.
  rt::TextAttr = FieldAttr;

  // LineInput edits its argument in place, while the row is const, so it works on a copy.
  std::string text = c.text;
  uint8_t code = door::LineInput(text, uint8_t(c.maxLen), c.allowed, c.terminators, Pad);

  EXPECT_EQ(text, c.want);
  EXPECT_EQ(code, c.code);
  std::string screen;
  // For maxLen 0 the loop does not run and screen stays empty, which matches that row's empty
  // expectation.
  for (int x = FieldX; x < FieldX + c.maxLen; ++x) {
    screen += char(CharAt(x, FieldY));
    EXPECT_EQ(AttrAt(x, FieldY), FieldAttr) << "column " << x;
  }
  EXPECT_EQ(screen, c.screen);
  EXPECT_EQ(CharAt(FieldX - 1, FieldY), Outside);
  // The first column behind the field; for maxLen 0 this is column 10 itself, where nothing may be
  // written.
  EXPECT_EQ(CharAt(FieldX + c.maxLen, FieldY), Outside);
  // Cursor columns count from 1 at the screen edge here, as no window is open: pos 0 means column
  // 10.
  EXPECT_EQ(rt::WhereX(), FieldX + c.pos);
  EXPECT_EQ(rt::WhereY(), FieldY);
  EXPECT_EQ(BellCount(), c.bells);
  // The input ended on the last key of the script, not before it.
  EXPECT_EQ(platform::host::ScriptRemaining(), 0u);
  // Together with the script count this looks at each place where a key could be left over: the
  // keyboard buffer, and what the console still reports as pending.
  EXPECT_EQ(platform::KeysBuffered(), 0);
  EXPECT_FALSE(rt::KeyPressed());
}

// Googletest takes only ASCII letters, digits and underscores in these names, so anything else
// becomes '_': "word left" turns into "word_left". Names must stay unique after that, so two rows
// may not differ in punctuation alone. The cast is needed because std::isalnum is undefined for
// negative values.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p) name += std::isalnum(uint8_t(*p)) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Scripts, LineInputKeys, ::testing::ValuesIn(Cases), CaseName);

// The same starting state as the table's fixture, for tests that need a window, an output hook or
// a loop of their own.
class LineInputField : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::FreshMachine();
    platform::SetEnvironmentProfile(platform::ProfilePlainDos());
    door::DoorInit();
  }
};

// A program's settings of the field go with a power-on, as every other
// variable of the program does.
TEST_F(LineInputField, PowerOnGivesTheSettingsBack) {
  // All four are set to the opposite of their power-on value, so a reset that skips one of them is
  // noticed.
  door::EraseOnFirstKey = door::CursorAtEnd = door::InsertDefault = door::RefuseBacktick = false;
  testsupport::FreshMachine();
  EXPECT_TRUE(door::EraseOnFirstKey);
  EXPECT_TRUE(door::CursorAtEnd);
  EXPECT_TRUE(door::InsertDefault);
  EXPECT_TRUE(door::RefuseBacktick);
  // And a field after it behaves so: the first key replaces the text.
  for (Key k : {Key{'x', 0}, Enter}) platform::host::ScriptKey(k.ch, k.scan);
  // Had the erase stayed off, x would have been added to "abc" and not replaced it.
  std::string text = "abc";
  EXPECT_EQ(door::LineInput(text, 8, Printable, EditorTerminators, ' '), 13);
  EXPECT_EQ(text, "x");
}

// The field is placed by the caller inside whatever window is open; every
// move is relative to it.
TEST_F(LineInputField, WorksInsideAWindow) {
  // The window's top left corner is screen column 21, row 3, so position 5, 2 inside it is column
  // 21 + 5 - 1 = 25 and row 3 + 2 - 1 = 4.
  rt::Window(21, 3, 60, 10);
  rt::GotoXY(5, 2);  // screen column 25, row 4
  // Home keeps the text from being erased, Right goes behind a, X gives "aXbc", End and Y give
  // "aXbcY" with five characters left of the cursor, and two Lefts leave three.
  for (Key k : {Home, Right, Key{'X', 0}, End, Key{'Y', 0}, Left, Left, Enter}) platform::host::ScriptKey(k.ch, k.scan);
  std::string text = "abc";
  EXPECT_EQ(door::LineInput(text, 8, Printable, EditorTerminators, char(250)), 13);
  EXPECT_EQ(text, "aXbcY");
  // TextAt is given screen coordinates, whereas WhereX and WhereY below answer relative to the
  // window. Five characters and three pads fill the width of 8; code 250 is the middle dot in
  // CP437.
  EXPECT_EQ(platform::host::TextAt(25, 4, 8), "aXbcY···");
  EXPECT_EQ(rt::WhereX(), 5 + 3);
  EXPECT_EQ(rt::WhereY(), 2);
}

// What goes to the screen output: the text, the pad run, and per key only
// the characters its redraw needs (cursor moves are positioning, not output).
std::string output;
// Collects into a variable outside the test because the hook is a plain function; the text grows
// across calls until the test clears it.
bool RecordOutput(char ch) {
  output += ch;
  return true;
}

TEST_F(LineInputField, WritesOnlyWhatEachKeyChanges) {
  // Each expected string begins with the first painting of the field, then lists what the keys
  // add. For Ctrl-Y on "ab" that is "ab...", then "\b.\b" twice: step back, pad over the
  // character, step back again. In the AVATAR case \x19 is the repeat command, followed by the
  // character and the count: 5 columns less 1 character of text makes 4 pads.
  struct {
    const char* name;
    std::string text;
    std::vector<Key> keys;
    std::string written;
    bool avatar = false;
  } cases[] = {
      {"Del behind the text rewrites one pad", "abc", {Del, Enter}, "abc..."},
      {"Del inside the text rewrites the tail", "abc", {Home, Del, Enter}, "abc..bc."},
      {"Backspace steps back, rewrites the tail", "abc", {Left, Backspace, Enter}, "abc..\bc."},
      {"Ctrl-Y erases character by character", "ab", {CtrlY, Enter}, "ab...\b.\b\b.\b"},
      {"the first key erases like Ctrl-Y", "ab", {Key{'x', 0}, Enter}, "ab...\b.\b\b.\bx"},
      {"insert rewrites from the new character on", "abc", {Left, Key{'x', 0}, Enter}, "abc..xc"},
      {"overwrite writes the character alone", "abc", {Home, Ins, Key{'x', 0}, Enter}, "abc..x"},
      {"a refused character rings the bell", "abc", {Key{0x10, 0}, Enter}, "abc..\a"},
      {"the pad run is one AVATAR repeat", "a", {Enter}, "a\x19.\x04", true},
  };
  // The cursor is not placed between cases, so each field opens where the previous one left it.
  // That does not matter here, since the recorded output holds no positions.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (Key k : c.keys) platform::host::ScriptKey(k.ch, k.scan);
    door::AvatarMode = c.avatar;
    output.clear();
    // Installed just around the call, so that output holds nothing but what LineInput writes.
    rt::ConsoleOutputHook = RecordOutput;
    std::string text = c.text;
    door::LineInput(text, 5, Printable, EditorTerminators, Pad);
    // Hook and AVATAR mode are put back before the check, so the next round and any message start
    // from plain output.
    rt::ConsoleOutputHook = nullptr;
    door::AvatarMode = false;
    EXPECT_EQ(output, c.written);
  }
}

// Each key is waited for with the time slice given back to the environment.
TEST_F(LineInputField, KeyWaitsGiveTheTimeSliceBack) {
  // Pairs an environment with the interrupt expected while waiting: INT 28h is the DOS idle call,
  // and INT 2Fh with AX = 1680h releases the time slice under Windows.
  struct Environment {
    const char* name;
    platform::EnvironmentProfile profile;
    platform::IssuedInterrupt release;
  } environments[] = {
      {"plain DOS", platform::ProfilePlainDos(), {0x28, 0}},
      {"Windows enhanced mode", platform::ProfileWindowsEnhanced(), {0x2F, 0x1680}},
  };
  for (const auto& env : environments) {
    SCOPED_TRACE(env.name);
    platform::SetEnvironmentProfile(env.profile);
    // Types a, steps left and inserts b in front, hence "ba". Left is in the script because it
    // arrives as two codes, yet must cost a single wait.
    for (Key k : {Key{'a', 0}, Left, Key{'b', 0}, Enter}) platform::host::ScriptKey(k.ch, k.scan);
    // Empties the record first, so that neither the setup nor the previous environment adds to the
    // count.
    platform::ClearIssuedInterrupts();
    platform::RecordInterrupts(true);
    std::string text;
    door::LineInput(text, 5, Printable, EditorTerminators, Pad);
    platform::RecordInterrupts(false);
    EXPECT_EQ(text, "ba");
    // Counts just the entries equal to the expected release, as LineInput may issue other
    // interrupts during the same call.
    int releases = 0;
    for (const auto& issued : platform::IssuedInterrupts())
      if (issued == env.release) ++releases;
    // One wait per key pressed; the second code of Left is already there.
    EXPECT_EQ(releases, 4);
  }
}

}  // namespace
