/*
 * Checks the door's core on a simulated PC that is started anew before each test. The tests of a
 * program's start and end go through the run time's RunProgram, which takes a bare function, so
 * variables at file level carry the inputs in and bring back what the exit handlers saw. The other
 * tests run in the test's own body: they call DoorInit, feed keys through the script or the
 * keyboard buffer, and compare the door's globals, the codes read and the screen's cells. DoorInit
 * comes first nearly everywhere, because it notes the start directory, fills the hot key table and
 * hooks DoorExit into the exit chain.
 */
#include "door/door_core.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "door/language.h"
#include "door/system_files.h"
#include "door/system_log.h"
#include "door/text_display.h"
#include "platform/bios/keyboard.h"
#include "platform/drivers/multitasker_probes.h"
#include "platform/machine.h"
#include "runtime/console.h"
#include "runtime/files.h"
#include "runtime/program_end.h"
#include "tests/support/support.h"

using platform::host::CharAt;
using platform::host::ScriptKey;

namespace {

namespace fs = std::filesystem;

// Puts the process's working directory (the current directory of C:) back.
struct KeepWorkingDir {
  // Read when the fixture object is built, before SetUp, and put back when it is destroyed after
  // TearDown, so a test may change directory freely.
  fs::path saved = fs::current_path();
  ~KeepWorkingDir() {
    // With an error code the call does not throw; an exception leaving a destructor would end the
    // whole test process.
    std::error_code ec;
    fs::current_path(saved, ec);
  }
};

class DoorCore : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::FreshMachine();
    platform::SetEnvironmentProfile(platform::ProfilePlainDos());
    // One test below switches checking off from inside a program body; setting it on both sides of
    // a test keeps that from reaching the next one.
    rt::IOChecking = true;
  }
  void TearDown() override { rt::IOChecking = true; }
  KeepWorkingDir keepDir;
};

// ---- Programs run through the run time's end sequence ------------------

// RunProgram takes a plain function; these carry what the bodies need.
std::string programDirSeen;
// A DOS path, set by the test before RunAs.
std::string moveTo;  // directory the body changes to
// Called as the body's last step; null lets the body simply return, which is the normal end.
void (*endOfBody)() = nullptr;
std::string seenBefore, seenAfter;  // current directory as the neighbours in the chain saw it
// Starts at a value other than the expected 0, so a handler that never ran does not pass for a
// silent speaker.
unsigned soundSeenAfter = 1;
// The exit procedure each handler found when it was installed, which it must put back for the
// chain to go on.
rt::ExitProcType beforeDoorExitProc = nullptr;
rt::ExitProcType afterDoorExitProc = nullptr;

// Runs body as the program at programPath, with no parameters, and returns its exit code. Path and
// argv are static, so the pointers handed over stay valid after the return; the next call
// overwrites them.
int RunAs(const char* programPath, void (*body)()) {
  static std::string path;
  path = programPath;
  static char* argv[2];
  argv[0] = path.data();
  argv[1] = nullptr;
  return rt::RunProgram(1, argv, body);
}

// Copies the directory while the program still runs, so the test can compare it after the program
// has ended.
void RecordProgramDir() {
  door::DoorInit();
  programDirSeen = door::ProgramDir;
}

// Installed after DoorInit, like the error reporter: runs before DoorExit.
void HandlerAfterDoor() {
  // Puts the next link, DoorExit, back first; without this the chain would not reach it and the
  // start directory would not be restored.
  rt::ExitProc = afterDoorExitProc;
  seenBefore = rt::GetDir(0);
}
// Installed before DoorInit: runs after DoorExit.
void HandlerBeforeDoor() {
  rt::ExitProc = beforeDoorExitProc;
  seenAfter = rt::GetDir(0);
  soundSeenAfter = rt::SoundFrequency();
}

