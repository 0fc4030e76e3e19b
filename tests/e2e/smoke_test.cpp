// The smoke program on the terminal presenter, seen through a terminal
// emulator: the picture as drawn, the keys as decoded, the cursor, and the
// screen left behind at the end.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/pc_colours.h"
#include "tests/e2e/terminal_session.h"
#include "tests/e2e/xterm_keys.h"

namespace e2e {
namespace {

// Sent after the keys under test: once its code shows, every key before it
// has been read.
constexpr char kSentinel = '#';
const std::string kSentinelCode = "35";

std::string Printable(std::string_view bytes) {
  std::ostringstream out;
  for (unsigned char c : bytes) {
    if (c == 0x1b) out << "ESC";
    else if (c < 32 || c >= 127) out << "\\x" << std::hex << int(c) << std::dec;
    else out << char(c);
  }
  return out.str();
}

// What the smoke program shows of the keys it has read.
struct Echo {
  std::string code;                 // newest key, "97" or "0,72"
  long number = 0;                  // keys read so far
  std::vector<std::string> recent;  // the last codes, newest last
};

std::optional<Echo> ReadEcho(const Screen& s) {
  static const std::regex echoRow(R"(^Taste: (\S+) +Nr\. (\d+)$)");
  static const std::regex recentRow(R"(^Zuletzt:(.*)$)");
  Echo echo;
  bool seenEcho = false, seenRecent = false;
  for (int y = 1; y <= s.rows; ++y) {
    std::string row = s.Row(y);
    std::smatch m;
    if (std::regex_match(row, m, echoRow)) {
      echo.code = m[1];
      echo.number = std::stol(m[2]);
      seenEcho = true;
    } else if (std::regex_match(row, m, recentRow)) {
      std::istringstream codes(m[1]);
      for (std::string c; codes >> c;) echo.recent.push_back(c);
      seenRecent = true;
    }
  }
  if (!seenEcho || !seenRecent) return std::nullopt;
  return echo;
}

// The program leaves the cursor behind the number of the last key; a
// presenter moves the cursor last, so a visible cursor there means the
// whole screen has been drawn.
bool AtEndOfEcho(const Screen& s, long number) {
  std::string text = "Nr. " + std::to_string(number);
  auto at = s.Find(text);
  return at && (!s.cursorVisible || s.cursor == Position{at->x + int(text.size()), at->y});
}

class SmokeProgram : public ::testing::Test {
 protected:
  void SetUp() override { Launch(); }

  // Starts the program afresh and, unless told otherwise, waits for its
  // picture.
  void Launch(const Options& options = {}, bool waitForPicture = true) {
    term = std::make_unique<TerminalSession>();
    keys = 0;
    ASSERT_TRUE(term->Start(SMOKE_BINARY, options)) << term->Error();
    if (waitForPicture) { ASSERT_TRUE(term->WaitForText("Nr. 0")) << term->Snapshot().Dump(); }
  }

  // Sends the bytes, then the sentinel, and returns the codes the program
  // read before the sentinel; nothing when the sentinel never showed.
  std::optional<std::vector<std::string>> Decode(std::string_view bytes) {
    term->Send(std::string(bytes) + kSentinel);
    std::optional<Echo> echo;
    bool seen = term->WaitFor([&](const Screen& s) {
      echo = ReadEcho(s);
      return echo && echo->number > keys && echo->code == kSentinelCode && AtEndOfEcho(s, echo->number);
    });
    if (!seen || echo->recent.empty()) return std::nullopt;
    size_t count = size_t(echo->number - keys) - 1;
    keys = echo->number;
    std::vector<std::string> codes(echo->recent.begin(), echo->recent.end() - 1);
    if (codes.size() > count) codes.erase(codes.begin(), codes.end() - long(count));
    return codes;
  }

  // Checks that the bytes arrive as exactly the given codes; a program that
  // no longer answers is started afresh for the next case.
  void ExpectKeys(std::string_view bytes, const std::vector<std::string>& codes) {
    auto got = Decode(bytes);
    if (!got) {
      ADD_FAILURE() << Printable(bytes) << ": the program did not read the key after it\n" << term->Snapshot().Dump();
      Launch();
      return;
    }
    EXPECT_EQ(codes, *got) << Printable(bytes);
  }

