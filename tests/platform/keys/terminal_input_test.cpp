/*
 * Feeds terminal byte strings to the input decoder and compares the key events that come out with
 * the expected character and scan code pairs. Most tests go through Decode, which resets a
 * decoder, feeds it all the bytes at once and then lets the pause run out. Tests about pauses and
 * split input keep one InputDecoder across several calls, because half-read input is held there
 * between them. Time is passed in as a plain millisecond count, so nothing here sleeps.
 * ResetDecoder comes before the first feed, and FeedInput and ExpireInput both append to the same
 * key list.
 */
#include "platform/keys/terminal_input.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace platform {
// Readable failures: "(0,72)" for Up, "bell".
void PrintTo(const KeyEvent& k, std::ostream* os) {
  // GoogleTest finds PrintTo by argument-dependent lookup, which is why it stands in KeyEvent's
  // own namespace. The casts to int print the codes as numbers instead of raw characters.
  if (k.bell) *os << "bell";
  else *os << "(" << int(k.ch) << "," << int(k.scan) << ")";
}
}  // namespace platform

namespace {

using platform::EscPauseFrom;
using platform::EscPauseMs;
using platform::ExpireInput;
using platform::FeedInput;
using platform::InputDeadlineMs;
using platform::InputDecoder;
using platform::KeyEvent;
using platform::ResetDecoder;
using Keys = std::vector<KeyEvent>;

// An extended key has character 0 and is told apart by its scan code alone.
KeyEvent Ext(uint8_t scan) { return {0, scan}; }
KeyEvent Ch(uint8_t ch, uint8_t scan) { return {ch, scan}; }
// The decoder is expected to give this event for a valid character that has no CP437 form, so the
// caller's input does not vanish silently.
const KeyEvent Bell{0, 0, true};

// Bytes arriving in one read, then a long quiet time.
Keys Decode(const std::string& bytes, bool utf8 = true) {
  InputDecoder d;
  ResetDecoder(d, utf8);
  Keys out;
  FeedInput(d, bytes, 1000, out);
  // Without this call a lone Esc at the end would stay pending and never reach the list. Ten
  // pauses later it must have become a key, and an unfinished sequence must be gone.
  ExpireInput(d, 1000 + 10 * EscPauseMs, out);
  return out;
}

struct Case {
  const char* what;
  // A std::string rather than a C string, so that a case can hold a NUL byte, as the one for
  // Ctrl-@ does.
  std::string bytes;
  Keys keys;
};

void ExpectAll(const std::vector<Case>& cases, bool utf8 = true) {
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes, utf8), c.keys) << c.what;
}

TEST(KeyDecoding, ExtendedKeysInEveryFormTerminalsSend) {
  // The number after the semicolon is 1 plus Shift 1, Alt 2 and Ctrl 4: in 1;5D the 5 means Ctrl,
  // in 1;2A the 2 means Shift. The rxvt forms carry the modifier in the last byte instead, $ for
  // Shift and ^ for Ctrl.
  ExpectAll({
      {"Up, normal cursor mode", "\x1b[A", {Ext(72)}},
      {"Up, application mode", "\x1bOA", {Ext(72)}},
      {"Down", "\x1b[B", {Ext(80)}},
      {"Down, application", "\x1bOB", {Ext(80)}},
      {"Right", "\x1b[C", {Ext(77)}},
      {"Right, application", "\x1bOC", {Ext(77)}},
      {"Left", "\x1b[D", {Ext(75)}},
      {"Left, application", "\x1bOD", {Ext(75)}},
      {"Home, xterm", "\x1b[H", {Ext(71)}},
      {"Home, application", "\x1bOH", {Ext(71)}},
      {"Home, vt220", "\x1b[1~", {Ext(71)}},
      {"Home, rxvt", "\x1b[7~", {Ext(71)}},
      {"End, xterm", "\x1b[F", {Ext(79)}},
      {"End, application", "\x1bOF", {Ext(79)}},
      {"End, vt220", "\x1b[4~", {Ext(79)}},
      {"End, rxvt", "\x1b[8~", {Ext(79)}},
      {"Ins", "\x1b[2~", {Ext(82)}},
      {"Del", "\x1b[3~", {Ext(83)}},
      {"PgUp", "\x1b[5~", {Ext(73)}},
      {"PgDn", "\x1b[6~", {Ext(81)}},
      {"Shift-Tab", "\x1b[Z", {Ext(15)}},
      {"Ctrl-Left", "\x1b[1;5D", {Ext(115)}},
      {"Ctrl-Right", "\x1b[1;5C", {Ext(116)}},
      {"Ctrl-Left, rxvt", "\x1bOd", {Ext(115)}},
      {"Ctrl-Right, rxvt", "\x1bOc", {Ext(116)}},
      {"Ctrl-Right, old xterm", "\x1bO5C", {Ext(116)}},
      {"Shift-Up reads as Up", "\x1b[1;2A", {Ext(72)}},
      {"Shift-Del, rxvt", "\x1b[3$", {Ext(83)}},
      {"Ctrl-Home", "\x1b[1;5H", {Ext(119)}},
      {"Ctrl-PgDn", "\x1b[6;5~", {Ext(118)}},
      {"Ctrl-PgUp, rxvt", "\x1b[5^", {Ext(132)}},
  });
}