// Builds the chain HandlerBeforeDoor, DoorExit, HandlerAfterDoor. The last one installed runs
// first, so the two handlers see the state just before and just after DoorExit.
void MoveAwayAndEnd() {
  beforeDoorExitProc = rt::ExitProc;
  rt::ExitProc = HandlerBeforeDoor;
  door::DoorInit();
  afterDoorExitProc = rt::ExitProc;
  rt::ExitProc = HandlerAfterDoor;
  // Nothing in the body turns the tone off, so a frequency of 0 seen later comes from the end
  // sequence.
  rt::Sound(440);
  // Must follow DoorInit, which takes the directory current at that moment as StartDir.
  rt::ChDir(moveTo);
  if (endOfBody) endOfBody();
}

TEST_F(DoorCore, ProgramDirIsTheProgramsDirectoryWithItsBackslash) {
  // A program in the root gives "C:\" with a single backslash, and a name without an extension is
  // cut off just like one with it.
  struct {
    const char* hostPath;
    const char* programDir;
  } cases[] = {
      {"/QUARX/PIVARA.EXE", "C:\\QUARX\\"},
      {"/PIVARA.EXE", "C:\\"},
      {"/home/sysop/door/bin/PIVARA", "C:\\home\\sysop\\door\\bin\\"},
  };
  for (const auto& c : cases) {
    programDirSeen = "unset";
    EXPECT_EQ(RunAs(c.hostPath, RecordProgramDir), 0);
    EXPECT_EQ(programDirSeen, c.programDir) << c.hostPath;
  }
}

TEST_F(DoorCore, StartDirIsTheCurrentDirectoryAtStart) {
  testsupport::TempDir temp;
  // The root already ends in a backslash, so there StartDirSlash equals StartDir and gets no
  // second one.
  struct {
    std::string hostDir, startDir, startDirSlash;
  } cases[] = {
      {temp.host(), temp.dos(), temp.dos() + "\\"},
      {"/", "C:\\", "C:\\"},
  };
  for (const auto& c : cases) {
    fs::current_path(c.hostDir);
    door::DoorInit();
    EXPECT_EQ(door::StartDir, c.startDir);
    EXPECT_EQ(door::StartDirSlash, c.startDirSlash);
  }
}

TEST_F(DoorCore, TheEndOfTheProgramReturnsToStartDir) {
  testsupport::TempDir temp;
  fs::create_directory(temp.hostFile("start"));
  fs::create_directory(temp.hostFile("elsewhere"));
  struct {
    const char* name;
    void (*end)();
    int exitCode;
  } cases[] = {
      {"normal end", nullptr, 0},
      {"Halt", [] { rt::Halt(7); }, 7},
      {"run-time error", [] { rt::RunError(100); }, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::current_path(temp.hostFile("start"));
    moveTo = temp.dosFile("elsewhere");
    endOfBody = c.end;
    // Cleared in each round, so that values from the round before cannot satisfy the checks.
    seenBefore = seenAfter = "";
    soundSeenAfter = 1;
    EXPECT_EQ(RunAs("/QUARX/PIVARA.EXE", MoveAwayAndEnd), c.exitCode);
    EXPECT_EQ(rt::GetDir(0), temp.dosFile("start"));
    // The handler installed after the door's still sees where the program
    // went; the one installed before it finds the start directory back and
    // the speaker off.
    EXPECT_EQ(seenBefore, temp.dosFile("elsewhere"));
    EXPECT_EQ(seenAfter, temp.dosFile("start"));
    EXPECT_EQ(soundSeenAfter, 0u);
    // Each link put its predecessor back, so the chain is used up when the program has ended.
    EXPECT_EQ(rt::ExitProc, nullptr);
  }
  // The pointer outlives this test; left set, it would run at the end of the next MoveAwayAndEnd.
  endOfBody = nullptr;
}

TEST_F(DoorCore, AStartDirThatIsGoneAtTheEndIsAnIoError) {
  testsupport::TempDir temp;
  struct {
    const char* name;
    bool ioChecking;
  } modes[] = {{"I/O checking on", true}, {"I/O checking off", false}};
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.name);
    // Made anew in each round, because the body removes it.
    fs::create_directory(temp.hostFile("start"));
    fs::current_path(temp.hostFile("start"));
    moveTo = temp.dos();
    // A lambda converts to a plain function pointer only without captures, so what it needs lies
    // in static variables.
    static bool checking;
    static std::string doomed;
    checking = mode.ioChecking;
    doomed = temp.hostFile("start");
    endOfBody = [] {
      // Possible only now that the body has moved to the parent: the directory is empty and no
      // longer the current one.
      fs::remove(doomed);
      rt::IOChecking = checking;
    };
    int exitCode = RunAs("/QUARX/PIVARA.EXE", MoveAwayAndEnd);
    // The same code is expected in both modes: the failed return to StartDir is reported even when
    // the program had switched I/O checking off.
    EXPECT_EQ(exitCode, 3);  // path not found
    EXPECT_EQ(rt::ErrorNumber, 3);
    // An address other than 0 tells a run-time error from a plain Halt(3).
    EXPECT_NE(rt::ErrorAddress, 0u);
    // The failure does not cut the end short: the speaker is off, the earlier handler still runs,
    // and it finds the program where the body had moved it.
    EXPECT_EQ(soundSeenAfter, 0u);
    EXPECT_EQ(seenAfter, temp.dos());
  }
  endOfBody = nullptr;
}

