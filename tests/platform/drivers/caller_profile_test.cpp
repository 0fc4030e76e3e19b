// The line between a caller's terminal and the program: the glyphs of
// code page 437 as UTF-8 with the sequences left alone, a UTF-8 caller's
// typing as code page 437, the keys of an xterm-like terminal, and the
// bounds a caller who never reads cannot push the door beyond.
#include "platform/drivers/caller_profile.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <string>
#include <tuple>

#include "platform/drivers/fossil.h"
#include "platform/hardware/clock.h"
#include "platform/keys/terminal_input.h"
#include "tests/support/telnet_caller.h"

namespace {

using testsupport::TelnetCaller;
using namespace std::string_literals;

constexpr auto Avatar = platform::CallerEmulation::Avatar;
constexpr char IAC = char(255), WILL = char(251), WONT = char(252), DO = char(253), DONT = char(254);

class CallerLine : public ::testing::Test {
 protected:
  void Start(platform::CallerCharset charset, platform::CallerEmulation emulation = platform::CallerEmulation::Ansi) {
    int door = caller.ConnectPair();
    ASSERT_GE(door, 0);
    std::string error;
    ASSERT_TRUE(platform::FossilUseSocket(door, error)) << error;
    platform::SetCallerCharset(charset);
    platform::SetCallerEmulation(emulation);
    ASSERT_EQ(platform::Int14_04_Init(0), platform::FossilSignature);
    for (int i = 0; i < 5; ++i) {
      platform::Int14_03_Status(0);
      caller.Pump(20);
    }
    caller.ClearReceived();
  }
  void TearDown() override {
    platform::FossilDetach();
    platform::SetFossilSendDeadline(platform::DefaultFossilSendDeadlineMs);
  }

  void Send(const std::string& bytes) {
    for (char c : bytes) platform::Int14_01_Transmit(0, uint8_t(c));
  }
  // What the caller's terminal gets for bytes of the program, up to a mark.
  std::string Shown(const std::string& bytes) {
    caller.ClearReceived();
    Send(bytes + "|");
    for (int i = 0; i < 500 && caller.Data().find('|') == std::string::npos; ++i) {
      platform::Int14_03_Status(0);
      platform::Int14_03_Status(0);
      caller.Pump(10);
    }
    std::string data = caller.Data();
    return data.substr(0, data.find('|'));
  }
  // The keys the program reads for bytes the caller's terminal sends.
  std::string Keys(const std::string& bytes) {
    caller.SendRawAndWait(bytes, platform::FossilDescriptor());
    std::string keys;
    while (platform::Int14_03_Status(0) & platform::FossilDataReady) keys += char(platform::Int14_02_Receive(0));
    return keys;
  }

