// What the caller and the sysop see in remote mode: cursor sequences,
// colours, the status bar and the sysop's prompts in it.
#include <gtest/gtest.h>

#include "door/door_core.h"
#include "door/drop_files.h"
#include "door/file_fields.h"
#include "door/remote_io.h"
#include "door/screen_output.h"
#include "door/status_line.h"
#include "door/sysop_keys.h"
#include "door/system_files.h"
#include "platform/bios/keyboard.h"
#include "platform/hardware/video.h"
#include "platform/host/headless.h"
#include "runtime/console.h"
#include "tests/door/remote_fixture.h"

namespace {

using doortest::DropFileBuilder;
using doortest::RemoteDoor;
using platform::host::AttrAt;
using platform::host::CharAt;
using platform::host::RowText;
using platform::host::TextAt;

// Positions are column first, the sequences row first. A relative move competes when one
// coordinate stays the same. From column 10 to 2 in row 1, "\x1b[8D" has four bytes and beats the
// five of "\x1b[;2H"; from column 12, "\x1b[10D" also has five, and the absolute form wins the
// tie.
TEST(ShortestAnsiMove, TheShortestCandidateTheEarlierOnATie) {
  struct {
    int fromX, fromY, x, y;
    const char* sequence;
  } cases[] = {
      // clang-format off
      {5, 5, 10, 10, "\x1b[10;10H"},  // only the full form
      {5, 5, 1, 10, "\x1b[10H"},      // column 1
      {5, 5, 10, 1, "\x1b[;10H"},     // row 1
      {5, 5, 1, 1, "\x1b[H"},
      {5, 5, 5, 3, "\x1b[2A"},
      {5, 5, 5, 20, "\x1b[15B"},
      {50, 5, 3, 5, "\x1b[47D"},
      {3, 5, 4, 5, "\x1b[1C"},
      {1, 20, 1, 2, "\x1b[2H"},       // shorter than 18 up
      {1, 1, 1, 2, "\x1b[2H"},        // as short as one down: the earlier
      {10, 1, 2, 1, "\x1b[8D"},       // shorter than ";2H"
      {12, 1, 2, 1, "\x1b[;2H"},      // as short as 10 left: the earlier
      {80, 25, 80, 24, "\x1b[1A"},
      {2, 2, 79, 2, "\x1b[77C"},
  };
  // clang-format on
  for (const auto& c : cases)
    EXPECT_EQ(door::ShortestAnsiMove(c.fromX, c.fromY, c.x, c.y), c.sequence)
        << c.fromX << "," << c.fromY << " to " << c.x << "," << c.y;
}

TEST(AnsiColourChange, NamesOnlyWhatChanged) {
  struct {
    int from;
    uint8_t to;
    const char* sequence;
  } cases[] = {
      // clang-format off
      {-1, 0x07, "\x1b[0m"},            // unknown: everything
      {-1, 0x1E, "\x1b[0;1;33;44m"},
      {0x07, 0x07, ""},
      {0x07, 0x1E, "\x1b[1;33;44m"},    // yellow on blue
      {0x1E, 0x1C, "\x1b[31m"},         // light red on blue: the colour only
      {0x1E, 0x4E, "\x1b[41m"},         // the background only
      {0x1E, 0x06, "\x1b[0;33m"},       // bright off needs a reset
      {0x07, 0x87, "\x1b[5m"},
      {0x87, 0x07, "\x1b[0m"},
      {0x0F, 0x70, "\x1b[0;30;47m"},
  };
  // clang-format on
  for (const auto& c : cases)
    EXPECT_EQ(door::AnsiColourChange(c.from, c.to), c.sequence) << c.from << " to " << int(c.to);
  EXPECT_EQ(door::AvatarColour(0x1E), "\x16\x01\x1E");
  EXPECT_EQ(door::AvatarColour(0x9E), std::string("\x16\x01\x1E\x16\x02"));
}

class RemoteOutput : public RemoteDoor {
 protected:
  void Start(const DropFileBuilder& drop = DropFileBuilder()) {
    // The drop file decides the terminal type, so it has to be in place before the door starts.
    WriteDropFile(drop);
    StartDoor();
  }
  // What the caller gets for an action, once the door's output is out.
  std::string CallerRawFor(const std::function<void()>& action) {
    door::WaitOutputDrained();  // what went before is out of the way
    caller.Pump(50);
    caller.ClearReceived();
    door::RememberedCallerColour = rt::TextAttr;  // no colour for the marker
    action();
    // Without a marker, an action that sends nothing could not be told from one whose output is
    // still on its way. It also moves the cursor one column on, which the tests have to reckon
    // with.
    rt::Write("|");  // a marker behind it
    EXPECT_TRUE(CallerGets("|"));
    std::string raw = caller.Raw();
    // The last marker is the one to cut at, so a bar written by the action itself would be kept.
    return raw.substr(0, raw.rfind('|'));
  }
};

TEST_F(RemoteOutput, AnAnsiCallerGetsTheShortestMoveAndTheLocalCursorFollows) {
  Start();
  rt::GotoXY(1, 1);
  EXPECT_EQ(CallerRawFor([] { door::DoorGotoXY(10, 5); }), "\x1b[5;10H");
  EXPECT_EQ(rt::WhereX(), 11);  // behind the marker
  EXPECT_EQ(rt::WhereY(), 5);
  rt::GotoXY(20, 5);
  EXPECT_EQ(CallerRawFor([] { door::DoorGotoXY(20, 5); }), "");         // already there
  EXPECT_EQ(CallerRawFor([] { door::DoorGotoXY(21, 9); }), "\x1b[4B");  // the marker stands in column 21
  EXPECT_EQ(CallerRawFor([] { door::DoorGotoXY(5, 3); }), "\x1b[3;5H");
}

TEST_F(RemoteOutput, TheStatusRowsStayFreeOnTheCallersSide) {
  Start();
  rt::GotoXY(1, 1);
  // With the bar shown, row 25 is held to 23. "\x1b[23H" is as long as "\x1b[22B", and the
  // absolute form wins.
  EXPECT_EQ(CallerRawFor([] { door::DoorGotoXY(1, 25); }), "\x1b[23H");
  EXPECT_EQ(rt::WhereY(), 23);
  EXPECT_EQ(CallerRawFor([] { door::DoorGotoXY(90, 24); }), "\x1b[78C");  // from column 2 to 80, row 23
  // Page 10 takes the bar away, and row 25 can be reached again.
  door::ShowStatusPage(10);
  rt::GotoXY(1, 1);
  EXPECT_EQ(CallerRawFor([] { door::DoorGotoXY(1, 25); }), "\x1b[25H");
}

TEST_F(RemoteOutput, AnAvatarCallerGetsAvatarMoves) {
  Start(DropFileBuilder().Terminal(false, true));
  ASSERT_TRUE(door::AvatarMode);
  // The cursor is put back before each case because the marker has moved it on. Steps to a
  // neighbouring cell have two-byte commands; the general move carries row, then column, as bytes:
  // 0x0c is 12 and 0x28 is 40.
  rt::GotoXY(5, 5);
  EXPECT_EQ(CallerRawFor([] { door::DoorGotoXY(5, 6); }), "\x16\x04");
  rt::GotoXY(5, 5);
  EXPECT_EQ(CallerRawFor([] { door::DoorGotoXY(5, 4); }), "\x16\x03");
  rt::GotoXY(5, 5);
  EXPECT_EQ(CallerRawFor([] { door::DoorGotoXY(6, 5); }), "\x16\x06");
  rt::GotoXY(5, 5);
  EXPECT_EQ(CallerRawFor([] { door::DoorGotoXY(4, 5); }), "\x16\x05");
  rt::GotoXY(5, 5);
  EXPECT_EQ(CallerRawFor([] { door::DoorGotoXY(40, 12); }), std::string("\x16\x08\x0c\x28"));
}

TEST_F(RemoteOutput, APlainCallerIsWalkedThere) {
  Start(DropFileBuilder().Terminal(false, false));
  // With no cursor commands, the way down is two line ends, which land in column 1, and then three
  // spaces to column 4. Leftwards in the same row, three backspaces lead from column 6 to 3.
  rt::GotoXY(6, 2);
  EXPECT_EQ(CallerRawFor([] { door::DoorGotoXY(4, 4); }), "\r\n\r\n   ");
  rt::GotoXY(6, 2);
  EXPECT_EQ(CallerRawFor([] { door::DoorGotoXY(3, 2); }), "\b\b\b");
}

TEST_F(RemoteOutput, ColourCodesColourBothSidesAndOnlyChangesAreSent) {
  Start();
  rt::GotoXY(1, 3);
  rt::TextAttr = 0x07;
  // The second 14 sends nothing because the colour is already set. Going back to 7 switches bright
  // off and so needs the reset.
  std::string raw = CallerRawFor([] { rt::Write("`A14:Hi`A14:!`A7:x"); });
  EXPECT_EQ(raw, "\x1b[1;33mHi!\x1b[0mx");
  EXPECT_EQ(TextAt(1, 3, 5), "Hi!x|");
  EXPECT_EQ(AttrAt(1, 3), 14);
  EXPECT_EQ(AttrAt(3, 3), 14);
  EXPECT_EQ(AttrAt(4, 3), 7);
  // What is no colour code stays text on both sides.
  rt::GotoXY(1, 4);
  // None of these is a complete code: one has another letter, one has no number, 300 does not fit
  // an attribute byte, and the last lacks its colon.
  raw = CallerRawFor([] { rt::Write("`B`A`A300:`A1x"); });
  EXPECT_EQ(raw, "`B`A`A300:`A1x");
  EXPECT_EQ(TextAt(1, 4, 14), "`B`A`A300:`A1x");
}

// A colour code right before a sequence that draws (an erase, a repeat, a
// cleared screen): the caller gets the colour first, as the local screen
// draws in it.
TEST_F(RemoteOutput, AColourChangeGoesOutBeforeTheSequenceThatDrawsInIt) {
  Start();
  struct {
    bool avatar;
    const char* text;
    std::string raw;
  } cases[] = {
      {false, "`A14:\x1b[K", "\x1b[1;33m\x1b[K"},
      {false, "`A30:\x1b[2J", "\x1b[1;33;44m\x1b[2J"},
      {true, "`A30:\x19-\x05", "\x16\x01\x1e\x19-\x05"},
      {true, "`A14:\x16\x07", "\x16\x01\x0e\x16\x07"},
      {true, "`A14:\f", "\x16\x01\x0e\f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    door::AvatarMode = c.avatar;
    door::AnsiMode = !c.avatar;
    rt::GotoXY(1, 3);
    rt::TextAttr = 0x07;
    EXPECT_EQ(CallerRawFor([&] { rt::Write(c.text); }), c.raw);
  }
}

TEST_F(RemoteOutput, AnAvatarCallerGetsAvatarColours) {
  Start(DropFileBuilder().Terminal(false, true));
  rt::TextAttr = 0x07;
  // clang-format off
  EXPECT_EQ(CallerRawFor([] { rt::Write("`A30:A`A30:B"); }), "\x16\x01\x1e" "AB");
  // clang-format on
}

TEST_F(RemoteOutput, ThePlainCallerGetsNoColourAtAll) {
  Start(DropFileBuilder().Terminal(false, false));
  rt::GotoXY(1, 3);
  EXPECT_EQ(CallerRawFor([] { rt::Write("`A14:Hi"); }), "Hi");
  // The colour code is still carried out on the sysop's screen.
  EXPECT_EQ(AttrAt(1, 3), 14);
}

TEST_F(RemoteOutput, AnsiInTheTextGoesOutAsItIsAndIsCarriedOutLocally) {
  Start();
  rt::GotoXY(1, 3);
  // Locally, "0;44" resets yellow to grey and sets a blue background, 0x17. That attribute
  // outlasts the move and the clear, so W is written in it, while X, Y and Z are wiped.
  std::string text = "\x1b[1;33mX\x1b[0;44mY\x1b[10;5HZ\x1b[2J\x1b[3;3HW";
  rt::TextAttr = 0x07;
  door::RememberedCallerColour = 0x07;
  EXPECT_EQ(CallerRawFor([&] { rt::Write(text); }), text);
  // After the clear only W (and the marker) is left.
  EXPECT_EQ(CharAt(3, 3), 'W');
  EXPECT_EQ(AttrAt(3, 3), 0x17);  // grey on blue
  EXPECT_EQ(TextAt(1, 10, 10), "          ");
  EXPECT_EQ(RowText(1), std::string(80, ' '));
}

// Each caller gets the clear his terminal knows; one with neither ANSI nor
// AVATAR only the form feed, no AVATAR codes that would show as glyphs.
TEST_F(RemoteOutput, TheScreenIsClearedOnBothSides) {
  struct {
    bool ansi, avatar;
    const char* sent;
  } cases[] = {{true, false, ":\b \b\x1b[0;36m\x1b[2J\x1b[H"},
               {false, true, ":\b \b\x16\x01\x03\x0c"},
               {true, true, ":\b \b\x16\x01\x03\x0c"},
               {false, false, ":\b \b\x0c"}};
  Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.ansi) + std::to_string(c.avatar));
    door::AnsiMode = c.ansi;
    door::AvatarMode = c.avatar;
    rt::GotoXY(1, 2);
    rt::Write("old");
    EXPECT_EQ(CallerRawFor([] { door::DoorClearScreen(); }), c.sent);
    EXPECT_EQ(TextAt(1, 2, 3), "   ");
    EXPECT_EQ(rt::TextAttr, 3);
    EXPECT_EQ(door::RememberedCallerColour, 3);
  }
}

