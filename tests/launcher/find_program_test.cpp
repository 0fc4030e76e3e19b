// Finding programs and the interpreter: as written, with the extensions,
// along PATH, and COMSPEC with its options and the COMMAND.COM fallback.
#include "launcher/find_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "launcher/path_analysis.h"
#include "launcher/run_command.h"
#include "platform/dos/dos_env.h"
#include "platform/machine.h"
#include "tests/support/support.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

// Fixture with a small tree on the host and a PATH over it. BIN and TOOLS both hold LIST.COM, and
// BIN holds TOOL as .COM and .EXE, so search order shows in the result. SUB is not on PATH and is
// reached by a relative path only.
class Finding : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::PowerOn();
    for (const char* d : {"WORK", "BIN", "TOOLS", "SUB"}) fs::create_directories(dir.hostFile(d));
    for (const char* f : {"WORK/HERE.EXE", "BIN/LIST.COM", "BIN/TOOL.EXE", "BIN/TOOL.COM", "BIN/GO.BTM",
                          "TOOLS/LIST.COM", "TOOLS/SETUP.BAT", "SUB/MAKE.BAT", "WORK/DATA.TXT"})
      testsupport::WriteHostFile(dir.hostFile(f), "x");
    fs::current_path(dir.hostFile("WORK"));
    // The root has no trailing backslash, as PATH entries and expected names add their own. PATH
    // also gets an empty entry and one ending in a backslash, yet SETUP must come out as
    // \TOOLS\SETUP.BAT with a single separator.
    root = dir.dos();
    // A directory that does not exist comes first.
    platform::SetEnv("PATH", root + "\\MISSING;;" + root + "\\BIN;" + root + "\\TOOLS\\");
    // A global that outlives each test; a leftover value would make the empty name find an
    // interpreter.
    ComSpec.clear();
  }
  void TearDown() override {
    fs::current_path(home);
    platform::PowerOn();
  }
  testsupport::TempDir dir;
  std::string root;
  // Read at construction, before SetUp changes directory, so TearDown can leave the temporary tree
  // before dir is destroyed.
  fs::path home = fs::current_path();
};

TEST_F(Finding, ProgramsAsWrittenWithTheExtensionsAndAlongPath) {
  struct Case {
    std::string name;
    int16_t kind;
    std::string full;  // the name afterwards, when found
  } cases[] = {
      // clang-format off
      {"HERE.EXE", DirectProgram, "\\WORK\\HERE.EXE"},
      {"here", DirectProgram, "\\WORK\\here.EXE"},  // as typed: DOS names are case-blind
      {"DATA.TXT", DirectProgram, "\\WORK\\DATA.TXT"},  // any extension written runs
      {"LIST.COM", DirectProgram, "\\BIN\\LIST.COM"},    // the first PATH directory that has it
      {"TOOL", DirectProgram, "\\BIN\\TOOL.COM"},        // .COM before .EXE
      {"go", BatchFile, "\\BIN\\go.BTM"},
      {"SETUP", BatchFile, "\\TOOLS\\SETUP.BAT"},
      {"..\\SUB\\MAKE", BatchFile, "\\SUB\\MAKE.BAT"},
      {"..\\SUB\\LIST.COM", NotFound, ""},  // a directory given: PATH is not searched
      {"NOWHERE", NotFound, ""},
      {"*.COM", MisusedDots, ""},
      {"..\\SUB\\", MisusedDots, ""},
      {"1:X", BadDriveLetter, ""},
      {"\\NODIR\\X.COM", NoSuchDirectory, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = c.name;
    EXPECT_EQ(FindProgram(name), c.kind);
    if (!c.full.empty()) { EXPECT_EQ(name, root + c.full); }
  }
}

// Both calls pass the same empty string; ComSpec alone changes the answer.
TEST_F(Finding, AnEmptyNameIsTheInterpreterOnceOneIsKnown) {
  std::string name;
  EXPECT_EQ(FindProgram(name), NoInterpreter);
  ComSpec = "C:\\COMMAND.COM";
  EXPECT_EQ(FindProgram(name), Interpreter);
}

TEST_F(Finding, TheInterpreterFromComspecOrCommandCom) {
  testsupport::WriteHostFile(dir.hostFile("BIN/4DOS.COM"), "x");
  struct Case {
    const char* note;
    std::string comspec;  // empty: unset
    bool commandComHere;
    // Options come back with one space added at the end: "/E:512 /P" gives "/E:512 /P ". Without
    // options the string is empty.
    std::string comSpec, args;
  } cases[] = {
      {"the default", "Z:\\COMMAND.COM", false, "Z:\\COMMAND.COM", ""},
      {"options", "  " + root + "\\BIN\\4DOS.COM /E:512 /P", false, root + "\\BIN\\4DOS.COM", "/E:512 /P "},
      {"options after a tab", root + "\\BIN\\4DOS.COM\t/E", false, root + "\\BIN\\4DOS.COM", "/E "},
      {"a bare name along PATH", "4DOS.COM", false, root + "\\BIN\\4DOS.COM", ""},
      {"unset, COMMAND.COM here", "", true, root + "\\WORK\\COMMAND.COM", ""},
      {"unset, none anywhere", "", false, "", ""},
      {"a missing file, COMMAND.COM here", root + "\\BIN\\NONE.COM /X", true, root + "\\WORK\\COMMAND.COM", ""},
      {"a bad name: no fallback", "1:X", true, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    platform::SetEnv("COMSPEC", c.comspec);
    // Clears what an earlier case may have written; removing an absent file is not an error.
    fs::remove(dir.hostFile("WORK/COMMAND.COM"));
    if (c.commandComHere) testsupport::WriteHostFile(dir.hostFile("WORK/COMMAND.COM"), "x");
    // DetermineInterpreter keeps a ComSpec already set, so without this every case after the first
    // success would see the old one.
    ComSpec.clear();
    // A leftover that must be overwritten even when no interpreter is found.
    ComSpecArgs = "stale";
    DetermineInterpreter();
    EXPECT_EQ(ComSpec, c.comSpec);
    EXPECT_EQ(ComSpecArgs, c.args);
  }
  // Found once, kept for the rest of the run.
  ComSpec = "C:\\KEPT.COM";
  // A different interpreter that would be accepted, so the unchanged ComSpec shows the environment
  // was not used again.
  platform::SetEnv("COMSPEC", "Z:\\COMMAND.COM");
  DetermineInterpreter();
  EXPECT_EQ(ComSpec, "C:\\KEPT.COM");
  // Initialising forgets the kept interpreter.
  LauncherInit();
  EXPECT_EQ(ComSpec, "");
}

}  // namespace
}  // namespace launcher