TEST(KeyDecoding, FunctionKeysPlainAndWithAlt) {
  const char* ss3[] = {"P", "Q", "R", "S"};
  // The numbers are not consecutive: 16 is left out between F5 and F6, so they need a table and
  // cannot be computed from i.
  const char* tilde[] = {"11", "12", "13", "14", "15", "17", "18", "19", "20", "21"};
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE("F" + std::to_string(i + 1));
    // Each modifier has its own run of ten scan codes: plain 59 to 68, Shift 84 to 93, Ctrl 94 to
    // 103, Alt 104 to 113. F10 with Alt is 104 + 9 = 113.
    uint8_t plain = uint8_t(59 + i), alt = uint8_t(104 + i);
    EXPECT_EQ(Decode(std::string("\x1b[") + tilde[i] + "~"), Keys{Ext(plain)});
    EXPECT_EQ(Decode(std::string("\x1b[") + tilde[i] + ";3~"), Keys{Ext(alt)});
    EXPECT_EQ(Decode(std::string("\x1b\x1b[") + tilde[i] + "~"), Keys{Ext(alt)});  // rxvt's Alt
    EXPECT_EQ(Decode(std::string("\x1b[") + tilde[i] + ";2~"), Keys{Ext(uint8_t(84 + i))});
    EXPECT_EQ(Decode(std::string("\x1b[") + tilde[i] + ";5~"), Keys{Ext(uint8_t(94 + i))});
    if (i < 4) {
      EXPECT_EQ(Decode(std::string("\x1bO") + ss3[i]), Keys{Ext(plain)});
      EXPECT_EQ(Decode(std::string("\x1b[1;3") + ss3[i]), Keys{Ext(alt)});
    }
    if (i < 5) {  // the linux console
      EXPECT_EQ(Decode(std::string("\x1b[[") + char('A' + i)), Keys{Ext(plain)});
    }
  }
}

TEST(KeyDecoding, ControlAndPlainCharacters) {
  // Typed characters carry the scan code of their key, and Ctrl keeps that of the letter: Ctrl-A
  // is (1, 30), a is (97, 30). Characters from beyond ASCII come with scan code 0.
  ExpectAll({
      // clang-format off
      {"Enter", "\r", {Ch(13, 28)}},
      {"Tab", "\t", {Ch(9, 15)}},
      {"Backspace as 127", "\x7f", {Ch(8, 14)}},
      {"Backspace as 8", "\x08", {Ch(8, 14)}},
      {"Ctrl-A", "\x01", {Ch(1, 30)}},
      {"Ctrl-Q", "\x11", {Ch(17, 16)}},
      {"Ctrl-Z", "\x1a", {Ch(26, 44)}},
      {"letters and signs", "aZ5 ?", {Ch('a', 30), Ch('Z', 44), Ch('5', 6), Ch(' ', 57), Ch('?', 53)}},
      {"Ctrl-@ has no code", std::string(1, '\0'), {}},
      {"umlauts and sharp s", "\xc3\xa4\xc3\x96\xc3\x9f", {Ch(0x84, 0), Ch(0x99, 0), Ch(0xE1, 0)}},
      {"box drawing and shade", "\xe2\x95\x94\xe2\x96\x91", {Ch(0xC9, 0), Ch(0xB0, 0)}},
      {"no-break space is 255", "\xc2\xa0", {Ch(0xFF, 0)}},
      {"euro sign has no CP437 form", "a\xe2\x82\xac" "b", {Ch('a', 30), Bell, Ch('b', 48)}},
      {"emoji has none either", "\xf0\x9f\x98\x80", {Bell}},
      {"the glyph of a control code is no control", "\xe2\x99\xaa", {Bell}},
  });
  // clang-format on
}