// ---- State -----------------------------------------------------------

TEST_F(DoorCore, DoorInitSetsTheWholeStateToItsStart) {
  // Everything away from its start first, as a previous run would leave it.
  door::RemoteMode = door::LocalLogon = door::RemoteMuted = door::AnsiMode = door::AvatarMode = true;
  door::ComPort = 1;
  door::ComPortNumber = 2;
  door::LocalKeys = door::RemoteKeys = door::StopKeys = door::PauseKeys = "xy";
  door::RemoteExtPending = door::LastKeyLocal = door::TimeFrozen = door::NoStatusLine = true;
  door::IdleTicks = door::IdleCheckedAt = door::MinuteTicks = 9;
  door::LastTickSample = 9;
  door::IdleCounting = door::HotKeysEnabled = false;
  door::HotKeys.fill([](uint8_t) {});
  door::InactivityHook = [](uint16_t) { return true; };
  door::MinuteHook = [](uint16_t) {};
  door::OutputTap = [](char) {};
  door::SwapExecHook = [](const std::string&, const std::string&) {};
  // Two entries with the second selected, so DoorInit has to replace the list and the index, not
  // merely add its own type.
  door::SystemTypes = {{nullptr, "a"}, {nullptr, "b"}};
  door::SystemType = 1;
  door::NodeNumber = 7;

  door::DoorInit();

  EXPECT_FALSE(door::RemoteMode);
  EXPECT_FALSE(door::LocalLogon);
  EXPECT_FALSE(door::RemoteMuted);
  EXPECT_FALSE(door::AnsiMode);
  EXPECT_FALSE(door::AvatarMode);
  EXPECT_EQ(door::ComPort, 255);
  EXPECT_EQ(door::ComPortNumber, 0);
  EXPECT_EQ(door::LocalKeys, "");
  EXPECT_EQ(door::RemoteKeys, "");
  EXPECT_EQ(door::StopKeys, "");
  EXPECT_EQ(door::PauseKeys, "");
  EXPECT_FALSE(door::RemoteExtPending);
  EXPECT_FALSE(door::LastKeyLocal);
  EXPECT_EQ(door::IdleTicks, 0);
  EXPECT_EQ(door::IdleCheckedAt, 0);
  EXPECT_EQ(door::MinuteTicks, 0);
  EXPECT_EQ(door::LastTickSample, 0u);
  EXPECT_TRUE(door::IdleCounting);
  EXPECT_FALSE(door::TimeFrozen);
  EXPECT_TRUE(door::HotKeysEnabled);
  EXPECT_FALSE(door::NoStatusLine);
  EXPECT_EQ(door::InactivityHook, nullptr);
  EXPECT_EQ(door::MinuteHook, nullptr);
  EXPECT_EQ(door::OutputTap, nullptr);
  EXPECT_EQ(door::SwapExecHook, nullptr);
  ASSERT_EQ(door::SystemTypes.size(), 1u);
  EXPECT_EQ(door::SystemTypes[0].Name, "RA v2.00");
  EXPECT_NE(door::SystemTypes[0].ExitWriter, nullptr);
  EXPECT_EQ(door::SystemType, 0);
  EXPECT_EQ(door::NodeNumber, 1);
  // DoorInit leaves DoorExit at the head of the chain; handlers installed later run before it.
  EXPECT_EQ(rt::ExitProc, door::DoorExit);
}