TEST_F(RemoteOutput, StatusPageOneShowsTheCaller) {
  Start(DropFileBuilder().Byte(door::drop::SysopNext, 1).Byte(door::drop::WantsChat, 1));
  std::string first = "Anna Stand of Bochum at 38400 bps";
  // resize pads with blanks up to the next field: a length of 58 puts that field in screen column
  // 59.
  first.resize(58, ' ');
  first += "[PAGE ON]";
  first.resize(69, ' ');
  first += "[Line: 3]";
  std::string second = "Security: 100   Time: 60 mins ";
  second.resize(38, ' ');
  second += "[SN]";
  second.resize(43, ' ');
  second += "[ANSI]";
  second.resize(69, ' ');
  second += "[F9]=Help";
  auto [a, b] = door::StatusPageLines(1);
  EXPECT_EQ(a, first);
  EXPECT_EQ(b, second);
  EXPECT_EQ(TextAt(1, 24, 78), first);
  // The chat request is checked on the screen, blinking through 0x80, and is not part of the
  // second line that StatusPageLines returns.
  EXPECT_EQ(TextAt(57, 25, 12), "[WANTS CHAT]");
  EXPECT_EQ(AttrAt(57, 25), door::ChatColours.Attr() | 0x80);
  EXPECT_EQ(AttrAt(1, 24), door::StatusColours.Attr());
  EXPECT_EQ(rt::WindowBottom(), 23);
}

