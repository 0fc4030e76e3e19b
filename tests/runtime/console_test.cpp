#include "runtime/console.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/bios/keyboard.h"
#include "platform/dos/dos_faults.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_idle.h"
#include "platform/hardware/clock.h"
#include "platform/hardware/interrupts.h"
#include "platform/hardware/presenter.h"
#include "platform/hardware/video.h"
#include "runtime/files.h"
#include "runtime/program_end.h"
#include "tests/support/support.h"

using platform::host::AttrAt;
using platform::host::CharAt;
using platform::host::RowText;
using platform::host::TextAt;

namespace {

class Console : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::FreshMachine(); }
};

TEST_F(Console, WritesWrapAtTheWindowEdgeAndScrollInsideIt) {
  rt::Window(11, 5, 20, 7);  // 10 columns, 3 rows
  rt::TextColor(14);
  rt::TextBackground(1);
  rt::ClrScr();
  rt::Write("0123456789abcdefghijKLMNOPQRSTuvw");
  // Four rows of text went into three: the first scrolled away.
  EXPECT_EQ(TextAt(11, 5, 10), "abcdefghij");
  EXPECT_EQ(TextAt(11, 6, 10), "KLMNOPQRST");
  EXPECT_EQ(TextAt(11, 7, 10), "uvw       ");
  EXPECT_EQ(AttrAt(20, 7), 0x1E);
  EXPECT_EQ(rt::WhereX(), 4);
  EXPECT_EQ(rt::WhereY(), 3);
  // Nothing outside the window was touched.
  EXPECT_EQ(CharAt(10, 5), ' ');
  EXPECT_EQ(AttrAt(10, 5), 0x07);
  EXPECT_EQ(AttrAt(21, 6), 0x07);
  EXPECT_EQ(AttrAt(11, 8), 0x07);
}

TEST_F(Console, GotoXYOutsideTheWindowIsIgnored) {
  rt::Window(5, 5, 14, 9);
  rt::GotoXY(3, 2);
  // clang-format off
  struct { int x, y; } outside[] = {{0, 1}, {1, 0}, {11, 1}, {1, 6}, {-3, 2}};
  // clang-format on
  for (auto p : outside) {
    rt::GotoXY(p.x, p.y);
    EXPECT_EQ(rt::WhereX(), 3) << p.x << "," << p.y;
    EXPECT_EQ(rt::WhereY(), 2) << p.x << "," << p.y;
  }
  rt::Write("X");
  EXPECT_EQ(CharAt(7, 6), 'X');
}

TEST_F(Console, ControlCharacters) {
  rt::GotoXY(1, 1);
  rt::Write("abc\x08Z");  // back one column, overwrite
  EXPECT_EQ(TextAt(1, 1, 3), "abZ");
  rt::Write("\rQ");  // carriage return only
  EXPECT_EQ(TextAt(1, 1, 3), "QbZ");
  rt::Write("\nR");  // line feed keeps the column
  EXPECT_EQ(CharAt(2, 2), 'R');
  rt::GotoXY(1, 3);
  rt::Write("\x08");  // no backspace past the left edge
  EXPECT_EQ(rt::WhereX(), 1);
  int bells = platform::host::BellCount();
  rt::Write("\a");
  EXPECT_EQ(platform::host::BellCount(), bells + 1);
  EXPECT_EQ(CharAt(1, 3), ' ');
}

TEST_F(Console, WriteLnAtTheBottomScrollsTheWholeScreen) {
  rt::GotoXY(1, 1);
  rt::Write("top");
  rt::GotoXY(1, 25);
  rt::WriteLn("bottom");
  EXPECT_EQ(TextAt(1, 24, 6), "bottom");
  EXPECT_EQ(TextAt(1, 1, 3), "   ");
  EXPECT_EQ(rt::WhereY(), 25);
}

TEST_F(Console, AttributesFollowTheLanguageRules) {
  // clang-format off
  struct { uint8_t fg, bg, attr; } cases[] = {
      {14, 1, 0x1E}, {30, 4, 0xCE}, {15, 12, 0x4F}, {7, 0, 0x07}, {16, 7, 0xF0},
  };
  // clang-format on
  for (auto c : cases) {
    rt::TextColor(c.fg);
    rt::TextBackground(c.bg);
    EXPECT_EQ(rt::TextAttr, c.attr) << int(c.fg) << "/" << int(c.bg);
  }
  rt::NormVideo();
  EXPECT_EQ(rt::TextAttr, 0x07);
}

