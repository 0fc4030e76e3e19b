// The sysop's programs: the DOS shell of Alt-J and the commands of Alt-F,
// run with the door's drop file written for them, its time standing still
// and its memory given to the child (by the block cut back to the heap in
// use, or by the door swapped out through the hook), and everything taken
// back afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "door/door_core.h"
#include "door/drop_files.h"
#include "door/file_fields.h"
#include "door/remote_io.h"
#include "door/status_line.h"
#include "door/sysop_keys.h"
#include "launcher/run_command.h"
#include "launcher/swap_media.h"
#include "platform/bios/keyboard.h"
#include "platform/dos/dos_env.h"
#include "platform/dos/dos_memory.h"
#include "platform/dos/psp.h"
#include "platform/hardware/clock.h"
#include "platform/hardware/presenter.h"
#include "platform/host/headless.h"
#include "runtime/console.h"
#include "runtime/exec.h"
#include "runtime/files.h"
#include "runtime/heap.h"
#include "tests/door/remote_fixture.h"

namespace {

using doortest::DropFileBuilder;
using doortest::RemoteDoor;
using platform::host::RowText;

constexpr uint8_t AltJ = 36, AltF3 = 106, Up = 72;
constexpr uint64_t ThreeMinutes = 3 * 61000;

// The presenter is told when a child starts: the moment at which a test
// looks at the machine as the child finds it.
std::function<void()> whileChildRuns;
platform::Presenter hooked;
void ChildStarts() {
  if (whileChildRuns) whileChildRuns();
}

// The hook a door program installs: the launcher with the door swapped out.
std::vector<std::string> hookCalls;
void SwapThroughLauncher(const std::string& program, const std::string& parameters) {
  hookCalls.push_back(program + "|" + parameters);
  launcher::ExecProgram(
      program, parameters,
      launcher::SwapToEms | launcher::SwapToXms | launcher::SwapToFile | launcher::HiddenSwapFile | launcher::XmsFirst);
}

// A child that keeps memory behind the door's block, as one that stays
// resident does.
void StayResident(const std::string&, const std::string&) { platform::Int21_48_Allocate(platform::LargestFreeBlock()); }

class SysopShell : public RemoteDoor {
 protected:
  void SetUp() override {
    RemoteDoor::SetUp();
    psp = platform::CurrentPsp();
    whileChildRuns = nullptr;
    hookCalls.clear();
    hooked = platform::CurrentPresenter();
    hooked.Suspend = ChildStarts;
    platform::SetPresenter(&hooked);
  }
  void TearDown() override {
    whileChildRuns = nullptr;
    door::SwapExecHook = nullptr;
    RemoteDoor::TearDown();
  }

  // The shell COMSPEC names: it notes its arguments and where it runs,
  // keeps a copy of the drop file it found and gives the caller 42 minutes.
  void ShellScript() {
    std::string at = std::to_string(door::drop::TimeLeft);
    platform::SetEnv("COMSPEC", dir.script("shell.sh",
                                           "cd \"$(dirname \"$0\")\"\n"
                                           "echo $# > args.txt\n"
                                           "cp EXITINFO.BBS seen.bbs\n"
                                           "printf '\\052\\000' | dd of=EXITINFO.BBS bs=1 seek=" +
                                               at + " conv=notrunc 2>/dev/null\n"));
  }

  void Press(uint8_t scan) {
    platform::PushKey(0, scan);
    door::DoorKeyPressed();
  }

  // The rows, trailing blanks removed.
  std::vector<std::string> Screen() {
    std::vector<std::string> rows;
    for (int row = 1; row <= 25; ++row) {
      std::string text = RowText(row);
      rows.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
    }
    return rows;
  }

  // Paragraphs from the door's PSP up to a place of the heap.
  uint16_t ParagraphsTo(platform::FarPtr p) const {
    return uint16_t(platform::Paragraphs(platform::Linear(p) - platform::Linear(psp, 0)));
  }
  uint16_t BlockSize() const { return platform::ReadMcb(uint16_t(psp - 1)).size; }