// A power-on starts the door's modules afresh, before any DoorInit: the
// state a previous program in this process left is gone.
TEST_F(DoorCore, PowerOnStartsTheDoorsModulesAfresh) {
  door::DoorInit();
  door::RemoteMode = door::AnsiMode = true;
  door::NodeNumber = 7;
  door::LocalKeys = "xy";
  door::SystemDir = "C:\\BBS\\";
  door::LogFileName = "C:\\BBS\\RA.LOG";
  door::TextDir = "C:\\TEXT\\";
  door::LanguageFileName = "DEUTSCH.RAL";
  // Were it empty already, the check after the power-on would prove nothing.
  ASSERT_NE(door::ProgramDir, "");

  platform::PowerOn();

  EXPECT_FALSE(door::RemoteMode);
  EXPECT_FALSE(door::AnsiMode);
  EXPECT_EQ(door::NodeNumber, 1);
  EXPECT_EQ(door::LocalKeys, "");
  EXPECT_EQ(door::SystemDir, "");
  EXPECT_EQ(door::LogFileName, "");
  EXPECT_EQ(door::TextDir, "");
  // This name returns to a default, while the directories and the log's name become empty.
  EXPECT_EQ(door::LanguageFileName, "ENGLISH.RAL");
  EXPECT_EQ(door::ProgramDir, "");
  EXPECT_TRUE(door::SystemTypes.empty()) << "DoorInit has not run since";
}

TEST_F(DoorCore, HotKeyTableHoldsTheSysopKeysOnly) {
  // Fills the whole table first, so an entry that DoorInit failed to clear shows up as a wrong
  // code.
  door::HotKeys.fill([](uint8_t) {});
  door::DoorInit();
  std::set<int> sysopKeys = {16, 24, 31, 34, 35, 36, 38, 49, 72, 80};
  for (int c = 104; c <= 113; ++c) sysopKeys.insert(c);  // Alt-F1 .. Alt-F10
  for (int code = 0; code < door::HotKeyCount; ++code)
    EXPECT_EQ(door::HotKeys[size_t(code)] != nullptr, sysopKeys.count(code) == 1) << "second code " << code;
  // Alt-Q goes back to the BBS with exit code 0.
  try {
    // Called directly, with no RunProgram around it, so the end of the program arrives here as the
    // exception ProgramEnd.
    door::HotKeys[16](16);
    ADD_FAILURE() << "Alt-Q did not end the program";
  } catch (const rt::ProgramEnd& end) {
    EXPECT_EQ(end.code, 0);
    EXPECT_EQ(end.address, 0u);
  }
}

// ---- Console primitives ---------------------------------------------