TEST_F(Console, ExtendedKeysReadAsZeroThenTheScanCode) {
  platform::PushKey(0, 72);
  platform::PushKey('a', 30);
  EXPECT_TRUE(rt::KeyPressed());
  EXPECT_EQ(rt::ReadKey(), 0);
  EXPECT_TRUE(rt::KeyPressed());  // the second half is still waiting
  EXPECT_EQ(rt::ReadKey(), 72);
  EXPECT_EQ(rt::ReadKey(), 'a');
  EXPECT_FALSE(rt::KeyPressed());
}

TEST_F(Console, AKeyTestDoesNotConsume) {
  platform::PushKey('x', 45);
  uint16_t ax = 0;
  EXPECT_TRUE(platform::Int16_01_KeyAvailable(ax));
  EXPECT_TRUE(platform::Int16_01_KeyAvailable(ax));
  EXPECT_EQ(ax, 'x' | (45 << 8));
  EXPECT_EQ(platform::Int16_00_ReadKey(), 'x' | (45 << 8));
  EXPECT_EQ(platform::KeysBuffered(), 0);
}

TEST_F(Console, AWaitPastTheScriptFailsInsteadOfHanging) {
  platform::host::ScriptKey('j');
  EXPECT_EQ(rt::ReadKey(), 'j');
  EXPECT_THROW(rt::ReadKey(), platform::host::ScriptExhausted);
}

TEST_F(Console, AnIdleWaitWithKeysStillWaitingIsNotTheEndOfTheScript) {
  platform::host::ScriptExtended(72);
  platform::Int28_Idle();  // delivers the key
  platform::Int28_Idle();  // the key is still buffered: nothing to deliver
  EXPECT_EQ(rt::ReadKey(), 0);
  platform::Int28_Idle();  // the second code waits inside the run time
  EXPECT_TRUE(rt::KeyPressed());
  EXPECT_EQ(rt::ReadKey(), 72);
  EXPECT_THROW(platform::Int28_Idle(), platform::host::ScriptExhausted);
}

// ---- how often the screen is shown during output ---------------------------

// A presenter that notes when it shows the screen, and the first row then.
struct Shown {
  uint64_t ms;
  std::string row;
};
std::vector<Shown> shown;
void NoteShown() { shown.push_back({platform::MonotonicMs(), RowText(1).substr(0, 10)}); }
bool NoInput(int) { return false; }
void Quiet() {}
const platform::Presenter noting{NoteShown, NoInput, Quiet, Quiet, Quiet, nullptr, Quiet};

// Every character sent takes the program a millisecond, as long work does.
bool SlowCharacter(char) {
  platform::AdvanceClockForTests(1);
  return true;
}
bool FailingCharacter(char ch) {
  if (ch == '!') throw rt::ProgramEnd{7, 0};
  return true;
}

class Pacing : public Console {
 protected:
  void SetUp() override {
    Console::SetUp();
    shown.clear();
    platform::SetPresenter(&noting);
    platform::ResetPresenterTiming();
  }
  void TearDown() override {
    rt::ConsoleOutputHook = nullptr;
    platform::host::StartHeadless();
  }
};

TEST_F(Pacing, LongOutputIsShownEveryIntervalAndNoMoreOften) {
  rt::ConsoleOutputHook = SlowCharacter;
  const uint64_t start = platform::MonotonicMs();
  rt::Write(std::string(3000, 'x'));
  ASSERT_GE(shown.size(), 3000u / (platform::PresentIntervalMs + platform::PresentBurstLook));
  uint64_t last = start;
  for (const Shown& s : shown) {
    EXPECT_GE(s.ms - last, uint64_t(platform::PresentIntervalMs));
    EXPECT_LE(s.ms - last, uint64_t(platform::PresentIntervalMs + platform::PresentBurstLook));
    last = s.ms;
  }
}

TEST_F(Pacing, AWriteDueToBeShownIsShownWhole) {
  platform::AdvanceClockForTests(platform::PresentIntervalMs);
  rt::WriteLn("ab");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].row, "ab        ");
  // Within the interval nothing is shown; the next write due is, whole.
  rt::Write("cd");
  EXPECT_EQ(shown.size(), 1u);
  platform::AdvanceClockForTests(platform::PresentIntervalMs);
  rt::Write("efgh");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(RowText(2).substr(0, 6), "cdefgh");
}