TEST_F(RemoteOutput, StatusPageTwoLeavesTheLastCallBlankWithoutADate) {
  struct {
    const char* date;
    const char* shown;
  } cases[] = {
      {"12-21-94", "19:30 on 21-Dec-94"},
      {"", "                  "},
      {"yesterday", "                  "},
      {"13-01-94", "                  "},
  };
  Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    door::PutString(door::DropFile, door::drop::LastTime, door::drop::TimeLen, "19:30");
    door::PutString(door::DropFile, door::drop::LastDate, door::drop::DateLen, c.date);
    door::PutString(door::DropFile, door::drop::FirstDate, door::drop::DateLen, "01-02-93");
    std::string first = door::StatusPageLines(2).first;
    EXPECT_EQ(first.substr(22), std::string("Last Call    : ") + c.shown + "  First Call : 02-Jan-93");
  }
}

TEST_F(RemoteOutput, ShowingTheSamePageDoesNothingPlusTenRedraws) {
  Start();
  // PutCell counts rows and columns from 0, CharAt from 1 and column first, so this is the bar's
  // first cell. The x survives as long as the bar is not redrawn; page 11, which is 10 plus 1,
  // brings back the A of the caller's name.
  platform::PutCell(23, 0, 'x', 7);
  door::ShowStatusPage(1);
  EXPECT_EQ(CharAt(1, 24), 'x');
  door::ShowStatusPage(11);
  EXPECT_EQ(CharAt(1, 24), 'A');
  rt::GotoXY(1, 23);
  door::ShowStatusPage(10);
  EXPECT_EQ(rt::WindowBottom(), 25);
  EXPECT_EQ(RowText(24), std::string(80, ' '));
  door::ShowStatusPage(3);
  EXPECT_EQ(TextAt(1, 25, 11), "Flags: (A):");
}

