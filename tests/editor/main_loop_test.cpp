/*
 * Feeds keys to the editor's dispatch functions and checks what each did to the current record,
 * the quit flag, the screen and the event file. Most tests call the dispatchers directly, so no
 * keyboard is involved. The quit question and the main loop read keys themselves, and for them the
 * keys are scripted on the headless keyboard beforehand. The tests share the editor's globals:
 * Start puts a file on disk and makes CurrentRecord agree with the record on the screen, and tests
 * that need QuitRequested cleared do it themselves before they act.
 */
#include "editor/main_loop.h"

#include <gtest/gtest.h>

#include "editor/event_file.h"
#include "editor/main_screen.h"
#include "editor/record_view.h"
#include "multitask/multitasker.h"
#include "platform/bios/keyboard.h"
#include "platform/drivers/multitasker_probes.h"
#include "platform/hardware/interrupts.h"
#include "platform/hardware/video.h"
#include "platform/host/headless.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/interrupt_log.h"

namespace editortest {
namespace {

using platform::host::ScriptExtended;
using platform::host::ScriptKey;

// A key as the loop sees it: an ordinary code, or an extended key's scan code.
struct Key {
  const char* name;
  // Picks the dispatcher in Press. The number alone is not enough: 45 is '-' as a character but
  // ALT-X as a scan code.
  bool extended;
  uint8_t code;
};

constexpr Key Plus{"+", false, '+'}, Minus{"-", false, '-'};
constexpr Key Up{"Up", true, 72}, Down{"Down", true, 80}, Left{"Left", true, 75}, Right{"Right", true, 77};
constexpr Key PgUp{"PgUp", true, 73}, PgDn{"PgDn", true, 81}, Home{"Home", true, 71}, End{"End", true, 79};
constexpr Key NavigationKeys[] = {Plus, Minus, Up, Down, Left, Right, PgUp, PgDn, Home, End};

void Press(const Key& k) {
  if (k.extended) editor::DispatchExtendedKey(k.code);
  else editor::DispatchKey(k.code);
}

class MainLoop : public EditorTest {
 protected:
  // The main screen showing record `current` of a file of `count` records.
  void Start(int count, int32_t current) {
    UseEventFile(Bytes(Numbered(count)));
    editor::DrawMainScreen();
    // ShowRecord is given its record as an argument, while the key handlers step from this global.
    // Both are set to the same record, counted from 0, or the first key would start from a place
    // the screen does not show.
    editor::CurrentRecord = current;
    editor::ShowRecord(current);
  }
  // Something the record view would paint over if it ran.
  static void Scribble() {
    // PutCell takes row and column counted from 0, the rest of the tests count from 1. This covers
    // columns 6 to 75 of row 10, among the text lines, and the next loop columns 18 to 67 of row
    // 15, the position line.
    for (int x = 6; x <= 75; ++x) platform::PutCell(9, x - 1, 'X', 0x07);
    for (int x = 18; x <= 67; ++x) platform::PutCell(14, x - 1, 'X', 0x07);
  }
};

// PgUp goes five records forward and PgDn five back, cut off at the ends: in a file of 7, PgUp
// takes 1 to 6, but in a file of 5 it takes 2 only to 4. Plus, Up and Right step forward, Minus,
// Down and Left step back, and a step past an end stays put.
TEST_F(MainLoop, NavigationStepsAndStopsAtBothEnds) {
  struct Case {
    int count;
    int32_t from;
    Key key;
    int32_t to;
  } cases[] = {
      // clang-format off
      {5, 2, PgUp, 4},  {5, 3, PgDn, 0},  {7, 1, PgUp, 6},  {7, 6, PgDn, 1}, {5, 0, PgUp, 4},
      {5, 1, Plus, 2},  {5, 1, Up, 2},    {5, 1, Right, 2}, {5, 3, Minus, 2}, {5, 3, Down, 2},
      {5, 3, Left, 2},  {5, 3, Home, 0},  {5, 1, End, 4},   {5, 4, Plus, 4},  {5, 0, Minus, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key.name << " on " << c.from << " of " << c.count);
    Start(c.count, c.from);
    Press(c.key);
    EXPECT_EQ(editor::CurrentRecord, c.to);
    // The trailing blank is part of the check: "5/5 " would not match if digits of a longer count
    // were left behind it.
    std::string position = std::to_string(c.to + 1) + "/" + std::to_string(c.count) + " ";
    EXPECT_EQ(Text(18, 15, int(position.size())), position);
    // Twelve cells are read. "Ereignis 5" fills ten of them, so two shade characters follow; a
    // two-digit number would leave room for one.
    EXPECT_EQ(Text(6, 6, 12), "Ereignis " + std::to_string(c.to + 1) + (c.to + 1 < 10 ? "░░" : "░"));
  }
}

TEST_F(MainLoop, AKeyThatDoesNotMoveDoesNotRedraw) {
  struct Case {
    int count;
    int32_t at;
    Key key;
  };
  std::vector<Case> cases;
  // In a file of one record the first is also the last, so no navigation key has anywhere to go.
  for (const Key& k : NavigationKeys) cases.push_back({1, 0, k});
  cases.push_back({5, 4, Plus});
  cases.push_back({5, 4, PgUp});
  cases.push_back({5, 4, End});
  cases.push_back({5, 0, Minus});
  cases.push_back({5, 0, PgDn});
  cases.push_back({5, 0, Home});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key.name << " on " << c.at << " of " << c.count);
    Start(c.count, c.at);
    // Redrawing the same record would give the same picture and go unnoticed. The X cells make it
    // visible, and they must be there before the screen is saved for comparison.
    Scribble();
    std::string before = ScreenBytes();
    Press(c.key);
    EXPECT_EQ(editor::CurrentRecord, c.at);
    EXPECT_EQ(ScreenBytes(), before);
  }
}