  std::unique_ptr<TerminalSession> term;
  long keys = 0;
};

// ---- the picture ---------------------------------------------------------

TEST_F(SmokeProgram, DrawsTheFrameAndTheCodePageCharacters) {
  const Screen& s = term->Snapshot();
  EXPECT_EQ("╔", s.Text(1, 1, 1));
  EXPECT_EQ("╗", s.Text(80, 1, 1));
  EXPECT_EQ("╚", s.Text(1, 12, 1));
  EXPECT_EQ("╝", s.Text(80, 12, 1));
  EXPECT_EQ(Repeat("═", 78), s.Text(2, 12, 78));
  auto title = s.Find(" Pivara-Testbild ");
  ASSERT_TRUE(title) << s.Dump();
  EXPECT_EQ(1, title->y);
  for (int y = 2; y < 12; ++y) {
    EXPECT_EQ("║", s.Text(1, y, 1)) << "row " << y;
    EXPECT_EQ("║", s.Text(80, y, 1)) << "row " << y;
  }

  struct Line {
    const char* label;
    const char* shown;
  };
  const Line lines[] = {
      {"Schatten:", "░░░░▒▒▒▒▓▓▓▓████"},
      {"Umlaute:", "ä ö ü Ä Ö Ü ß"},
      {"Zeichen 1-31, 127:", "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼ ⌂"},
      {"Zeichen 128-175:", "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»"},
      {"Zeichen 176-223:", "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"},
      {"Zeichen 224-255:", "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0"},
  };
  for (const Line& line : lines) {
    auto label = s.Find(line.label);
    auto shown = s.Find(line.shown);
    ASSERT_TRUE(label) << line.label << "\n" << s.Dump();
    ASSERT_TRUE(shown) << line.label << ": " << line.shown << " not on the screen\n" << s.Dump();
    EXPECT_EQ(label->y, shown->y) << line.label;
  }
}

TEST_F(SmokeProgram, ShowsThePcColoursAsTheTerminalsColours) {
  const Screen& s = term->Snapshot();
  auto fg = s.Find("0123456789ABCDEF");
  ASSERT_TRUE(fg) << s.Dump();
  for (int c = 0; c < 16; ++c) {
    const Cell& cell = s.At(fg->x + c, fg->y);
    EXPECT_EQ(Describe(PcColour(c)), Describe(cell.fg)) << "foreground " << c;
    EXPECT_EQ(Describe(Colour::Palette(0)), Describe(cell.bg)) << "foreground " << c;
    EXPECT_FALSE(cell.blink || cell.reverse) << "foreground " << c;
  }
  auto bg = s.Find("01234567 ");
  ASSERT_TRUE(bg) << s.Dump();
  ASSERT_NE(fg->y, bg->y);
  for (int c = 0; c < 8; ++c) {
    const Cell& cell = s.At(bg->x + c, bg->y);
    EXPECT_EQ(Describe(PcColour(c)), Describe(cell.bg)) << "background " << c;
    EXPECT_EQ(Describe(Colour::Palette(15)), Describe(cell.fg)) << "background " << c;
  }
  // The frame: yellow on blue.
  for (Position p : {Position{1, 1}, Position{40, 12}, Position{80, 5}}) {
    EXPECT_EQ(Describe(PcColour(14)), Describe(s.At(p.x, p.y).fg)) << p.x << "," << p.y;
    EXPECT_EQ(Describe(PcColour(1)), Describe(s.At(p.x, p.y).bg)) << p.x << "," << p.y;
  }
}

TEST_F(SmokeProgram, BlinkingTextBlinksAndNothingElse) {
  const Screen& s = term->Snapshot();
  std::string text = "Dieser Text blinkt.";
  auto at = s.Find(text);
  ASSERT_TRUE(at) << s.Dump();
  for (int i = 0; i < int(text.size()); ++i) {
    const Cell& cell = s.At(at->x + i, at->y);
    EXPECT_TRUE(cell.blink) << "column " << at->x + i;
    EXPECT_EQ(Describe(PcColour(14)), Describe(cell.fg));
    EXPECT_EQ(Describe(PcColour(4)), Describe(cell.bg));
  }
  auto label = s.Find("Blinkend:");
  ASSERT_TRUE(label);
  EXPECT_FALSE(s.At(label->x, label->y).blink);
  EXPECT_FALSE(s.At(at->x + int(text.size()), at->y).blink);
}

TEST_F(SmokeProgram, ALargerTerminalShowsTheScreenAtTheTopLeft) {
  Options big;
  big.cols = 100;
  big.rows = 30;
  Launch(big);
  const Screen& s = term->Snapshot();
  EXPECT_EQ("╔", s.Text(1, 1, 1)) << s.Dump();
  EXPECT_EQ("╝", s.Text(80, 12, 1)) << s.Dump();
  EXPECT_EQ(std::string(20, ' '), s.Text(81, 1, 20));
  EXPECT_EQ(std::string(20, ' '), s.Text(1, 26, 20));
  ExpectKeys(XtermKey("Up"), {"0,72"});
}

TEST_F(SmokeProgram, ASmallerTerminalAsksToBeEnlargedUntilItIs) {
  Options small;
  small.cols = 60;
  small.rows = 20;
  Launch(small, false);
  auto asksForMore = [](const Screen& s) { return s.Contains("80 × 25") || s.Contains("80 x 25"); };
  ASSERT_TRUE(term->WaitFor(asksForMore)) << term->Snapshot().Dump();
  EXPECT_FALSE(term->Snapshot().Contains("Pivara-Testbild")) << term->Snapshot().Dump();

  term->Resize(80, 25);
  bool shown = term->WaitFor([](const Screen& s) { return s.Contains(" Pivara-Testbild ") && AtEndOfEcho(s, 0); });
  ASSERT_TRUE(shown) << term->Snapshot().Dump();
  const Screen& s = term->Snapshot();
  EXPECT_EQ("╔", s.Text(1, 1, 1)) << s.Dump();
  EXPECT_FALSE(asksForMore(s)) << s.Dump();
  ExpectKeys(XtermKey("Up"), {"0,72"});
}

// ---- keys ------------------------------------------------------------------

struct KeyCode {
  std::string name;
  std::string code;
};

// Every key of the design's key table with the code the program must read.
std::vector<KeyCode> KeyTable() {
  std::vector<KeyCode> t = {
      // clang-format off
      {"Enter", "13"},     {"Esc", "27"},       {"Backspace", "8"},  {"Tab", "9"},          {"Home", "0,71"},
      {"End", "0,79"},     {"PgUp", "0,73"},    {"PgDn", "0,81"},    {"Up", "0,72"},        {"Down", "0,80"},
      {"Left", "0,75"},    {"Right", "0,77"},   {"Ins", "0,82"},     {"Del", "0,83"},       {"Ctrl-Left", "0,115"},
      {"Ctrl-Right", "0,116"}, {"Shift-Tab", "0,15"},
  };
  // clang-format on
  // Ctrl-Z is the terminal's suspend key, no key for the program (see job_control_test).
  for (int i = 0; i < 25; ++i) t.push_back({std::string("Ctrl-") + char('A' + i), std::to_string(1 + i)});
  for (int i = 0; i < 10; ++i) {
    t.push_back({"F" + std::to_string(i + 1), "0," + std::to_string(59 + i)});
    t.push_back({"Alt-F" + std::to_string(i + 1), "0," + std::to_string(104 + i)});
  }
  const std::pair<const char*, int> rows[] = {{"QWERTYUIOP", 16}, {"ASDFGHJKL", 30}, {"ZXCVBNM", 44}};
  for (auto [letters, first] : rows) {
    for (int i = 0; letters[i]; ++i) t.push_back({std::string("Alt-") + letters[i], "0," + std::to_string(first + i)});
  }
  return t;
}

TEST_F(SmokeProgram, DecodesEveryKeyAsXtermSendsIt) {
  for (const KeyCode& key : KeyTable()) {
    if (key.name == "Esc") continue;  // ends the program: see below
    SCOPED_TRACE(key.name);
    ExpectKeys(XtermKey(key.name, CursorKeys::Normal), {key.code});
  }
}

TEST_F(SmokeProgram, DecodesTheCursorKeysOfTheApplicationMode) {
  for (const KeyCode& key : KeyTable()) {
    std::string app = XtermKey(key.name, CursorKeys::Application);
    if (app == XtermKey(key.name, CursorKeys::Normal)) continue;
    SCOPED_TRACE(key.name);
    ExpectKeys(app, {key.code});
  }
}

TEST_F(SmokeProgram, DecodesTheFormsOtherTerminalsSendForHomeEndAndFunctionKeys) {
  const std::pair<const char*, const char*> forms[] = {
      // clang-format off
      {"\x1b[1~", "0,71"},  {"\x1b[7~", "0,71"},  {"\x1b[4~", "0,79"},  {"\x1b[8~", "0,79"},
      {"\x1b[11~", "0,59"}, {"\x1b[12~", "0,60"}, {"\x1b[13~", "0,61"}, {"\x1b[14~", "0,62"},
      {"\x1b[[A", "0,59"},  {"\x1b[[B", "0,60"},  {"\x1b[[C", "0,61"},  {"\x1b[[D", "0,62"},
      {"\x1b[[E", "0,63"},
  };
  // clang-format on
  for (auto [bytes, code] : forms) ExpectKeys(bytes, {code});
}

TEST_F(SmokeProgram, TypedCharactersArriveInTheCodePage) {
  const std::pair<const char*, const char*> typed[] = {
      // clang-format off
      {"a", "97"}, {"Z", "90"},   {" ", "32"},   {"~", "126"},  {"ä", "132"}, {"ö", "148"},
      {"ü", "129"}, {"Ä", "142"}, {"Ö", "153"}, {"Ü", "154"}, {"ß", "225"}, {"é", "130"}, {"½", "171"},
  };
  // clang-format on
  for (auto [text, code] : typed) ExpectKeys(text, {code});
  // Several keys in one burst all arrive, in order.
  ExpectKeys("xä\x1b[A", {"120", "132", "0,72"});
}

TEST_F(SmokeProgram, ACharacterWithoutCodePageFormIsDroppedWithTheBell) {
  for (const char* text : {"€", "→"}) {
    int before = term->Bells();
    ExpectKeys(text, {});
    EXPECT_TRUE(term->WaitFor([&](const Screen&) { return term->Bells() > before; })) << text << ": no bell";
  }
}

TEST_F(SmokeProgram, AltXIsExtended45) {
  // As on the PC, Shift (or Caps Lock) does not change an Alt key.
  ExpectKeys("\x1bx", {"0,45"});
  ExpectKeys("\x1bX", {"0,45"});
}

TEST_F(SmokeProgram, MalformedSequencesAreDroppedWhole) {
  const char* malformed[] = {
      "\x1b[99~",  // no such key
      "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22;23;24;25;26;27;28;29;30A",
      "\x1bOz",      // unknown SS3 final
      "\x1b[?1;2c",  // a terminal's answer where a key was expected
      "\x80",        // UTF-8 continuation without a start
  };
  for (const char* bytes : malformed) ExpectKeys(std::string(bytes) + "a", {"97"});
}

// ---- the cursor and the end ----------------------------------------------------

TEST_F(SmokeProgram, CursorSitsAtTheBiosCursorAndF2HidesAndShowsIt) {
  const Screen& start = term->Snapshot();
  EXPECT_TRUE(start.cursorVisible);
  EXPECT_TRUE(AtEndOfEcho(start, 0)) << start.Dump();

  bool visible = true;
  for (long n = 1; n <= 3; ++n) {
    visible = !visible;
    term->SendKey("F2");
    // Where a hidden cursor stands is nobody's business.
    bool seen = term->WaitFor([&](const Screen& s) {
      return s.cursorVisible == visible && s.Contains(visible ? "Cursor: sichtbar" : "Cursor: verborgen") &&
             AtEndOfEcho(s, n);
    });
    EXPECT_TRUE(seen) << "after F2 number " << n << "\n" << term->Snapshot().Dump();
  }
  // Ending with the cursor hidden gives the terminal back with a cursor.
  ASSERT_FALSE(term->Snapshot().cursorVisible);
  term->SendKey("Esc");
  ASSERT_TRUE(term->WaitForExit()) << term->Snapshot().Dump();
  EXPECT_TRUE(term->Snapshot().cursorVisible);
}

TEST_F(SmokeProgram, ALoneEscEndsTheProgramAndTheLastScreenStays) {
  term->Send("\x1b");
  auto exitCode = term->WaitForExit();
  ASSERT_TRUE(exitCode) << term->Snapshot().Dump();
  EXPECT_EQ(0, *exitCode);
  const Screen& s = term->Snapshot();
  EXPECT_FALSE(s.altScreen) << "the last screen went with the alternate screen";
  auto echo = ReadEcho(s);
  ASSERT_TRUE(echo) << s.Dump();
  EXPECT_EQ("27", echo->code);
  EXPECT_EQ(1, echo->number);
  EXPECT_TRUE(s.Contains(" Pivara-Testbild ")) << s.Dump();
  EXPECT_TRUE(s.Contains("Dieser Text blinkt.")) << s.Dump();
  auto end = s.Find("Ende.");
  ASSERT_TRUE(end) << s.Dump();
  // The shell's prompt comes below the last line, in the terminal's own
  // colours, with the cursor keys back in their normal mode.
  EXPECT_EQ((Position{1, end->y + 1}), s.cursor) << s.Dump();
  EXPECT_TRUE(s.cursorVisible);
  EXPECT_EQ(Describe(Colour{}), Describe(s.penFg));
  EXPECT_EQ(Describe(Colour{}), Describe(s.penBg));
  EXPECT_FALSE(s.applicationCursorKeys);
}

}  // namespace
}  // namespace e2e