TEST_F(RemoteOutput, AltSTakesANewSecurityLevel) {
  Start();
  // The hot key is typed; the prompt's keys come while it waits.
  platform::PushKey(0, 31);
  // The backspace takes the 2 away, so 1 and 5 remain and Enter stores 15.
  for (char c : std::string("12\b5\r")) doortest::LocalKey(uint8_t(c));
  door::DoorKeyPressed();
  EXPECT_EQ(door::ImageWord(door::drop::Security), 15);
  EXPECT_EQ(TextAt(1, 25, 15), "Security: 15   ");

  // A first Enter keeps the shown level; Esc changes nothing.
  platform::PushKey(0, 31);
  doortest::LocalKey(13);
  door::DoorKeyPressed();
  EXPECT_EQ(door::ImageWord(door::drop::Security), 15);
  platform::PushKey(0, 31);
  // Esc throws away the typed 99, and the stored level stays 15.
  for (char c : std::string("99\x1b")) doortest::LocalKey(uint8_t(c));
  door::DoorKeyPressed();
  EXPECT_EQ(door::ImageWord(door::drop::Security), 15);
}

TEST_F(RemoteOutput, AltOSetsThePagingState) {
  Start();
  platform::PushKey(0, 24);
  // The prompt must pass over this key and go on waiting, or the o behind it would not be its
  // answer.
  doortest::LocalKey('x');  // no answer of the prompt
  doortest::LocalKey('o');
  door::DoorKeyPressed();
  EXPECT_EQ(testsupport::ReadHostFile(dir.hostFile("PageStat.RA")), "2\r\n");
  EXPECT_EQ(TextAt(59, 24, 10), "[PAGE OFF]");
}