TEST_F(MainLoop, UnlistedKeysChangeNothing) {
  // Keys that neither table lists.
  // clang-format off
  const Key keys[] = {{"a", false, 'a'},  {"J", false, 'J'},      {"Tab", false, 9},      {"Del char", false, 127},
                      {"zero", false, 0}, {"umlaut", false, 132}, {"F3", true, 61},       {"F10", true, 68},
                      {"ALT-Q", true, 16}, {"ALT-A", true, 30},   {"Shift-Tab", true, 15}, {"scan 255", true, 255}};
  // clang-format on
  Start(3, 1);
  // Taken once before the loop and compared after it, so a write caused by any of the keys is
  // caught.
  std::string file = EventFileBytes();
  for (const Key& k : keys) {
    SCOPED_TRACE(k.name);
    std::string before = ScreenBytes();
    Press(k);
    EXPECT_EQ(ScreenBytes(), before);
    EXPECT_EQ(editor::CurrentRecord, 1);
    EXPECT_FALSE(editor::QuitRequested);
  }
  EXPECT_EQ(EventFileBytes(), file);
  EXPECT_EQ(platform::host::BellCount(), 0) << "ignored without a sound";
}

TEST_F(MainLoop, AltMTogglesTheMarkOnDiskAndShowsIt) {
  Start(3, 1);
  constexpr Key AltM{"ALT-M", true, 50};
  Press(AltM);
  // A record is 1085 bytes long and its mark is byte 779, so the mark of record 1 is at offset
  // 1864 of the file.
  EXPECT_EQ(EventFileBytes()[1085 + 779], 1);
  EXPECT_EQ(Text(16, 4, 10), "{MARKIERT}");
  Press(AltM);
  EXPECT_EQ(EventFileBytes()[1085 + 779], 0);
  EXPECT_EQ(Text(16, 4, 10), Repeat("═", 10));
  // Two toggles must give back the original file byte for byte, which also shows that nothing
  // beside the mark was written.
  EXPECT_EQ(EventFileBytes(), Bytes(Numbered(3)));
}

TEST_F(MainLoop, AltXQuitsAtOnce) {
  Start(2, 0);
  std::string before = ScreenBytes();
  // 45 is the scan code of ALT-X. The unchanged screen shows that no question was asked first.
  editor::DispatchExtendedKey(45);
  EXPECT_TRUE(editor::QuitRequested);
  EXPECT_EQ(ScreenBytes(), before);
}