TEST(KeyDecoding, AltWithLettersAndDigits) {
  const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  // Scan codes run on along a keyboard row, so the first one of each row is enough: d is third in
  // the second row, 30 + 2 = 32.
  const uint8_t first[] = {16, 30, 44};
  for (int r = 0; r < 3; ++r) {
    for (int i = 0; rows[r][i]; ++i) {
      char c = rows[r][i];
      KeyEvent k = Ext(uint8_t(first[r] + i));
      EXPECT_EQ(Decode(std::string("\x1b") + c), Keys{k}) << "Esc " << c;
      EXPECT_EQ(Decode(std::string("\x1b") + char(c - 32)), Keys{k}) << "Esc " << char(c - 32);
      // The meta form needs the decoder's 8-bit mode; in UTF-8 mode a byte with the top bit set
      // belongs to a longer character.
      EXPECT_EQ(Decode(std::string(1, char(c | 0x80)), false), Keys{k}) << "meta " << c;
    }
  }
  // Esc O also begins the application-mode sequences, so Alt-O is certain only once the pause has
  // passed. The literals before digits are split because a hex escape would swallow the digit
  // after it.
  ExpectAll({
      // clang-format off
      {"Alt-1", "\x1b" "1", {Ext(120)}},
      {"Alt-0", "\x1b" "0", {Ext(129)}},
      {"Alt-O alone", "\x1bO", {Ext(24)}},
      {"Alt with a sign has no code", "\x1b.", {}},
  });
  // clang-format on
}

// Each Alt key in every form a terminal may send it: Esc first, xterm's
// modifyOtherKeys, CSI u (fixterms, kitty, foot, iTerm2), and the meta bit
// of an 8-bit terminal.
TEST(KeyDecoding, AltInEveryFormModernTerminalsSend) {
  struct AltKey {
    char letter;
    uint8_t scan;
  };
  const AltKey keys[] = {{'x', 45}, {'j', 36}, {'q', 16}, {'m', 50}, {'1', 120}, {'0', 129}};
  for (const AltKey& k : keys) {
    // These two forms send the character as a decimal number: x becomes 120, giving 27;3;120~ or
    // 120;3u after the bracket.
    std::string code = std::to_string(int(uint8_t(k.letter)));
    const std::pair<std::string, std::string> forms[] = {
        {"Esc prefix", std::string("\x1b") + k.letter},
        {"modifyOtherKeys", "\x1b[27;3;" + code + "~"},
        {"CSI u", "\x1b[" + code + ";3u"},
    };
    for (const auto& [form, bytes] : forms) EXPECT_EQ(Decode(bytes), Keys{Ext(k.scan)}) << form << " " << k.letter;
    EXPECT_EQ(Decode(std::string(1, char(k.letter | 0x80)), false), Keys{Ext(k.scan)}) << "meta " << k.letter;
  }
  // Capitals and small letters lead to the same Alt key: 74 is J, and modifier 4 is Shift with
  // Alt, so scan code 36 comes out. With Ctrl the letter turns into its control code: 106, j,
  // becomes 10.
  ExpectAll({
      {"modifyOtherKeys, Alt with a capital", "\x1b[27;4;74~", {Ext(36)}},
      {"CSI u, Alt-Shift", "\x1b[74;4u", {Ext(36)}},
      {"modifyOtherKeys, Ctrl-A", "\x1b[27;5;97~", {Ch(1, 30)}},
      {"CSI u, Ctrl-J", "\x1b[106;5u", {Ch(10, 36)}},
      {"CSI u, no modifier", "\x1b[97u", {Ch('a', 30)}},
      {"CSI u, Enter", "\x1b[13u", {Ch(13, 28)}},
      {"CSI u, Esc", "\x1b[27u", {Ch(27, 1)}},
      {"modifyOtherKeys, Shift-Tab", "\x1b[27;2;9~", {Ext(15)}},
      {"modifyOtherKeys, shifted letter", "\x1b[27;2;65~", {Ch('A', 30)}},
      {"CSI u, an umlaut", "\x1b[228u", {Ch(0x84, 0)}},
      {"CSI u, Alt-dot has no code", "\x1b[46;3u", {}},
      {"Ctrl-Alt-X has none either", "\x1b[27;7;120~", {}},
      {"modifyOtherKeys without the code", "\x1b[27;3~", {}},
      {"CSI u with sub-parameters", "\x1b[97:65;3u", {}},
      {"CSI u, modifier 0", "\x1b[97;0u", {}},
      {"Esc before CSI u", "\x1b\x1b[120u", {Ext(45)}},
  });
}