  uint16_t psp = 0;
};

// ---- Alt-J ---------------------------------------------------------------

struct ShellCase {
  const char* name;
  bool swaps;       // ShellSwaps
  bool hook;        // a SwapExecHook is set
  bool swappedOut;  // the hook ran it: only the resident part stays
};

void PrintTo(const ShellCase& c, std::ostream* os) { *os << c.name; }

class EveryShell : public SysopShell, public ::testing::WithParamInterface<ShellCase> {};

TEST_P(EveryShell, AltJRunsTheShellAndTakesEverythingBack) {
  const ShellCase& c = GetParam();
  WriteDropFile();
  StartDoor();
  ShellScript();
  door::ShellSwaps = c.swaps;
  if (c.hook) door::SwapExecHook = SwapThroughLauncher;
  door::ShellEnterText = "gone\r\n";
  door::ShellReturnText = "back\r\n";
  rt::Write("the door's own text");
  platform::FarPtr heapData = rt::GetMem(20000);
  for (int i = 0; i < 20000; ++i) rt::HeapBytes(heapData)[i] = uint8_t(i * 7);
  Press(Up);  // 61 minutes: only in the door's image so far
  ASSERT_EQ(door::TimeLeft(), 61);
  std::vector<std::string> before = Screen();
  int row = rt::WhereY();
  uint16_t ownSize = BlockSize(), largestFree = platform::LargestFreeBlock(), heapTop = ParagraphsTo(rt::HeapPtr());
  caller.ClearReceived();

  bool ran = false;
  whileChildRuns = [&] {
    ran = true;
    EXPECT_TRUE(door::TimeFrozen);
    EXPECT_EQ(Screen(), std::vector<std::string>(25, "")) << "the local screen cleared, no status bar";
    // The caller has the text for the shell and nothing after it.
    caller.Pump(50);
    EXPECT_TRUE(caller.Data().ends_with("gone\r\n")) << caller.Data();
    EXPECT_EQ(caller.Data().find("\x1b[2J"), std::string::npos);
    caller.ClearReceived();
    // The door's block, and the child's: the memory the door gave up, but
    // for the copy of the environment DOS made first.
    uint16_t child = platform::CurrentPsp();
    ASSERT_NE(child, psp);
    uint16_t childSize = platform::ReadMcb(uint16_t(child - 1)).size;
    uint16_t environment = platform::PeekWord(child, platform::PspEnvironment);
    uint16_t withEnvironment = uint16_t(childSize + platform::ReadMcb(uint16_t(environment - 1)).size + 2);
    if (c.swappedOut) {
      EXPECT_EQ(BlockSize(), launcher::ResidentParagraphs) << "the door swapped out";
      EXPECT_GE(withEnvironment, ownSize - launcher::ResidentParagraphs);
    } else {
      EXPECT_EQ(BlockSize(), heapTop) << "the block cut back to the heap in use";
      EXPECT_GE(withEnvironment, ownSize - heapTop);
    }
    EXPECT_GT(childSize, largestFree);
    platform::AdvanceClockForTests(ThreeMinutes);
  };
  Press(AltJ);
  whileChildRuns = nullptr;

  ASSERT_TRUE(ran);
  EXPECT_EQ(dir.read("args.txt"), "0\n") << "*C gives the interpreter alone";
  EXPECT_EQ(hookCalls,
            c.swappedOut ? std::vector<std::string>{platform::GetEnv("COMSPEC") + "|"} : std::vector<std::string>{});
  // The drop file went out with the minute added and came back with the
  // shell's 42 minutes, which the frozen clock does not touch.
  std::string seen = dir.read("seen.bbs");
  ASSERT_EQ(seen.size(), door::DropFileSize);
  EXPECT_EQ(door::GetLe16(std::vector<uint8_t>(seen.begin(), seen.end()), door::drop::TimeLeft), 61);
  EXPECT_EQ(door::TimeLeft(), 42);
  EXPECT_FALSE(door::TimeFrozen);
  door::DoorKeyPressed();
  EXPECT_EQ(door::TimeLeft(), 42);

  // The screen as it was, with the two texts where the cursor stood.
  std::vector<std::string> after = Screen();
  for (int r = 1; r <= 25; ++r) {
    if (r == row) EXPECT_EQ(after[r - 1], "the door's own textgone");
    else if (r == row + 1) EXPECT_EQ(after[r - 1], "back");
    else if (r == 25) EXPECT_EQ(after[r - 1], std::regex_replace(before[r - 1], std::regex("61 mins"), "42 mins"));
    else EXPECT_EQ(after[r - 1], before[r - 1]) << "row " << r;
  }

  // Memory and heap back, the heap's bytes as they were; the caller served.
  EXPECT_EQ(BlockSize(), ownSize);
  EXPECT_EQ(platform::LargestFreeBlock(), largestFree);
  bool intact = true;
  for (int i = 0; i < 20000; ++i) intact &= rt::HeapBytes(heapData)[i] == uint8_t(i * 7);
  EXPECT_TRUE(intact);
  EXPECT_TRUE(CallerGets("back\r\n"));
  rt::Write("still here");
  EXPECT_TRUE(CallerGets("still here"));
}

INSTANTIATE_TEST_SUITE_P(Shells, EveryShell,
                         ::testing::Values(ShellCase{"Plain", false, false, false},
                                           ShellCase{"SwappedThroughTheHook", true, true, true},
                                           ShellCase{"SwapsWantedButNoHook", true, false, false},
                                           ShellCase{"AHookButNoSwapsWanted", false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SysopShell, TheCallerHearsOfTheShellEvenWhenMutedAndIsMutedAgainAfterIt) {
  WriteDropFile();
  StartDoor();
  ShellScript();
  door::ShellEnterText = "gone\r\n";
  door::ShellReturnText = "back\r\n";
  door::RemoteMuted = true;
  bool mutedDuringRun = true;
  whileChildRuns = [&] { mutedDuringRun = door::RemoteMuted; };
  Press(AltJ);
  EXPECT_FALSE(mutedDuringRun);
  EXPECT_TRUE(door::RemoteMuted);
  EXPECT_TRUE(CallerGets("gone\r\n"));
  EXPECT_TRUE(CallerGets("back\r\n"));
  rt::Write("not for the caller");
  door::RemoteMuted = false;
  rt::Write("for the caller");
  ASSERT_TRUE(CallerGets("for the caller"));
  EXPECT_EQ(caller.Data().find("not for the caller"), std::string::npos);
}

TEST_F(SysopShell, TheShellRunsInTheStartDirectoryAndTheDoorComesBackToItsOwn) {
  WriteDropFile();
  StartDoor();
  platform::SetEnv("COMSPEC", dir.script("pwd.sh", "pwd > \"$(dirname \"$0\")/pwd.txt\"\n"));
  std::filesystem::create_directory(dir.hostFile("WORK"));
  rt::ChDir(dir.dosFile("WORK"));
  Press(AltJ);
  EXPECT_EQ(dir.read("pwd.txt"), dir.host() + "\n");
  EXPECT_EQ(rt::GetDir(0), dir.dosFile("WORK"));
}

TEST_F(SysopShell, AShellThatCannotRunLeavesTheDoorGoingOn) {
  WriteDropFile();
  StartDoor();
  platform::SetEnv("COMSPEC", dir.dosFile("MISSING.COM"));
  uint16_t ownSize = BlockSize();
  door::ShellReturnText = "back\r\n";
  Press(AltJ);
  EXPECT_EQ(rt::DosError, 2);
  EXPECT_FALSE(door::TimeFrozen);
  EXPECT_EQ(BlockSize(), ownSize);
  EXPECT_TRUE(RowText(24).starts_with("Anna Stand of Bochum"));
  EXPECT_TRUE(CallerGets("back\r\n"));
}

TEST_F(SysopShell, WhatWaitsInFileBuffersIsOnTheDiskForTheShell) {
  WriteDropFile();
  StartDoor();
  platform::SetEnv("COMSPEC", dir.script("copy.sh", "cd \"$(dirname \"$0\")\"\ncat written.dat > seen.dat\n"));
  rt::File f;
  rt::Assign(f, dir.dosFile("written.dat"));
  rt::Rewrite(f, 1);
  rt::BlockWrite(f, "first ", 6);
  rt::BlockWrite(f, "second", 6);
  ASSERT_EQ(dir.read("written.dat"), "first ") << "the second write waits";
  Press(AltJ);
  EXPECT_EQ(dir.read("seen.dat"), "first second");
  rt::Close(f);
}

TEST_F(SysopShell, AChildThatKeepsTheMemoryBehindTheDoorEndsIt) {
  WriteDropFile();
  int code = RunDoor([&] {
    door::ShellSwaps = true;
    door::SwapExecHook = StayResident;
    Press(AltJ);
    rt::Write("the door went on");
  });
  EXPECT_EQ(code, door::CannotRestoreMemory);
  EXPECT_EQ(testsupport::ReadHostFile(dir.hostFile("EXITINFO.BBS")).size(), door::DropFileSize);
  EXPECT_EQ(caller.Data().find("the door went on"), std::string::npos);
}

// ---- Alt-F -----------------------------------------------------------------

TEST_F(SysopShell, AnAltFEntryThatNamesAProgramRunsItWithItsMacros) {
  WriteDropFile();
  StartDoor();
  door::FKeyCommands[2] =
      "  " + dir.script("prog.sh", "printf '%s|' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n") + " *N *T *F *m";
  platform::FarPtr used = rt::GetMem(4000);
  (void)used;
  uint16_t ownSize = BlockSize(), duringRun = 0;
  whileChildRuns = [&] { duringRun = platform::ReadMcb(uint16_t(psp - 1)).size; };
  Press(AltF3);
  EXPECT_EQ(dir.read("args.txt"), "3|60|Anna|");
  EXPECT_EQ(duringRun, ParagraphsTo(rt::HeapPtr()));
  EXPECT_EQ(BlockSize(), ownSize);
  rt::Write("after the program");
  EXPECT_TRUE(CallerGets("after the program"));
}

}  // namespace
