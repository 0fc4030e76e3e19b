// The door with today's callers and those of old: the terminal each one
// is found to have (and no escape sequence for a caller of plain text),
// the bytes each gets for one display file and for AVATAR's codes, the
// keys each one's Backspace, Home, Del, arrows and Ctrl-Left give, his
// terminal's late answer that is no key; the window's size for the "more"
// prompt; a caller whose window stays full.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <thread>
#include <tuple>

#include "door/door_core.h"
#include "door/drop_files.h"
#include "door/remote_io.h"
#include "door/system_log.h"
#include "door/text_display.h"
#include "platform/drivers/caller_profile.h"
#include "platform/drivers/fossil.h"
#include "runtime/console.h"
#include "tests/door/remote_fixture.h"

namespace {

using doortest::DropFileBuilder;
using doortest::RemoteDoor;
using namespace std::string_literals;

const std::string IAC = "\xFF", SB = "\xFA", SE = "\xF0", WILL = "\xFB", WONT = "\xFC";
const std::string TTYPE = "\x18", NAWS = "\x1F";

// clang-format off
std::string TerminalType(const std::string& name) { return IAC + WILL + TTYPE + IAC + SB + TTYPE + '\0' + name + IAC + SE; }
std::string Window(uint8_t columns, uint8_t rows) {
  return IAC + SB + NAWS + '\0' + char(columns) + '\0' + char(rows) + IAC + SE;
  // clang-format on
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);  // the door's thread, not the caller's
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class CallerTerminal : public RemoteDoor {
 protected:
  void File(const std::string& name, const std::string& text) { testsupport::WriteHostFile(dir.hostFile(name), text); }
  // Sends bytes and waits until they lie at the door's end of the line.
  void Deliver(const std::string& bytes) { caller.SendRawAndWait(bytes, platform::FossilDescriptor()); }
  std::string Seen() {
    rt::Write("|");
    EXPECT_TRUE(CallerGets("|"));
    return caller.Data();
  }
};

// What one caller's client and terminal send at the start of the call (a
// recording of his telnet client's answers and his terminal's answer to
// the cursor probe), what his drop file says of his terminal, and what
// his keys send; each column below one thing the line must get right for
// him.
struct Caller {
  const char* name;
  std::string answers;
  bool ansi, avatar;  // the drop file's terminal
  bool utf8, xtermKeys;
  std::string backspace, home, del, up, left, ctrlLeft;
  std::string late;  // his terminal's answer, arriving in the middle of the call
  int columns = 80;  // the window's width for the "more" prompt
};

void PrintTo(const Caller& c, std::ostream* os) { *os << c.name; }

class EachCaller : public CallerTerminal, public ::testing::WithParamInterface<Caller> {
 protected:
  // The door's start for this caller: what reached him before his first key.
  std::string StartAndSee() {
    door::DoorInit();
    door::StartRemoteMode(config);
    for (int i = 0; i < 5; ++i) {
      door::FossilStatus();
      door::FossilStatus();
      caller.Pump(20);
    }
    std::string seen = caller.Data();
    caller.ClearReceived();
    return seen;
  }
};

TEST_P(EachCaller, GetsWhatHisTerminalShowsAndHisKeysRead) {
  const Caller& c = GetParam();
  WriteDropFile(DropFileBuilder().Terminal(c.ansi, c.avatar));
  config.charset = platform::CallerCharset::Detect;
  caller.SendRaw(c.answers);
  std::string start = StartAndSee();
  EXPECT_EQ(platform::FossilCallerProfile().utf8, c.utf8);
  EXPECT_EQ(platform::FossilCallerProfile().xtermKeys, c.xtermKeys);
  // Only a caller of ANSI or AVATAR is asked where his cursor is; a caller
  // of plain text gets no escape sequence at all.
  EXPECT_EQ(start.find("\x1b[6n") != std::string::npos, c.ansi || c.avatar) << start;
  bool plain = !c.ansi && !c.avatar;

  // Box lines, an umlaut, a control-range glyph and code 255 from the
  // display file his terminal takes.
  // clang-format off
  const std::string box = "\xC9\xCD\xBB\r\n\xBA" "M\x81ller\x01\xFF\xBA\r\n";
  // clang-format on
  const std::string boxUtf8 = "╔═╗\r\n║Müller☺\u00A0║\r\n";
  File("BOX.ANS", "\x1b[1;33m" + box + "\x1b[K");
  File("BOX.AVT", "\x16\x01\x0E" + box + "\x19\xC4\x04");
  File("BOX.ASC", box);
  EXPECT_EQ(door::ShowTextFile("BOX", "", false), door::TextShown);
  std::string expected = c.utf8 ? boxUtf8 : box;
  if (c.avatar) expected = "\x16\x01\x0E" + expected + (c.utf8 ? "\x19─\x04" : "\x19\xC4\x04");
  else if (!plain) expected = "\x1b[1;33m" + expected + "\x1b[K";
  std::string seen = Seen();
  EXPECT_NE(seen.find(expected), std::string::npos) << seen;
  if (plain) { EXPECT_EQ(seen.find('\x1b'), std::string::npos) << seen; }

  // AVATAR's codes are commands only to an AVATAR caller; to anybody else
  // the glyphs ↓ and ▬.
  if (!c.avatar) {
    caller.ClearReceived();
    // clang-format off
    rt::Write("A\x19\xDB\xDB" "B\x16\xB0" "C");
    // clang-format on
    std::string glyphs = Seen();
    // clang-format off
    EXPECT_NE(glyphs.find(c.utf8 ? "A↓██B▬░C" : "A\x19\xDB\xDB" "B\x16\xB0" "C"), std::string::npos) << glyphs;
    // clang-format on
  }

  // clang-format off
  for (const auto& [what, bytes, keys] : {std::tuple{"backspace", c.backspace, std::vector<int>{8}},
                                          std::tuple{"home", c.home, std::vector<int>{0, 71}},
                                          std::tuple{"del", c.del, std::vector<int>{0, 83}},
                                          std::tuple{"up", c.up, std::vector<int>{0, 72}},
                                          std::tuple{"left", c.left, std::vector<int>{0, 75}},
                                          std::tuple{"ctrl-left", c.ctrlLeft, std::vector<int>{0, 115}},
                                          // His terminal's late answer is no key.
                                          std::tuple{"late answer", "k" + c.late + "m", std::vector<int>{'k', 'm'}}}) {
    SCOPED_TRACE(what);
    // clang-format on
    Deliver(bytes);
    EXPECT_EQ(ReadKeys(keys.size()), keys);
  }
  EXPECT_FALSE(door::DoorKeyPressed());
  EXPECT_EQ(door::CallerColumns(), c.columns);
  // The log keeps code page 437 whatever the caller's terminal is.
  door::LogLine("Stand: M\x81ller");
  EXPECT_NE(LogText().find("Stand: M\x81ller"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EachCaller,
    ::testing::Values(
        // SyncTERM and its kind: the cursor went two columns for the two bytes.
        Caller{"bbs_terminal_cp437", TerminalType("SyncTERM") + "\x1b[1;3R", true, false, false, false, "\b", "\x1b[H",
               "\x7f", "\x1b[A", "\x1b[D", "\x01", "\x1b[1;3R"},
        // A terminal of plain text: no probe, his client names no type.
        // clang-format off
        Caller{"ascii_only", IAC + WONT + TTYPE, false, false, false, false, "\b", "\x1b[H", "\x7f", "\x1b[A",
               "\x1b[D", "\x01", "\x1b[24;80R"},
        // ...and one whose client names xterm: UTF-8 by the name alone.
        Caller{"ascii_only_xterm_by_terminal_type", TerminalType("xterm"), false, false, true, true, "\x7f", "\x1b[1~",
               "\x1b[3~", "\x1bOA", "\x1b[D", "\x1b[1;5D", "\x1b[1;2R"},
        // An AVATAR terminal that shows UTF-8: ^Y's glyph goes as UTF-8 too.
        Caller{"avatar_utf8", TerminalType("SyncTERM") + "\x1b[5;2R", true, true, true, true, "\x7f", "\x1b[H",
               "\x1b[3~", "\x1b[A", "\x1b[D", "\x1b[1;5D", "\x1b[5;2R"},
        Caller{"avatar_cp437", IAC + WONT + TTYPE + "\x1b[5;3R", true, true, false, false, "\b", "\x1b[H", "\x7f",
               "\x1b[A", "\x1b[D", "\x01", "\x1b[5;3R"},
        Caller{"xterm_by_terminal_type", TerminalType("XTERM-256COLOR"), true, false, true, true, "\x7f", "\x1b[1~",
               "\x1b[3~", "\x1bOA", "\x1b[1;2D", "\x1b[1;5D", "\x1b[1;2R"},
        Caller{"utf8_by_the_cursor_probe_only", IAC + WONT + TTYPE + "\x1b[7;2R", true, false, true, true, "\x7f",
               "\x1bOH", "\x1b[3~", "\x1b[A", "\x1bOD", "\x1bO5D", "\x1b[7;2R"},
        // PuTTY set to code page 437: its bytes as they are, its keys xterm's.
        Caller{"xterm_keys_on_a_cp437_terminal", TerminalType("xterm") + "\x1b[1;3R", true, false, false, true, "\x7f",
               "\x1b[1~", "\x1b[3~", "\x1bOA", "\x1b[D", "\x1b[1;5D", "\x1b[1;3R"},
        // A slow link: the answer comes after the door stopped waiting.
        Caller{"answers_late", IAC + WONT + TTYPE, true, false, false, false, "\b", "\x1b[H", "\x7f", "\x1b[A",
               "\x1b[D", "\x01", "\x1b[1;2R"},
        // A terminal that answers with its attributes instead of its cursor.
        Caller{"answers_garbage", IAC + WONT + TTYPE + "\x1b[?1;0c", true, false, false, false, "\b", "\x1b[H",
               "\x7f", "\x1b[A", "\x1b[D", "\x01", "\x1b[?62;1;6c"},
        // Neither a terminal type nor a cursor: a BBS terminal, the old keys.
        Caller{"never_answers", "", true, false, false, false, "\b", "\x1b[H", "\x7f", "\x1b[A", "\x1b[D", "\x01",
               "\x1b[3;3R"},
        Caller{"narrow_window", TerminalType("xterm") + IAC + WILL + NAWS + Window(40, 12) + "\x1b[12;2R", true, false,
               true, true, "\x7f", "\x1b[1~", "\x1b[3~", "\x1b[A", "\x1b[D", "\x1b[1;5D", "\x1b[1;2R", 40}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// Keys typed while the door asks the terminal are kept; only the
// terminal's answer is taken out.
TEST_F(CallerTerminal, KeysTypedDuringTheProbeAreKept) {
  WriteDropFile();
  config.charset = platform::CallerCharset::Detect;
  caller.SendRaw(IAC + WONT + TTYPE + "H\xC3\xA4\x1b[3;2Rj\x1b[A");
  StartDoor();
  EXPECT_TRUE(platform::FossilCallerProfile().utf8);
  EXPECT_EQ(ReadKeys(5), (std::vector<int>{'H', 0x84, 'j', 0, 72}));
}

TEST_F(CallerTerminal, AUtf8CallersTypingReachesTheProgramAsCodePage437) {
  WriteDropFile();
  config.charset = platform::CallerCharset::Utf8;
  StartDoor();
  Deliver("Müller€\r");
  EXPECT_EQ(ReadKeys(7), (std::vector<int>{'M', 0x81, 'l', 'l', 'e', 'r', 13}));
  EXPECT_TRUE(CallerGets("\a"));  // the euro sign has no code page 437 form
}

// A file of numbered lines, each `width` characters long.
std::string Numbered(int count, int width) {
  std::string out;
  for (int i = 1; i <= count; ++i) {
    std::string line = "L" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    out += line + std::string(std::size_t(width) - line.size(), '.') + "\r\n";
  }
  return out;
}

// The lines shown before the first "more" prompt.
int LinesBeforePrompt(const std::string& seen, int count) {
  std::size_t prompt = seen.find("Continue?");
  int shown = 0;
  for (int i = 1; i <= count; ++i) {
    std::string id = "L" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    if (seen.find(id) < prompt) shown = i;
  }
  return shown;
}

TEST_F(CallerTerminal, TheWindowsRowsCountForTheMorePromptInsteadOfTheDropFiles) {
  WriteDropFile();  // 24 lines
  caller.SendRaw(IAC + WILL + NAWS + Window(80, 8));
  StartDoor();
  File("NEWS.ASC", Numbered(40, 20));
  caller.SendText("n");
  EXPECT_EQ(door::ShowTextFile("NEWS", "", true), door::TextDeclined);
  EXPECT_EQ(LinesBeforePrompt(Seen(), 40), 7);
}

TEST_F(CallerTerminal, AWindowMadeSmallerDuringTheCallCountsAtOnce) {
  WriteDropFile();
  caller.SendRaw(IAC + WILL + NAWS + Window(80, 10));
  StartDoor();
  File("NEWS.ASC", Numbered(40, 20));
  // The caller reads the first page, makes his window smaller, goes on,
  // and says no at the second prompt.
  std::thread reader([&] {
    if (!caller.WaitFor("Continue?", 10000)) return;
    std::size_t first = caller.Data().find("Continue?");
    caller.SendRaw(Window(80, 5) + "y");
    for (int i = 0; i < 1000 && caller.Data().find("Continue?", first + 1) == std::string::npos; ++i) caller.Pump(10);
    caller.SendText("n");
  });
  EXPECT_EQ(door::ShowTextFile("NEWS", "", true), door::TextDeclined);
  reader.join();
  std::string seen = caller.Data();
  std::size_t first = seen.find("Continue?"), second = seen.find("Continue?", first + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(LinesBeforePrompt(seen, 40), 9);
  // Four lines on the second page: L10 to L13.
  EXPECT_LT(seen.find("L13"), second);
  EXPECT_EQ(seen.find("L14"), std::string::npos);
}

TEST_F(CallerTerminal, ANarrowWindowsWrappedLinesCountAsTheyAreShown) {
  WriteDropFile();
  caller.SendRaw(IAC + WILL + NAWS + Window(40, 10));
  StartDoor();
  // 60 characters: two rows each in 40 columns. The text goes as it is.
  File("NEWS.ASC", Numbered(20, 60));
  caller.SendText("n");
  EXPECT_EQ(door::ShowTextFile("NEWS", "", true), door::TextDeclined);
  std::string seen = Seen();
  EXPECT_NE(seen.find(Numbered(4, 60)), std::string::npos);
  EXPECT_EQ(LinesBeforePrompt(seen, 20), 5);  // the fifth line broken off where the tenth row starts
  EXPECT_EQ(seen.find("L06"), std::string::npos);
}

// Lines of exactly the window's width: a BBS terminal wraps after the last
// column and shows each in two rows, so four and the start of a fifth fit
// above the prompt of a window of ten; an xterm-like one holds the cursor
// there, so the line end takes no row of its own and nine fit. A line one
// character longer takes two rows on both.
struct FullWidthCase {
  const char* terminal;  // empty: a BBS terminal that names none
  int width, shownBeforePrompt;
};

class FullWidthLines : public CallerTerminal, public testing::WithParamInterface<FullWidthCase> {};

TEST_P(FullWidthLines, CountAsTheCallersTerminalWrapsThem) {
  const FullWidthCase& c = GetParam();
  WriteDropFile();
  config.charset = platform::CallerCharset::Detect;
  std::string hello = IAC + WILL + NAWS + Window(80, 10);
  if (*c.terminal) hello = TerminalType(c.terminal) + hello;
  caller.SendRaw(hello);
  StartDoor();
  File("NEWS.ASC", Numbered(20, c.width));
  caller.SendText("n");
  EXPECT_EQ(door::ShowTextFile("NEWS", "", true), door::TextDeclined);
  EXPECT_EQ(LinesBeforePrompt(Seen(), 20), c.shownBeforePrompt);
}

INSTANTIATE_TEST_SUITE_P(Terminals, FullWidthLines,
                         testing::Values(FullWidthCase{"", 80, 5}, FullWidthCase{"xterm-256color", 80, 9},
                                         FullWidthCase{"xterm-256color", 81, 5}, FullWidthCase{"linux", 80, 9}));

// A caller who types without end and never reads what the door echoes:
// once his window is full the door waits for room in the host, costing no
// processor time, until the send deadline counts as the carrier lost.
TEST_F(CallerTerminal, AKeyFloodAgainstAFullWindowWaitsWithoutProcessorTime) {
  WriteDropFile();
  platform::SetFossilSendDeadline(2000);
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> flooded{0};
  caller.ShrinkReceiveBuffer();
  std::thread flood([&] {
    std::string keys(4096, 'x');
    while (!stop) {
      ssize_t n = send(caller.fd(), keys.data(), keys.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) flooded += std::size_t(n);
      else poll(nullptr, 0, 5);
    }
  });
  double cpuAtFull = 0;
  bool full = false;
  int code = RunDoor([&] {
    // The host's buffer for the caller small, so that his window fills
    // soon at the pace the driver takes his keys.
    int small = 4096;
    setsockopt(platform::FossilDescriptor(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    for (;;) {
      rt::Write(door::DoorReadKey());
      if (!full && platform::FossilOutputQueued() > 8192) {
        full = true;
        cpuAtFull = CpuSeconds();
      }
    }
  });
  double cpuWaiting = CpuSeconds() - cpuAtFull;
  stop = true;
  flood.join();
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(full);
  EXPECT_NE(LogText().find("Carrier lost."), std::string::npos);
  // Two seconds of waiting; a loop would have used most of them.
  EXPECT_LT(cpuWaiting, 1.0) << "flooded " << flooded;
}

}  // namespace