// ESCDELAY as curses programs read it; anything unreadable keeps the usual pause.
TEST(KeyDecoding, EscDelayFromTheEnvironment) {
  // The text must be digits from end to end and at most 10000. Zero is a real setting, not a
  // fallback.
  const std::pair<const char*, int> cases[] = {
      // clang-format off
      {nullptr, EscPauseMs}, {"", EscPauseMs}, {"25", 25},   {"0", 0},      {"1000", 1000}, {"10000", 10000},
      {"10001", EscPauseMs}, {"-5", EscPauseMs}, {"+5", EscPauseMs}, {"25ms", EscPauseMs}, {" 25", EscPauseMs}, {"x", EscPauseMs},
  };
  // clang-format on
  for (const auto& [text, ms] : cases) EXPECT_EQ(EscPauseFrom(text), ms) << (text ? text : "(unset)");

  for (int pause : {0, 10, 300}) {
    SCOPED_TRACE(pause);
    InputDecoder d;
    ResetDecoder(d, true, pause);
    Keys out;
    FeedInput(d, "\x1b", 100, out);
    // The deadline is the time left from the moment passed in, not a point on the clock: fed at
    // 100 and asked at 100, it is the whole pause.
    EXPECT_EQ(InputDeadlineMs(d, 100), pause);
    // With a pause of 0 there is no moment between the Esc and its expiry, so there is nothing to
    // check.
    if (pause > 0) {
      ExpireInput(d, uint64_t(100 + pause - 1), out);
      EXPECT_TRUE(out.empty()) << "still within the pause";
    }
    ExpireInput(d, uint64_t(100 + pause), out);
    EXPECT_EQ(out, Keys{Ch(27, 1)});
    // Within a long pause, the next byte still makes it Alt.
    out.clear();
    FeedInput(d, "\x1b", 1000, out);
    // No ExpireInput runs between these two feeds, so the Esc is still pending even though x comes
    // exactly at the end of the pause. It is ExpireInput that settles a lone Esc; calling it first
    // would give Esc and x as two keys.
    FeedInput(d, "x", uint64_t(1000 + pause), out);
    EXPECT_EQ(out, Keys{Ext(45)});
  }
}

TEST(KeyDecoding, EightBitBytesAreUtf8OnAUtf8Terminal) {
  // 0xE4 is meta-d on an 8-bit terminal, but only the start of a character here.
  EXPECT_EQ(Decode("\xe4", false), Keys{Ext(32)});
  // A UTF-8 start byte without the rest gives no key, not even after the long quiet time in
  // Decode.
  EXPECT_EQ(Decode("\xe4"), Keys{});
  // ...and the two bytes of an ä are meta-C and meta-$ there (the latter has no code).
  EXPECT_EQ(Decode("\xc3\xa4", false), Keys{Ext(46)});
}

TEST(KeyDecoding, LoneEscAfterThePause) {
  InputDecoder d;
  ResetDecoder(d, true);
  Keys out;
  FeedInput(d, "\x1b", 100, out);
  EXPECT_EQ(InputDeadlineMs(d, 100), EscPauseMs);
  ExpireInput(d, 100 + EscPauseMs - 1, out);
  EXPECT_TRUE(out.empty());
  ExpireInput(d, 100 + EscPauseMs, out);
  EXPECT_EQ(out, Keys{Ch(27, 1)});
  // With nothing pending there is no deadline, and -1 says so.
  EXPECT_EQ(InputDeadlineMs(d, 200), -1);
  // After the pause the next letter is a letter, not Alt with it.
  FeedInput(d, "x", 300, out);
  EXPECT_EQ(out, (Keys{Ch(27, 1), Ch('x', 45)}));
}