TEST_F(RemoteOutput, AltNTogglesSysopNext) {
  Start();
  // The default drop file leaves this field 0, so one press turns it to 1 and shows the mark in
  // the bar.
  platform::PushKey(0, 49);
  door::DoorKeyPressed();
  EXPECT_EQ(TextAt(39, 25, 4), "[SN]");
  EXPECT_EQ(door::ImageByte(door::drop::SysopNext), 1);
}

TEST_F(RemoteOutput, AltGSendsLineNoise) {
  Start();
  door::RememberedCallerColour = rt::TextAttr;
  std::string raw = CallerRawFor([] { door::SysopLineNoise(34); });
  EXPECT_EQ(raw.size(), 51u);
  // These bytes would be taken as commands on the way: 0xff opens a telnet command, 0x16 an AVATAR
  // one and the backtick a colour code.
  for (char c : std::string("\x01\x06\x0b\x0c\x11\x13\x16\x17\x19\x1a`\xff"))
    EXPECT_EQ(raw.find(c), std::string::npos) << int(uint8_t(c));
}

TEST_F(RemoteOutput, AltFKeysShowTextFilesOrNothing) {
  Start();
  testsupport::WriteHostFile(dir.hostFile("MENU.ASC"), "the menu\r\n");
  // Behind the blanks, # names a text file without its extension; MENU.ASC is what gets sent. Scan
  // code 104 belongs to entry 0 and 105 to entry 1.
  door::FKeyCommands[0] = "  #MENU";
  door::FKeyCommands[1] = "?hidden";
  platform::PushKey(0, 105);  // Alt-F2: nothing
  door::DoorKeyPressed();
  platform::PushKey(0, 104);  // Alt-F1
  door::DoorKeyPressed();
  EXPECT_TRUE(CallerGets("the menu"));
}

TEST_F(RemoteOutput, MutedTheCallerGetsNothing) {
  Start();
  door::RemoteMuted = true;
  rt::GotoXY(1, 1);
  std::string raw = CallerRawFor([] {
    rt::Write("secret");
    door::DoorGotoXY(10, 10);
    // The mute has to end inside the action, or the marker would be held back too and CallerRawFor
    // would wait for it in vain. The local cursor has moved to row 10 all the same.
    door::RemoteMuted = false;
  });
  EXPECT_EQ(raw, "");
  EXPECT_EQ(rt::WhereY(), 10);
}

}  // namespace