  TelnetCaller caller;
};

struct Glyphs {
  const char* name;
  std::string program;  // code page 437, as the program writes it
  std::string utf8;     // what a UTF-8 terminal gets
  platform::CallerEmulation emulation = platform::CallerEmulation::Ansi;
};

void PrintTo(const Glyphs& g, std::ostream* os) { *os << g.name; }

class Utf8Output : public CallerLine, public ::testing::WithParamInterface<Glyphs> {};

TEST_P(Utf8Output, GlyphsGoAsUtf8AndSequencesAsTheyAre) {
  Start(platform::CallerCharset::Utf8, GetParam().emulation);
  EXPECT_EQ(Shown(GetParam().program), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Output,
    ::testing::Values(
        Glyphs{"box_lines_and_shades", "\xC9\xCD\xBB\xB0\xB1\xB2\xDB", "╔═╗░▒▓█"},
        Glyphs{"umlauts", "M\x81ller, \x84\x94\x8E\x99\x9A\xE1", "Müller, äöÄÖÜß"},
        // 255 is the no-break space of code page 437: one character, no
        // doubled telnet byte.
        // clang-format off
        Glyphs{"code_255", "a\xFF" "b", "a\u00A0b"},
        Glyphs{"control_glyphs", "\x01\x02\x03\x0F\x10\x1E\x7F", "☺☻♥☼►▲⌂"},
        Glyphs{"control_codes", "a\a\b\t\n\f\r\0b"s, "a\a\b\t\n\f\r\0b"s},
        Glyphs{"ansi_colour_and_erase", "\x1b[1;33m\xDB\x1b[K\x1b[2J", "\x1b[1;33m█\x1b[K\x1b[2J"},
        Glyphs{"esc_and_one_letter", "\x1b" "7\xB0\x1b" "8", "\x1b" "7░\x1b" "8"},
        // A byte that cannot be in a sequence ends it and is a glyph.
        Glyphs{"broken_sequence", "\x1b[1\x81", "\x1b[1ü"},
        // To an ANSI or plain-text caller AVATAR's codes are the glyphs ↓ and ▬.
        Glyphs{"ansi_caller_avatar_codes_are_glyphs", "A\x19\xDB\xDB" "B\x16\xB0" "C", "A↓██B▬░C"},
        Glyphs{"ascii_caller_avatar_codes_are_glyphs", "\x16\x01\x19", "▬☺↓", platform::CallerEmulation::Ascii},
        // AVATAR: attributes, rows, columns, counts and areas are argument
        // bytes; the characters a command draws are glyphs.
        Glyphs{"avatar_attribute", "\x16\x01\x8F\xB0", "\x16\x01\x8F░", Avatar},
        Glyphs{"avatar_cursor", "\x16\x08\x0A\xC4\xC4", "\x16\x08\x0A\xC4─", Avatar},
        Glyphs{"avatar_repeat", "\x19\xC4\x05\xC4", "\x19─\x05─", Avatar},
        Glyphs{"avatar_repeat_of_a_control_glyph", "\x19\x10\x03", "\x19►\x03", Avatar},
        Glyphs{"avatar_clear_to_end", "\x16\x07\x81", "\x16\x07ü", Avatar},
        Glyphs{"avatar_moves_take_nothing", "\x16\x03\x16\x04\x16\x05\x16\x06\x81", "\x16\x03\x16\x04\x16\x05\x16\x06ü", Avatar},
        Glyphs{"avatar_scroll_up", "\x16\x0A\x02\x81\x82\x83\x84\xB0", "\x16\x0A\x02\x81\x82\x83\x84░", Avatar},
        Glyphs{"avatar_scroll_down", "\x16\x0B\x02\x81\x82\x83\x84\xB0", "\x16\x0B\x02\x81\x82\x83\x84░", Avatar},
        Glyphs{"avatar_clear_area", "\x16\x0C\x9F\x81\x82\xB0", "\x16\x0C\x9F\x81\x82░", Avatar},
        Glyphs{"avatar_fill_area", "\x16\x0D\x9F\xB1\x81\x82\xB0", "\x16\x0D\x9F▒\x81\x82░", Avatar},
        Glyphs{"avatar_repeat_pattern", "\x16\x19\x02\xC4\xB3\x87\xB0", "\x16\x19\x02─│\x87░", Avatar},
        Glyphs{"avatar_empty_pattern", "\x16\x19\x00\x87\xB0"s, "\x16\x19\x00\x87░"s, Avatar}));
// clang-format on

TEST_F(CallerLine, ABbsTerminalGetsEveryByteAsItIs) {
  Start(platform::CallerCharset::Cp437);
  std::string all;
  for (int c = 1; c < 256; ++c) all += char(c == '|' ? ' ' : c);
  EXPECT_EQ(Shown(all), all);
}

struct Typed {
  const char* name;
  std::string sent;
  std::string keys;
};

void PrintTo(const Typed& t, std::ostream* os) { *os << t.name; }

class XtermInput : public CallerLine, public ::testing::WithParamInterface<Typed> {};

TEST_P(XtermInput, ArrivesAsCodePage437AndTheKeyboardsCodes) {
  Start(platform::CallerCharset::Utf8);
  EXPECT_EQ(Keys(GetParam().sent), GetParam().keys);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, XtermInput,
    ::testing::Values(Typed{"umlauts", "Müller ß", "M\x81ller \xE1"},
                      Typed{"box_line_pasted", "═", "\xCD"},
                      Typed{"invalid_utf8_dropped", "a\xC3(b\x80\xF5\xC0" "c", "a(bc"},
                      Typed{"backspace_127_and_ctrl_h", "\x7f\b", "\b\b"},
                      Typed{"home_every_form", "\x1b[1~\x1b[7~\x1b[H\x1bOH", "\0G\0G\0G\0G"s},
                      Typed{"end_every_form", "\x1b[4~\x1b[8~\x1b[F\x1bOF", "\0O\0O\0O\0O"s},
                      Typed{"ins_del_pgup_pgdn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "\0R\0S\0I\0Q"s},
                      Typed{"arrows_both_modes", "\x1b[A\x1bOB\x1b[C\x1bOD", "\0H\0P\0M\0K"s},
                      Typed{"modifiers_as_the_plain_key", "\x1b[1;3D\x1b[1;2C\x1b[3;5~\x1b[1;3H", "\0K\0M\0S\0G"s},
                      Typed{"ctrl_left_and_right_move_by_words", "\x1b[1;5D\x1b[1;5C", "\0s\0t"s},
                      Typed{"f1_to_f4", "\x1bOP\x1bOQ\x1bOR\x1bOS", "\0;\0<\0=\0>"s},
                      Typed{"f5_to_f12", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
                            "\0?\0@\0A\0B\0C\0D\0\x85\0\x86"s},
                      Typed{"unknown_sequence_swallowed_whole", "a\x1b[99~\x1b[?1;2c\x1b[200~b", "ab"},
                      Typed{"alt_and_a_letter", "\x1bx\x1b" "1", "\0-\0x"s},
                      Typed{"enter", "\r", "\r"}));
// clang-format on

TEST_F(CallerLine, ACharacterWithoutCodePage437FormRingsTheCallersBell) {
  Start(platform::CallerCharset::Utf8);
  EXPECT_EQ(Keys("a€b"), "ab");
  for (int i = 0; i < 50 && caller.Data().find('\a') == std::string::npos; ++i) {
    platform::Int14_03_Status(0);
    caller.Pump(10);
  }
  EXPECT_EQ(caller.Data(), "\a");
}

TEST_F(CallerLine, ALoneEscArrivesAfterItsPause) {
  Start(platform::CallerCharset::Utf8);
  EXPECT_EQ(Keys("\x1b"), "");
  std::string keys;
  for (int i = 0; i < 100 && keys.empty(); ++i) {
    poll(nullptr, 0, 10);
    keys = Keys("");
  }
  EXPECT_EQ(keys, "\x1b");
}

TEST_F(CallerLine, ABbsTerminalsBytesArriveAsTheyAre) {
  Start(platform::CallerCharset::Cp437);
  EXPECT_EQ(Keys("\x7f\x1b[1~M\x81"), "\x7f\x1b[1~M\x81");
}

// A caller who repeats an option request without end and never reads.
TEST_F(CallerLine, ARepeatedRequestIsRefusedOnce) {
  Start(platform::CallerCharset::Cp437);
  std::string storm;
  for (int i = 0; i < 2000; ++i) storm += ""s + IAC + DO + char(99) + IAC + WILL + char(98);
  for (int round = 0; round < 20; ++round) {
    caller.SendRaw(storm);
    platform::Int14_03_Status(0);
    platform::Int14_03_Status(0);
  }
  for (int i = 0; i < 20; ++i) {
    platform::Int14_03_Status(0);
    caller.Pump(10);
  }
  std::string raw = caller.Raw();
  auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = raw.find(what); at != std::string::npos; at = raw.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(""s + IAC + WONT + char(99)), 1u);
  EXPECT_EQ(count(""s + IAC + DONT + char(98)), 1u);
  EXPECT_TRUE(platform::Int14_03_Status(0) & platform::FossilCarrier);
}

// Requests that do change the state each time (echo off, on, off ...)
// are answered; with a caller who never reads, the answers wait within the
// bound and his requests wait in the host.
TEST_F(CallerLine, AnswersToACallerWhoNeverReadsStayWithinTheBound) {
  Start(platform::CallerCharset::Cp437);
  caller.ShrinkReceiveBuffer();
  int fd = caller.fd();
  std::string flips;
  for (int i = 0; i < 1000; ++i) flips += ""s + IAC + DONT + char(1) + IAC + DO + char(1);
  std::size_t sent = 0, most = 0;
  for (int round = 0; round < 400; ++round) {
    ssize_t n = send(fd, flips.data(), flips.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) sent += std::size_t(n);
    platform::Int14_03_Status(0);
    platform::Int14_03_Status(0);
    most = std::max(most, platform::FossilOutputQueued());
  }
  EXPECT_GT(sent, 200'000u) << "the caller could not send his storm";
  EXPECT_LE(most, platform::FossilOutputBound);
  EXPECT_LE(most, 32'768u);
  EXPECT_TRUE(platform::Int14_03_Status(0) & platform::FossilCarrier);
}

}  // namespace

namespace {

constexpr char SB = char(250), SE = char(240), AYT = char(246);
constexpr char Binary = char(0), Naws = char(31);

struct Answer {
  const char* name;
  std::vector<std::string> segments;  // one read of the driver each
  std::string keys;
};

void PrintTo(const Answer& a, std::ostream* os) { *os << a.name; }

class EveryCallerKind : public CallerLine,
                        public ::testing::WithParamInterface<std::tuple<platform::CallerCharset, Answer>> {};

// A terminal's answer to a cursor question is never typed, whenever it
// comes and whether the caller's bytes are decoded or pass as they are.
TEST_P(EveryCallerKind, ATerminalsReportIsNoKey) {
  const auto& [charset, answer] = GetParam();
  Start(charset);
  std::string keys;
  for (const std::string& segment : answer.segments) keys += Keys(segment);
  for (int i = 0; i < 100 && keys.size() < answer.keys.size(); ++i) {
    poll(nullptr, 0, 10);
    keys += Keys("");
  }
  EXPECT_EQ(keys, answer.keys);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, EveryCallerKind,
    ::testing::Combine(
        ::testing::Values(platform::CallerCharset::Cp437, platform::CallerCharset::Utf8),
        ::testing::Values(Answer{"late_cursor_report", {"a\x1b[1;2Rb"}, "ab"},
                          Answer{"report_split_across_reads", {"a\x1b[1", ";3", "Rb"}, "ab"},
                          Answer{"report_of_a_large_window", {"\x1b[200;132R" "c"}, "c"},
                          Answer{"device_attributes_instead", {"\x1b[?1;0c" "d"}, "d"},
                          Answer{"status_report", {"\x1b[0n" "e"}, "e"})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param) == platform::CallerCharset::Utf8 ? "utf8_" : "cp437_") +
             std::get<1>(info.param).name;
      // clang-format on
    });

class Paced : public CallerLine, public ::testing::WithParamInterface<platform::CallerCharset> {};

// The rest of an Esc sequence lies in the host while the driver may take
// nothing more (a loaded door): the pause runs only once it could be read.
TEST_P(Paced, AnEscWhoseRestLiesUnreadIsNoLoneEsc) {
  Start(GetParam());
  EXPECT_EQ(Keys(""), "");
  platform::SetFossilIntake(1, 3);
  std::string keys = Keys("ab\x1b[A");
  uint64_t until = platform::MonotonicMs() + 5 * platform::EscPauseMs;
  while (platform::MonotonicMs() < until) keys += Keys("");
  EXPECT_EQ(keys, "ab");
  platform::SetFossilIntake(0, 0);
  for (int i = 0; i < 100 && keys.size() < 4; ++i) {
    poll(nullptr, 0, 10);
    keys += Keys("");
  }
  EXPECT_EQ(keys, GetParam() == platform::CallerCharset::Utf8 ? "ab\0H"s : "ab\x1b[A"s);
}

INSTANTIATE_TEST_SUITE_P(Table, Paced, ::testing::Values(platform::CallerCharset::Cp437, platform::CallerCharset::Utf8),
                         [](const auto& info) {
                           return std::string(info.param == platform::CallerCharset::Utf8 ? "utf8" : "cp437");
                         });

// A lone Esc still comes once nothing more is there to read.
TEST_F(CallerLine, ALoneEscOfABbsTerminalArrivesAfterItsPause) {
  Start(platform::CallerCharset::Cp437);
  std::string keys = Keys("\x1b");
  for (int i = 0; i < 100 && keys.empty(); ++i) {
    poll(nullptr, 0, 10);
    keys += Keys("");
  }
  EXPECT_EQ(keys, "\x1b");
}

TEST_F(CallerLine, WithoutBinaryTransferACarriageReturnAloneGoesWithNul) {
  Start(platform::CallerCharset::Cp437);
  EXPECT_EQ(Shown("a\rb\r\nc"), "a\rb\r\nc");  // agreed: 8 bits as they are
  caller.SendRaw(""s + IAC + DONT + Binary);
  Keys("");
  caller.ClearReceived();
  Send("a\rb\r\nc\r");
  Send("\n\r|");
  for (int i = 0; i < 500 && caller.Raw().find('|') == std::string::npos; ++i) {
    platform::Int14_03_Status(0);
    caller.Pump(10);
  }
  std::string raw = caller.Raw();  // behind the answer to the refusal
  ASSERT_NE(raw.find('a'), std::string::npos);
  EXPECT_EQ(raw.substr(raw.find('a'), raw.find('|') - raw.find('a')), "a\r\0b\r\nc\r\n\r\0"s);
}

TEST_F(CallerLine, AreYouThereIsAnsweredOnALineOfItsOwnOnceASecondAtMost) {
  Start(platform::CallerCharset::Cp437);
  EXPECT_EQ(Keys("x"s + IAC + AYT + "y"), "xy");
  for (int i = 0; i < 200 && caller.Data().find("[Yes]") == std::string::npos; ++i) {
    platform::Int14_03_Status(0);
    caller.Pump(10);
  }
  EXPECT_EQ(caller.Data(), "\r\n[Yes]\r\n");
  std::string storm;
  for (int i = 0; i < 5000; ++i) storm += ""s + IAC + AYT;
  Keys(storm);
  for (int i = 0; i < 20; ++i) {
    platform::Int14_03_Status(0);
    caller.Pump(5);
  }
  std::size_t answers = 0;
  for (std::size_t at = caller.Data().find("[Yes]"); at != std::string::npos; at = caller.Data().find("[Yes]", at + 1))
    ++answers;
  EXPECT_LE(answers, 2u);
}

TEST_F(CallerLine, AWindowSizeIsFourBytesExactly) {
  Start(platform::CallerCharset::Cp437);
  Keys(""s + IAC + SB + Naws + '\0' + 'P' + '\0' + char(24) + '\0' + IAC + SE);
  EXPECT_EQ(platform::FossilCallerProfile().columns, 0);
  EXPECT_EQ(platform::FossilCallerProfile().rows, 0);
  Keys(""s + IAC + SB + Naws + '\0' + 'P' + '\0' + char(24) + IAC + SE);
  EXPECT_EQ(platform::FossilCallerProfile().columns, 80);
  EXPECT_EQ(platform::FossilCallerProfile().rows, 24);
}

}  // namespace