TEST(KeyDecoding, EscapesInARow) {
  // What follows a double Esc decides its meaning. Before a letter the first is a key of its own
  // and the second makes Alt; before a sequence the first is itself the Alt, so Esc Esc [A is
  // Alt-Up and is dropped as a whole.
  ExpectAll({
      {"two Esc", "\x1b\x1b", {Ch(27, 1), Ch(27, 1)}},
      {"three Esc", "\x1b\x1b\x1b", {Ch(27, 1), Ch(27, 1), Ch(27, 1)}},
      {"Esc then Alt-X", "\x1b\x1bx", {Ch(27, 1), Ext(45)}},
      {"Alt-Up has no code", "\x1b\x1b[A", {}},
      {"nor has Alt-Ctrl-Right", "\x1b\x1b[1;5C", {}},
  });
}

TEST(KeyDecoding, SequencesSplitAcrossReads) {
  const std::string whole[] = {"\x1b[A", "\x1bOP", "\x1b[15;3~", "\x1b[[B", "\x1b\x1b[11~", "\xe2\x95\x94"};
  for (const std::string& seq : whole) {
    Keys expected = Decode(seq);
    // A sequence that decoded to nothing would make the comparison below pass without proving
    // anything.
    ASSERT_EQ(expected.size(), 1u);
    // Every split point, the parts a few milliseconds apart.
    for (std::size_t cut = 1; cut < seq.size(); ++cut) {
      InputDecoder d;
      ResetDecoder(d, true);
      Keys out;
      FeedInput(d, seq.substr(0, cut), 0, out);
      // At 5 ms the pause is still running, so the half sequence must survive this call; only the
      // one after the second part may finish anything.
      ExpireInput(d, 5, out);
      FeedInput(d, seq.substr(cut), 10, out);
      ExpireInput(d, 10 + EscPauseMs, out);
      EXPECT_EQ(out, expected) << "cut " << cut << " of " << testing::PrintToString(seq);
    }
  }
}

TEST(KeyDecoding, UnfinishedSequenceIsDroppedAfterThePause) {
  InputDecoder d;
  ResetDecoder(d, true);
  Keys out;
  FeedInput(d, "\x1b[1;", 0, out);
  // This expiry throws the half sequence away. Without it the 5A that follows would complete it as
  // Esc [1;5A, a Ctrl-Up, instead of giving two typed characters.
  ExpireInput(d, EscPauseMs, out);
  FeedInput(d, "5A", 200, out);  // typed later: plain keys again
  EXPECT_EQ(out, (Keys{Ch('5', 6), Ch('A', 30)}));
}

TEST(KeyDecoding, MalformedAndUnknownSequencesAreDroppedWhole) {
  // The letters after the bad sequences show where dropping stops: the final byte goes too, the
  // next byte is a key again. A control byte ends a sequence and is lost with it, while an Esc
  // inside starts a new one that counts.
  ExpectAll({
      {"unknown final", "\x1b[1;5Xa", {Ch('a', 30)}},
      {"unknown number", "\x1b[99~a", {Ch('a', 30)}},
      {"F11 is no key of the old keyboard", "\x1b[23~", {}},
      {"private marker", "\x1b[?1;2c", {}},
      {"sub-parameters", "\x1b[1:5A", {}},
      {"too many parameters", "\x1b[1;5;5;5;5A", {}},
      {"huge number", "\x1b[123456789~", {}},
      {"modifier 0", "\x1b[1;0A", {}},
      {"Ctrl-Shift-F1", "\x1b[1;6P", {}},
      {"mouse-like garbage", "\x1b[<0;12;5M", {}},
      {"focus report", "\x1b[I\x1b[O", {}},
      {"overlong body", "\x1b[" + std::string(200, '1') + "~b", {Ch('b', 48)}},
      {"control byte inside", "\x1b[1\rx", {Ch('x', 45)}},
      {"new sequence inside", "\x1b[1;\x1b[B", {Ext(80)}},
      {"8-bit byte inside", "\x1b[\xc3\xa4", {}},
      {"linux console, bad letter", "\x1b[[Zq", {Ch('q', 16)}},
      {"SS3, unknown final", "\x1bOzq", {Ch('q', 16)}},
      {"SS3 broken by Esc is Alt-O", "\x1bO\x1b[A", {Ext(24), Ext(72)}},
  });
}