TEST_F(Pacing, AWriteEndedByTheProgramsEndLeavesThePacingAsItWas) {
  rt::ConsoleOutputHook = FailingCharacter;
  platform::AdvanceClockForTests(platform::PresentIntervalMs);
  EXPECT_THROW(rt::Write("ab!c"), rt::ProgramEnd);
  EXPECT_TRUE(shown.empty());
  // Outside any write every change may be shown again at once.
  rt::Write('z');
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].row, "abz       ");
}

// ---- what waits in file buffers while the program waits for a key --------

// A presenter that notes how much of the file is on disk when the program
// starts to wait for a key, then gives it one.
std::string watchedFile;
std::vector<std::size_t> onDiskAtWait;

void NoteAndGiveAKey() {
  onDiskAtWait.push_back(testsupport::ReadHostFile(watchedFile).size());
  platform::PushKey('k', 37);
}
void Nothing() {}
bool Pump(int timeoutMs) {
  if (timeoutMs == 0) return false;
  NoteAndGiveAKey();
  return true;
}
const platform::Presenter watching{Nothing, Pump, Nothing, Nothing, Nothing, nullptr, Nothing};

class KeyWaitWithFilesOpen : public Console {
 protected:
  void SetUp() override {
    Console::SetUp();
    home_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.host());
    platform::InitDosFiles();
    rt::IOChecking = true;
    watchedFile = dir.hostFile("data.dat");
    onDiskAtWait.clear();
    rt::Assign(file, "data.dat");
    rt::Rewrite(file, 100);
  }
  void TearDown() override {
    platform::ClearFaults();
    platform::InitDosFiles();
    rt::ResetProgramEnd();
    std::filesystem::current_path(home_);
  }
  // Records written straight on, which the run time keeps back.
  void WriteRecords(int count) {
    std::string record(100, 'r');
    for (int i = 0; i < count; ++i) rt::BlockWrite(file, record.data(), 1);
    ASSERT_LT(OnDisk(), rt::FileSize(file) * 100u) << "nothing was kept back: the test shows nothing";
  }
  std::size_t OnDisk() const { return testsupport::ReadHostFile(watchedFile).size(); }

  testsupport::TempDir dir;
  rt::File file;

 private:
  std::filesystem::path home_;
};

TEST_F(KeyWaitWithFilesOpen, ThePlainKeyReadPutsWhatWaitsOnDiskBeforeItWaits) {
  WriteRecords(7);
  platform::SetPresenter(&watching);
  EXPECT_EQ(rt::ReadKey(), 'k');
  EXPECT_EQ(onDiskAtWait, std::vector<std::size_t>{700});
  // A key already there is read without a wait.
  WriteRecords(2);
  platform::PushKey('x', 45);
  EXPECT_EQ(rt::ReadKey(), 'x');
  EXPECT_EQ(onDiskAtWait.size(), 1u);
  rt::Close(file);
  EXPECT_EQ(OnDisk(), 900u);
}

TEST_F(KeyWaitWithFilesOpen, TheKeyWaitLoopFindsNoKeyOnlyAfterWhatWaitsIsOnDisk) {
  WriteRecords(5);
  platform::SetPresenter(&watching);
  EXPECT_FALSE(rt::KeyPressed());
  EXPECT_EQ(OnDisk(), 500u);
  // The file goes on as before.
  WriteRecords(3);
  EXPECT_FALSE(rt::KeyPressed());
  EXPECT_EQ(OnDisk(), 800u);
  EXPECT_EQ(rt::FileSize(file), 8);
}

TEST_F(KeyWaitWithFilesOpen, AFailedWriteAtTheKeyWaitIsTheProgramsError) {
  WriteRecords(4);
  platform::InjectFault(platform::FaultOp::Write, 1, 29);
  platform::SetPresenter(&watching);
  try {
    rt::KeyPressed();
    FAIL() << "the write's error was lost";
  } catch (const rt::ProgramEnd& end) { EXPECT_EQ(end.code, 29); }
  // Checking off, the number waits for IOResult instead.
  WriteRecords(2);
  platform::InjectFault(platform::FaultOp::Write, 1, 29);
  rt::IOChecking = false;
  EXPECT_FALSE(rt::KeyPressed());
  EXPECT_EQ(rt::IOResult(), 29);
  rt::IOChecking = true;
}

}  // namespace