TEST_F(DoorCore, LocalKeysAreThePlainKeyboardsHotKeysIncluded) {
  door::DoorInit();
  struct Key {
    uint8_t ch, scan;
  } keys[] = {{'a', 30}, {0, 16}, {0, 72}, {0, 80}, {0, 59}, {0, 66}, {0, 67}, {0, 104}, {0, 113}, {13, 28}};
  std::vector<int> want, got;
  // An extended key gives two codes, 0 and then its scan code; a plain one gives only its
  // character. {'a', 30} adds 97, {0, 16} adds 0 and 16, so the ten keys make 18 codes. Alt-Q is
  // among them and must come through as codes instead of ending the program.
  for (Key k : keys) {
    ScriptKey(k.ch, k.scan);
    want.push_back(k.ch);
    if (k.ch == 0) want.push_back(k.scan);
  }
  for (size_t i = 0; i < want.size(); ++i) got.push_back(uint8_t(door::DoorWaitKey()));
  EXPECT_EQ(got, want);
  EXPECT_EQ(door::RemoteKeys, "");
  EXPECT_EQ(door::LocalKeys, "");

  // The poll does not take the key; the read does.
  EXPECT_FALSE(door::DoorKeyPressed());
  // PushKey puts the key straight into the keyboard buffer, where a poll sees it; a scripted key
  // comes only when a read waits for one.
  platform::PushKey('z', 44);
  EXPECT_TRUE(door::DoorKeyPressed());
  EXPECT_TRUE(door::DoorKeyPressed());
  EXPECT_EQ(platform::KeysBuffered(), 1);
  EXPECT_EQ(door::DoorReadKey(), 'z');
  EXPECT_FALSE(door::DoorKeyPressed());
  // A blocking read gets the next key that comes.
  ScriptKey(0, 75);
  EXPECT_EQ(door::DoorReadKey(), 0);
  // One key, two reads: after the 0 its second code still counts as a key waiting.
  EXPECT_TRUE(door::DoorKeyPressed());
  EXPECT_EQ(door::DoorReadKey(), 75);
}

TEST_F(DoorCore, CursorPositionIsTheWindows) {
  door::DoorInit();
  // A window of 30 columns and 7 rows. Positions count from its corner, and a move outside it is
  // ignored: (31,7) and (5,0) both leave the cursor at (30,7), so the order of the cases matters.
  rt::Window(11, 6, 40, 12);
  struct {
    int x, y, wantX, wantY;
  } moves[] = {{3, 2, 3, 2}, {30, 7, 30, 7}, {31, 7, 30, 7}, {5, 0, 30, 7}, {1, 1, 1, 1}};
  for (const auto& m : moves) {
    door::DoorGotoXY(m.x, m.y);
    EXPECT_EQ(door::DoorWhereX(), m.wantX) << m.x << "," << m.y;
    EXPECT_EQ(door::DoorWhereY(), m.wantY) << m.x << "," << m.y;
    EXPECT_EQ(door::DoorWhereX(), rt::WhereX());
    EXPECT_EQ(door::DoorWhereY(), rt::WhereY());
  }
}