TEST(KeyDecoding, InvalidUtf8IsDropped) {
  // Invalid bytes vanish without a bell, unlike valid characters that CP437 lacks. The byte that
  // breaks a character off is not lost with it: after E2 95 the x is still read as a key.
  ExpectAll({
      // clang-format off
      {"stray continuation byte", "a\x80" "b", {Ch('a', 30), Ch('b', 48)}},
      {"C0 can start nothing", "\xc0\xaf", {}},
      {"overlong slash", "\xe0\x80\xaf", {}},
      {"overlong NUL", "\xc1\x80", {}},
      {"surrogate", "\xed\xa0\x80", {}},
      {"above U+10FFFF", "\xf4\x90\x80\x80", {}},
      {"F5 and up", "\xf5\xff\xfe", {}},
      {"broken off by a letter", "\xe2\x95x", {Ch('x', 45)}},
      {"broken off by a sequence", "\xc3\x1b[A", {Ext(72)}},
      {"unfinished at the end", "q\xe2\x95", {Ch('q', 16)}},
      {"C1 control", "\xc2\x9b", {}},
  });
  // clang-format on
}

}  // namespace

// A caller's keys: his terminal's modifiers fall away except Ctrl on Left
// and Right, and the answer to a cursor question is no key however late
// it comes.
TEST(CallerKeyDecoding, ModifiersAndCursorReports) {
  for (bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "utf8" : "cp437");
    // Esc [1;2R has the form of both a cursor report and a Shift-F3, so for a caller it counts as
    // the report. Plain F3 arrives as Esc O R or Esc [13~ and stays a key.
    const std::vector<Case> cases = {
        {"Ctrl-Left, Ctrl-Right", "\x1b[1;5D\x1b[1;5C", {Ext(115), Ext(116)}},
        {"Ctrl-Left with Shift or Alt", "\x1b[1;6D\x1b[1;7C", {Ext(115), Ext(116)}},
        {"old xterm and rxvt forms", "\x1bO5D\x1bOc", {Ext(115), Ext(116)}},
        {"Shift and Alt fall away", "\x1b[1;2D\x1b[1;3C\x1b[1;2A", {Ext(75), Ext(77), Ext(72)}},
        {"Ctrl-Up is Up", "\x1b[1;5A", {Ext(72)}},
        {"cursor report at row 1", "a\x1b[1;2Rb", {Ch('a', 30), Ch('b', 48)}},
        {"cursor report anywhere", "\x1b[24;80R\x1b[7;3R", {}},
        {"F3 stays F3", "\x1bOR\x1b[13~", {Ext(61), Ext(61)}},
    };
    for (const Case& c : cases) {
      InputDecoder d;
      ResetDecoder(d, utf8);
      // Set after ResetDecoder, so the reset cannot undo it.
      d.caller = true;
      Keys out;
      FeedInput(d, c.bytes, 1000, out);
      ExpireInput(d, 1000 + 10 * EscPauseMs, out);
      EXPECT_EQ(out, c.keys) << c.what;
    }
  }
}

// A slow link splits a character; however long its second half takes,
// it is one character, and a byte that cannot continue it decides at once.
TEST(KeyDecoding, AUtf8CharacterWaitsForItsNextByte) {
  InputDecoder d;
  ResetDecoder(d, true);
  Keys out;
  FeedInput(d, "\xe2\x95", 0, out);
  // Unlike a pending Esc, half a character sets no deadline, so a minute later ExpireInput must
  // still leave it alone.
  EXPECT_EQ(InputDeadlineMs(d, 0), -1);
  ExpireInput(d, 60'000, out);
  // The 0x94 completes E2 95 94, which is 0xC9 in CP437; x is a key of its own, and C3 opens
  // another character that stays pending.
  FeedInput(d, "\x94x\xc3", 60'000, out);
  EXPECT_EQ(out, (Keys{Ch(0xC9, 0), Ch('x', 45)}));
  FeedInput(d, "y", 60'001, out);  // the ä never came: y only
  EXPECT_EQ(out, (Keys{Ch(0xC9, 0), Ch('x', 45), Ch('y', 21)}));
}