TEST_F(MainLoop, QuitQuestionWaitsInItsWindowWithTheCursorShown) {
  Start(2, 0);
  // With no key scripted, the wait for an answer throws ScriptExhausted. That leaves the window on
  // the screen, where it can be examined.
  EXPECT_THROW(editor::ConfirmQuit(), platform::host::ScriptExhausted);
  EXPECT_EQ(Text(21, 7, 39), "╔═ Abfrage " + Repeat("═", 27) + "╗");
  std::string prompt = "Programm wirklich beenden (J/n) ? ";
  EXPECT_EQ(Text(23, 9, int(prompt.size())), prompt);
  EXPECT_EQ(platform::host::AttrAt(23, 9), 0x1F);
  EXPECT_EQ(platform::host::AttrAt(21, 7), 0x1E);
  EXPECT_EQ(platform::CursorShape(), platform::CursorShapeNormal);
}

TEST_F(MainLoop, QuitQuestionTakesJEnterOrNAndIgnoresTheRest) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint8_t, uint8_t>> keys;  // character, scan
    bool quits;
    // In "others first" x, Escape, blank, F1 and y are passed over, n answers, and the j behind it
    // stays unread, hence 1.
    size_t left;  // keys left unread
  } cases[] = {
      {"Enter", {{13, 28}}, true, 0},
      {"j", {{'j', 36}}, true, 0},
      {"J", {{'J', 36}}, true, 0},
      {"n", {{'n', 49}}, false, 0},
      {"N", {{'N', 49}}, false, 0},
      {"others first", {{'x', 45}, {27, 1}, {' ', 57}, {0, 59}, {'y', 21}, {'n', 49}, {'j', 36}}, false, 1},
      {"an umlaut is no letter here", {{132, 0}, {'J', 36}}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(2, 1);
    editor::QuitRequested = false;
    std::string before = ScreenBytes();
    // An unread key, such as that last j, would answer the next case's question. It may still be
    // in the script or already in the keyboard buffer, so both are emptied; the count of unread
    // keys below adds both for the same reason.
    platform::host::ClearScript();
    platform::FlushKeyboard();
    for (auto [ch, scan] : c.keys) ScriptKey(ch, scan);
    editor::ConfirmQuit();
    EXPECT_EQ(editor::QuitRequested, c.quits);
    EXPECT_EQ(platform::host::ScriptRemaining() + size_t(platform::KeysBuffered()), c.left);
    EXPECT_EQ(platform::CursorShape(), platform::CursorShapeHidden);
    if (c.quits) EXPECT_EQ(Text(23, 9, 9), "Programm ") << "the window stays until the program ends";
    else EXPECT_EQ(ScreenBytes(), before) << "the screen is exactly as before";
  }
}

TEST_F(MainLoop, EveryKeyWaitGivesTheTimeSliceBack) {
  struct Case {
    const char* name;
    platform::EnvironmentProfile profile;
    // The interrupt number and its AX value: 2Fh with 1680h gives up the time slice under Windows,
    // 15h with 1000h under DESQview, and 28h is the DOS idle call.
    platform::IssuedInterrupt release;
  } cases[] = {
      {"plain DOS", platform::ProfilePlainDos(), {0x28, 0}},
      {"Windows enhanced", platform::ProfileWindowsEnhanced(3, 10), {0x2F, 0x1680}},
      {"DESQview", platform::ProfileDesqview(), {0x15, 0x1000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::InterruptLog log;
    Start(3, 0);
    platform::SetEnvironmentProfile(c.profile);
    multitask::DetectMultitasker();
    // Starting and detecting may issue interrupts of their own. They are dropped here because the
    // loop at the end accepts nothing but the release.
    platform::ClearIssuedInterrupts();
    editor::QuitRequested = false;
    ScriptKey('+');
    ScriptKey('+');
    ScriptExtended(45);  // ALT-X
    editor::MainLoop();
    EXPECT_EQ(editor::CurrentRecord, 2);
    const auto& issued = platform::IssuedInterrupts();
    EXPECT_GE(issued.size(), 3u) << "a release before each key";
    for (const auto& i : issued) EXPECT_EQ(i, c.release);
  }
}

}  // namespace
}  // namespace editortest
