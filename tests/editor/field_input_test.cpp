#include "editor/field_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/headless.h"
#include "runtime/console.h"
#include "screen/screen.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/key_script.h"

namespace editortest {
namespace {

using namespace rt::literals;
using platform::host::AttrAt;
using platform::host::BellCount;
using platform::host::CharAt;

constexpr int FieldX = 30, FieldY = 9;

class FieldInput : public EditorTest {
 protected:
  // A field at (FieldX, FieldY) in white on blue, the script ready.
  static void Prepare(const std::vector<Keys>& keys) {
    // Comes first, because the colours and the cursor set below must survive into the input. The
    // bell count starts again from 0 too, which the test of full fields relies on.
    testsupport::FreshMachine();
    screen::SetColours(15, 1);
    rt::GotoXY(FieldX, FieldY);
    Script(keys);
  }
};

// Writes the bytes in the order they are stored, high digit first, such as "84 00 00 00 00 40" for
// 12.
std::string Hex(const rt::Real48& r) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : r.bytes) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

TEST_F(FieldInput, TextKeepsItsDefaultOrTakesWhatWasTypedAndEscEmptiesIt) {
  struct Case {
    const char* name;
    const char* start;
    // In "Pommes", Left puts the cursor before the s, so x gives "Pommexs"; typed at once, x would
    // replace the whole default.
    std::vector<Keys> keys;
    std::string want;
  } cases[] = {
      {"Enter alone keeps the default", "Pommes", {KeyEnter}, "Pommes"},
      {"the first key replaces the default", "Pommes", {"x", KeyEnter}, "x"},
      {"moving first keeps it for editing", "Pommes", {KeyLeft, "x", KeyEnter}, "Pommexs"},
      {"Esc at once", "Pommes", {KeyEsc}, ""},
      {"Esc after typing", "Pommes", {"Cola", KeyEsc}, ""},
      {"Up ends like Enter", "Cola", {"Eis", KeyUp}, "Eis"},
      {"Down ends like Enter", "Cola", {"Eis", KeyDown}, "Eis"},
      {"Ctrl-A ends like Up", "Cola", {KeyEnd, "x", KeyCtrlA}, "Colax"},
      {"Ctrl-B ends like Down", "Cola", {KeyCtrlB}, "Cola"},
      {"umlauts and box characters", "", {"Grüße ║"_cp437, KeyEnter}, std::string("Grüße ║"_cp437)},
      {"the backtick is refused", "", {"a`b", KeyEnter}, "ab"},
      {"a control character is refused", "", {"a\tb", KeyEnter}, "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(c.keys);
    EXPECT_EQ(editor::InputText(20, c.start), c.want);
    // Refused characters are taken from the script as well, so nothing may be left behind the
    // ending key.
    EXPECT_EQ(platform::host::ScriptRemaining(), 0u);
  }
}

TEST_F(FieldInput, RealNumbersAsTheUserWritesThem) {
  struct Case {
    const char* typed;
    // Comma and point both separate decimals, and a blank is allowed in front but not behind. 9e99
    // is well formed but beyond the range of a six-byte real, which ends near 1.7e38.
    double want;
  } cases[] = {
      // clang-format off
      {"1,5", 1.5},  {"12,50", 12.5}, {"12.50", 12.5}, {"-3", -3},    {"1e3", 1000}, {"1E2", 100},
      {" 7", 7},     {"+7", 7},       {"0,25", 0.25},  {"12", 12},    {"99999", 99999},
      // Anything left over, or no number at all, gives 0.
      {"7 ", 0},     {"1,2,3", 0},    {"", 0},         {"1.", 0},     {".5", 0},     {",5", 0},
      {"1e", 0},     {"1e+", 0},      {"-", 0},        {"+", 0},      {"abc", 0},    {"12a", 0},
      {"$10", 0},    {"9e99", 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
    Prepare({c.typed, KeyEnter});
    // No string above is longer than 5 characters, so the field never cuts one and the result
    // depends on the conversion alone.
    rt::Real48 got = editor::InputReal(5);
    EXPECT_EQ(got.ToDouble(), c.want);
    // Equal values are not enough, since these bytes go into the event file.
    EXPECT_EQ(Hex(got), Hex(rt::Real48::FromDouble(c.want)));
  }
}

TEST_F(FieldInput, RealFieldStoresTheBytesOfTheSixByteReal) {
  struct Case {
    const char* typed;
    // The first byte is the exponent plus 129, the last holds the sign and the top of the
    // fraction. For 12, 0x84 is 132 and gives 2^3, and 0x40 adds one half to the implied 1: 1.5 *
    // 8 = 12.
    const char* bytes;
  } cases[] = {{"12", "84 00 00 00 00 40"}, {"99999", "91 00 00 80 4F 43"}, {"", "00 00 00 00 00 00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Prepare({c.typed, KeyEnter});
    EXPECT_EQ(Hex(editor::InputReal(5)), c.bytes);
  }
}

TEST_F(FieldInput, NumberFieldsIgnoreHowTheyWereLeft) {
  // Esc is in the list on purpose: unlike in a text field, it does not discard what was typed.
  for (ScriptedKey end : {KeyEnter, KeyEsc, KeyUp, KeyDown, KeyCtrlA}) {
    SCOPED_TRACE(testing::Message() << "ended by " << int(end.ch) << "/" << int(end.scan));
    Prepare({"7", end});
    EXPECT_EQ(editor::InputReal(5).ToDouble(), 7);
    Prepare({"12", end});
    EXPECT_EQ(editor::InputInteger(4), 12);
  }
}

TEST_F(FieldInput, WholeNumbersDecimalOrHexadecimalAndNeverNegative) {
  struct Case {
    const char* typed;
    int32_t want;
    // Four cells unless a case says otherwise; the cases near the 16-bit limit need more. There
    // 32767 still counts, while 32768 and $FFFF give 0 instead of wrapping to a negative number.
    uint8_t maxLen = 4;
  } cases[] = {
      // clang-format off
      {"12", 12},   {"-5", 0},    {"abc", 0}, {"$1F", 31}, {"$1f", 31},  {"", 0},     {"$", 0},
      {"$G", 0},    {"+7", 7},    {" 7", 7},  {"7 ", 0},   {"9999", 9999}, {"$FFF", 4095}, {"0", 0},
      {"-0", 0},    {"1.5", 0},   {"1,5", 0}, {"1e3", 0},  {"$-1", 0},   {"--1", 0},
      // Wider fields stay within 16 bits.
      {"32767", 32767, 6}, {"32768", 0, 6}, {"$7FFF", 32767, 6}, {"$8000", 0, 6}, {"$FFFF", 0, 6}, {"99999", 0, 6},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
    Prepare({c.typed, KeyEnter});
    EXPECT_EQ(editor::InputInteger(c.maxLen), c.want);
  }
}

TEST_F(FieldInput, NumberFieldsStartEmptyOverMaxLenPadCells) {
  struct Case {
    const char* name;
    int maxLen;
    void (*run)(int maxLen);
  } cases[] = {
      {"real", 5, [](int n) { editor::InputReal(uint8_t(n)); }},
      {"integer", 4, [](int n) { editor::InputInteger(uint8_t(n)); }},
      {"text", 12, [](int n) { editor::InputText(uint8_t(n), ""); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With no keys at all, the input draws its field and throws at the first read, so the
    // untouched empty field can be examined.
    Prepare({});
    rt::GotoXY(FieldX + c.maxLen, FieldY);
    rt::Write('#');  // the cell right of the field keeps it
    // Writing the # moved the cursor, and the field begins wherever the cursor is.
    rt::GotoXY(FieldX, FieldY);
    EXPECT_THROW(c.run(c.maxLen), platform::host::ScriptExhausted);
    for (int x = FieldX; x < FieldX + c.maxLen; ++x) {
      // 250 is the small centred dot of code page 437, which marks the free cells.
      EXPECT_EQ(CharAt(x, FieldY), 250) << "column " << x;
      // White 15 on blue 1 makes 1 * 16 + 15, or 0x1F.
      EXPECT_EQ(AttrAt(x, FieldY), 0x1F) << "column " << x;
    }
    EXPECT_EQ(CharAt(FieldX + c.maxLen, FieldY), '#');
    EXPECT_EQ(rt::WhereX(), FieldX);
    EXPECT_EQ(rt::WhereY(), FieldY);
  }
}

TEST_F(FieldInput, AFullFieldRefusesMoreWithTheBellAndStaysOpen) {
  // The 6 finds five cells taken: it rings the bell and is dropped, and Enter is still read by the
  // same field.
  Prepare({"123456", KeyEnter});
  EXPECT_EQ(editor::InputReal(5).ToDouble(), 12345);
  EXPECT_EQ(BellCount(), 1);

  // Filling the last cell is no error and does not end the input, so Backspace can still take the
  // 5 away for the 9.
  Prepare({"12345", KeyBackspace, "9", KeyEnter});
  EXPECT_EQ(editor::InputReal(5).ToDouble(), 12349) << "the fifth character does not leave the field";
  EXPECT_EQ(BellCount(), 0);

  Prepare({"ABCDEFGHIJKLMNOPQRSTUV", KeyEnter});
  EXPECT_EQ(editor::InputText(20, ""), "ABCDEFGHIJKLMNOPQRST");
  // 22 letters for 20 cells: U and V are refused, with one ring for each.
  EXPECT_EQ(BellCount(), 2);
}

}  // namespace
}  // namespace editortest