TEST_F(DoorCore, WriteRepeated) {
  door::DoorInit();
  // For an AVATAR caller, runs of three or more go out as three bytes: ^Y, the character and the
  // count, so 200 ends in C8 hex. Shorter runs are written out, and the local screen shows the
  // bytes as they were written.
  struct {
    bool avatar;
    int count;
    std::string cells;
  } cases[] = {
      {false, 0, ""},
      {false, 1, "*"},
      {false, 2, "**"},
      {false, 3, "***"},
      {false, 200, std::string(200, '*')},
      {true, 0, ""},
      {true, 2, "**"},
      {true, 3, "\x19*\x03"},
      {true, 200, "\x19*\xc8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.avatar ? "AVATAR, " : "") + std::to_string(c.count));
    rt::GotoXY(1, 3);
    rt::Write(std::string(400, '#'));
    rt::GotoXY(1, 3);
    door::AvatarMode = c.avatar;
    door::WriteRepeated('*', uint8_t(c.count));
    std::string cells;
    // Reads one cell more than was written; it must still hold the '#' of the background. With 200
    // stars the cursor ends at column 41 of row 5, as 200 is two full rows and 40.
    for (size_t i = 0; i <= c.cells.size(); ++i) cells += char(CharAt(1 + int(i % 80), 3 + int(i / 80)));
    EXPECT_EQ(cells, c.cells + "#");
    EXPECT_EQ(rt::WhereX(), 1 + int(c.cells.size() % 80));
    EXPECT_EQ(rt::WhereY(), 3 + int(c.cells.size() / 80));
  }
  door::AvatarMode = false;
}

TEST_F(DoorCore, ClearScreenClearsTheWindow) {
  door::DoorInit();
  // One short of the 80 by 25 cells, since filling the last one would scroll the screen.
  rt::Write(std::string(2000 - 1, '#'));
  rt::Window(5, 5, 20, 10);
  rt::TextAttr = 0x1E;
  rt::GotoXY(4, 4);
  door::DoorClearScreen();
  EXPECT_EQ(rt::WhereX(), 1);
  EXPECT_EQ(rt::WhereY(), 1);
  EXPECT_EQ(CharAt(5, 5), ' ');
  EXPECT_EQ(platform::host::AttrAt(20, 10), 0x1E);
  // This cell and the next two lie just outside the window, to the left, right and below.
  EXPECT_EQ(CharAt(4, 5), '#');
  EXPECT_EQ(CharAt(21, 10), '#');
  EXPECT_EQ(CharAt(5, 11), '#');
}

TEST_F(DoorCore, WaitForKeyIn) {
  door::DoorInit();
  struct Key {
    uint8_t ch, scan;
  };
  // In the first case 'j' is passed over because case counts, 'J' is taken and 'y' stays in the
  // script. In the second, the scan code equals the letter 'H', which is in the set, yet must not
  // match. The third string needs its length given, as its zero byte would otherwise end it.
  struct {
    const char* name;
    std::vector<Key> script;
    std::string keys;
    int want;
    int nextCode;      // what the next read gives, -1 for nothing waiting
    size_t untouched;  // scripted keys after the one found
  } cases[] = {
      {"keys outside the set are passed over", {{'x', 0}, {'j', 0}, {'J', 0}, {'y', 0}}, "JN", 'J', -1, 1},
      {"an extended key is dropped whole, never read as a letter", {{0, 'H'}, {'N', 0}}, "HN", 'N', -1, 0},
      {"with 0 in the set an extended key gives 0", {{0, 72}}, std::string("\0N", 2), 0, 72, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case leaves a key in the script, which the next one would read.
    platform::host::ClearScript();
    for (Key k : c.script) ScriptKey(k.ch, k.scan);
    EXPECT_EQ(uint8_t(door::WaitForKeyIn(c.keys)), c.want);
    if (c.nextCode < 0) {
      EXPECT_FALSE(door::DoorKeyPressed());
    } else {
      ASSERT_TRUE(door::DoorKeyPressed());
      EXPECT_EQ(uint8_t(door::DoorReadKey()), c.nextCode);
    }
    EXPECT_EQ(platform::host::ScriptRemaining(), c.untouched);
  }
}

TEST_F(DoorCore, FlushKeysDropsWhatIsWaitingAndNothingElse) {
  door::DoorInit();
  platform::PushKey('a', 30);
  platform::PushKey(0, 72);
  platform::PushKey('b', 48);
  ScriptKey('z', 44);  // not typed yet
  EXPECT_EQ(door::DoorReadKey(), 'a');
  EXPECT_EQ(door::DoorReadKey(), 0);  // its second code is waiting
  // Two kinds of input wait here: the second half of the extended key, already begun, and 'b' in
  // the keyboard buffer. Both must go, without a blocking read that would fetch the scripted 'z'.
  door::FlushKeys();
  EXPECT_FALSE(door::DoorKeyPressed());
  EXPECT_EQ(platform::KeysBuffered(), 0);
  EXPECT_EQ(platform::host::ScriptRemaining(), 1u);
  EXPECT_EQ(door::DoorWaitKey(), 'z');
}

}  // namespace
