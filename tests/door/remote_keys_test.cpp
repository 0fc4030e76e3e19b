// The merged key poll in remote mode: the caller's bytes translated into
// keyboard codes, the order of the two sides, the buffers' limits and the
// sysop's keys that never reach the program.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <random>

#include "door/door_core.h"
#include "door/drop_files.h"
#include "door/line_input.h"
#include "door/remote_io.h"
#include "platform/bios/keyboard.h"
#include "platform/drivers/fossil.h"
#include "platform/host/headless.h"
#include "runtime/console.h"
#include "tests/door/remote_fixture.h"

namespace {

using doortest::RemoteDoor;
using namespace std::string_literals;

class RemoteKeys : public RemoteDoor {
 protected:
  void SetUp() override {
    RemoteDoor::SetUp();
    WriteDropFile();
    StartDoor();
  }
  // Sends bytes and waits until they lie at the door's end of the line.
  void Deliver(const std::string& bytes) { caller.SendRawAndWait(bytes, platform::FossilDescriptor()); }
};

struct Translation {
  const char* name;
  std::string sent;
  std::vector<int> keys;
};

void PrintTo(const Translation& t, std::ostream* os) { *os << t.name; }

class CallerKeys : public RemoteKeys, public ::testing::WithParamInterface<Translation> {};

TEST_P(CallerKeys, ArriveAsTheKeyboardsCodes) {
  Deliver(GetParam().sent);
  EXPECT_EQ(ReadKeys(GetParam().keys.size()), GetParam().keys);
  EXPECT_FALSE(door::DoorKeyPressed());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, CallerKeys,
    ::testing::Values(Translation{"letters", "ab", {'a', 'b'}},
                      Translation{"enter_as_cr_lf", "\r\n", {13}},
                      Translation{"enter_as_cr_nul", "\r\0"s, {13}},
                      Translation{"backspace", "\b", {8}},
                      Translation{"up", "\x1b[A", {0, 72}},
                      Translation{"down", "\x1b[B", {0, 80}},
                      Translation{"right", "\x1b[C", {0, 77}},
                      Translation{"left", "\x1b[D", {0, 75}},
                      Translation{"home", "\x1b[H", {0, 71}},
                      Translation{"end", "\x1b[K", {0, 79}},
                      Translation{"other_csi", "\x1b[Z", {27, '[', 'Z'}},
                      Translation{"esc_and_letter", "\x1bx", {27, 'x'}},
                      Translation{"ctrl_a_word_left", "\x01", {0, 115}},
                      Translation{"ctrl_c_page_down", "\x03", {0, 81}},
                      Translation{"ctrl_f_word_right", "\x06", {0, 116}},
                      Translation{"ctrl_g_del", "\x07", {0, 83}},
                      Translation{"ctrl_r_page_up", "\x12", {0, 73}},
                      Translation{"ctrl_v_ins", "\x16", {0, 82}},
                      Translation{"del_127", "\x7f", {0, 83}},
                      Translation{"nul_and_scan_code", "\0;"s, {0, 59}},
                      Translation{"high_bytes", "\x84\xe1", {0x84, 0xe1}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(RemoteKeys, ALoneEscIsEscAndWhatComesLaterStandsAlone) {
  Deliver("\x1b");
  EXPECT_EQ(ReadKeys(1), std::vector<int>{27});
  Deliver("[A");
  EXPECT_EQ(ReadKeys(2), (std::vector<int>{'[', 'A'}));
  // A cut-off sequence: Esc "[" and then nothing.
  Deliver("\x1b[");
  EXPECT_EQ(ReadKeys(2), (std::vector<int>{27, '['}));
}

TEST_F(RemoteKeys, LocalKeysComeFirstButNeverSplitACallersExtendedKey) {
  platform::PushKey('L', 0);
  Deliver("R");
  EXPECT_EQ(ReadKeys(2), (std::vector<int>{'L', 'R'}));
  EXPECT_FALSE(door::LastKeyLocal);

  Deliver("\x1b[A");
  EXPECT_EQ(ReadKeys(1), std::vector<int>{0});
  platform::PushKey('L', 0);
  EXPECT_EQ(ReadKeys(2), (std::vector<int>{72, 'L'}));
  EXPECT_TRUE(door::LastKeyLocal);
}

TEST_F(RemoteKeys, BothBuffersStopAt250AndLoseNothing) {
  std::string flood(600, 'x');
  for (int i = 0; i < 600; ++i) flood[std::size_t(i)] = char('a' + i % 26);
  Deliver(flood);
  for (int i = 0; i < 600; ++i) door::DoorKeyPressed();
  EXPECT_EQ(door::RemoteKeys.size(), 250u);
  std::string got;
  for (int key : ReadKeys(600)) got += char(key);
  EXPECT_EQ(got, flood);

  door::LocalKeys = std::string(250, 'k');
  platform::PushKey('z', 0);
  door::DoorKeyPressed();
  EXPECT_EQ(door::LocalKeys.size(), 250u);
  EXPECT_EQ(platform::KeysBuffered(), 1);  // still in the keyboard
}

TEST_F(RemoteKeys, PauseKeyHoldsUntilTheNextKey) {
  door::PauseKeys = "p";
  Deliver("apb");
  // The pause takes the key after it, and the keys before and after the
  // pause stay in order.
  EXPECT_EQ(ReadKeys(1), std::vector<int>{'a'});
  EXPECT_EQ(door::PauseKeys, "p");
  EXPECT_FALSE(door::DoorKeyPressed());
}

constexpr rt::CharSet Printable = rt::CharSet::Range(32, 255);
const rt::CharSet Terminators = rt::CharSet::Of("\x01\x02\r\x1b");

TEST_F(RemoteKeys, TheSysopsLocalKeysNeverReachLineInput) {
  door::SetTimeUsed(10);
  uint16_t left = door::TimeLeft(), used = door::TimeUsed();
  // Up: one minute more; Down: one minute less; F8, F9 and F2 show their
  // pages, F10 removes the bar.
  for (uint8_t scan : {72, 80, 72, 66, 67, 60}) platform::PushKey(0, scan);
  Deliver("ok\r");
  std::string text;
  EXPECT_EQ(door::LineInput(text, 10, Printable, Terminators, '.'), 13);
  EXPECT_EQ(text, "ok");
  EXPECT_EQ(door::TimeLeft(), left + 1);
  EXPECT_EQ(door::TimeUsed(), used - 1);
  EXPECT_EQ(door::StatusPage(), 2);
  EXPECT_EQ(platform::host::TextAt(1, 24, 8), "Voice#: ");

  platform::PushKey(0, 68);  // F10
  Deliver("\r");
  text.clear();
  EXPECT_EQ(door::LineInput(text, 10, Printable, Terminators, '.'), 13);
  EXPECT_EQ(door::StatusPage(), 10);
  EXPECT_EQ(platform::host::RowText(25), std::string(80, ' '));
}

TEST_F(RemoteKeys, TheCallersUpAndDownDoReachLineInput) {
  Deliver("\x1b[A");
  std::string text;
  EXPECT_EQ(door::LineInput(text, 10, Printable, Terminators, '.'), 1);
  Deliver("\x1b[B");
  EXPECT_EQ(door::LineInput(text, 10, Printable, Terminators, '.'), 2);
}

TEST_F(RemoteKeys, AHotKeyRunsWithoutStopKeysAndCannotStartAnother) {
  static std::string stopKeysSeen;
  static bool enabledSeen = true;
  door::HotKeys[20] = [](uint8_t) {  // Alt-T
    stopKeysSeen = door::StopKeys;
    enabledSeen = door::HotKeysEnabled;
  };
  door::StopKeys = "sS";
  platform::PushKey(0, 20);
  Deliver("x");
  EXPECT_EQ(ReadKeys(1), std::vector<int>{'x'});
  EXPECT_EQ(stopKeysSeen, "");
  EXPECT_FALSE(enabledSeen);
  EXPECT_EQ(door::StopKeys, "sS");
  EXPECT_TRUE(door::HotKeysEnabled);
}

TEST_F(RemoteKeys, StopKeysInterruptOthersAreDropped) {
  door::StopKeys = "sS";
  Deliver("xs");
  EXPECT_FALSE(door::StopKeyPressed());  // x was taken and dropped
  EXPECT_TRUE(door::StopKeyPressed());   // s waits at the front
  EXPECT_EQ(door::RemoteKeys, "s");
  EXPECT_EQ(door::WaitStopKey(), 's');
  EXPECT_EQ(door::StopKeys, "");
  // An extended key that is no stop key goes whole.
  door::StopKeys = "s";
  Deliver("\x1b[A");
  EXPECT_FALSE(door::StopKeyPressed());
  EXPECT_EQ(door::RemoteKeys, "");
  door::StopKeys = std::string(1, '\0');
  EXPECT_TRUE(door::StopKeyPressed());
}

TEST_F(RemoteKeys, AnyByteStreamGivesKeysAndLeavesTheLineUsable) {
  // Mostly the bytes that mean something to telnet and to the key poll.
  static constexpr uint8_t meaningful[] = {255, 255, 250, 240, 251, 253, 1, 24, 31, 27, '[', 'A', 0, '\r', '\n', 127};
  std::mt19937 random(1994);
  std::size_t sent = 0, keys = 0;
  for (int round = 0; round < 40; ++round) {
    std::string chunk(std::uniform_int_distribution<std::size_t>(1, 3000)(random), '\0');
    for (char& c : chunk) {
      bool pick = std::uniform_int_distribution<int>(0, 1)(random) == 0;
      c = char(pick ? meaningful[random() % std::size(meaningful)] : random() % 256);
    }
    Deliver(chunk);
    sent += chunk.size();
    while (door::DoorKeyPressed()) {
      // Taken below 250; one byte adds at most three codes (Esc "[" x).
      ASSERT_LE(door::RemoteKeys.size(), 252u);
      door::DoorReadKey();
      ++keys;
    }
  }
  EXPECT_LE(keys, 2 * sent);  // an extended key is two codes for one byte at most
  // Whatever state the stream left, the end of a subnegotiation and a
  // command put telnet back to data: the next keys arrive.
  Deliver("\xff\xf0\xff\xf1xyz");
  std::string tail;
  // The stream comes in at the pace the driver takes a caller's bytes.
  for (int i = 0; i < 1000 && !tail.ends_with("xyz"); ++i) {
    while (door::DoorKeyPressed()) tail += door::DoorReadKey();
    poll(nullptr, 0, 10);
  }
  ASSERT_GE(tail.size(), 3u);
  EXPECT_EQ(tail.substr(tail.size() - 3), "xyz");
  EXPECT_TRUE(door::CarrierPresent());
}

}  // namespace
