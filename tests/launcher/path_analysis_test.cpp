// Path analysis on the cases that matter: roots, directories with and
// without the option, dots, wildcards, long parts, bad drives, and a
// floppy drive without a disk that must not make DOS ask anything.
#include "launcher/path_analysis.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/dos/dos_names.h"
#include "platform/dos/dos_vectors.h"
#include "platform/hardware/interrupts.h"
#include "platform/machine.h"
#include "tests/support/support.h"

namespace launcher {
namespace {

// Each test gets its own directory tree on the emulated drive C: and works from A\B inside it, so
// relative names have two known levels above them.
class PathAnalysis : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::PowerOn();
    std::filesystem::create_directories(dir.hostFile("A/B"));
    std::filesystem::create_directories(dir.hostFile("TEMP"));
    testsupport::WriteHostFile(dir.hostFile("A/X.EXE"), "x");
    std::filesystem::current_path(dir.hostFile("A/B"));
    // Dropping the first two characters removes the drive and colon, so the tests can build names
    // both with and without a drive.
    base = dir.dos().substr(2);  // \tmp\pivara-test-...
  }
  void TearDown() override {
    // Leave the temporary directory before its owner, a member, is destroyed after this call.
    std::filesystem::current_path(home_);
    platform::PowerOn();
  }
  int16_t Analyse(const std::string& name, uint16_t options = 0) {
    return AnalysePath(name, options, drive, d, file, ext, full);
  }
  testsupport::TempDir dir;
  std::string base, drive, d, file, ext, full;
  // Filled when the fixture is constructed, before SetUp changes the directory.
  std::filesystem::path home_ = std::filesystem::current_path();
};

TEST_F(PathAnalysis, TheCasesOfTheNames) {
  struct Case {
    std::string name;
    uint16_t options;
    int16_t result;
    std::string full;
  };
  const std::string cwd = "C:" + base + "\\A\\B\\";
  // Three dots climb two levels, from A\B to the base directory. The 64 and 65 D cases straddle
  // the limit of a directory part: 64 is merely not found, 65 is too long. The option turns TEMP
  // from a directory with a trailing backslash into a plain name.
  const Case cases[] = {
      {"C:", 0, int16_t(HasDrive | 0x1000), cwd},
      {"\\", 0, int16_t(HasDir | 0x1000), "C:\\"},
      {"c:\\", 0, int16_t(HasDrive | HasDir | 0x1000), "C:\\"},
      {"..\\X.EXE", 0, int16_t(HasDir | HasName | HasExt | Exists | 0x2000), "C:" + base + "\\A\\X.EXE"},
      {"...", 0, int16_t(HasDir | 0x1000), "C:" + base + "\\"},
      {"C:" + base + "\\TEMP", 0, int16_t(HasDrive | HasDir | 0x1000), "C:" + base + "\\TEMP\\"},
      {"C:" + base + "\\TEMP", NoDirectoryMatch, int16_t(HasDrive | HasDir | HasName), "C:" + base + "\\TEMP"},
      {"*.BAT", 0, int16_t(HasWildcard | HasName | HasExt), cwd + "*.BAT"},
      {"  LONGFILENAME.TEXT", 0, int16_t(HasName | HasExt), cwd + "LONGFILE.TEX"},
      {"..x", 0, MisusedDots, ""},
      {"1:X", 0, BadDriveLetter, ""},
      {"\\" + std::string(65, 'D') + "\\X", 0, DirectoryTooLong, ""},
      {"\\" + std::string(64, 'D') + "\\X", 0, NoSuchDirectory, ""},
      {"NOWHERE\\X.EXE", 0, NoSuchDirectory, ""},
      {"Q:\\X", 0, DriveUnreadable, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Analyse(c.name, c.options), c.result);
    // The output strings are shared by all cases, so a failing name must also empty the path left
    // by the case before it.
    EXPECT_EQ(full, c.full);
  }
  // The directory around the analysis is the one before it.
  EXPECT_EQ(platform::CurrentDirDos(), "C:" + base + "\\A\\B");
  // The name and the full path may be one string.
  std::string same = "..\\X.EXE";
  // Writing the result before the name is fully read would destroy the input here.
  AnalysePath(same, 0, drive, d, file, ext, same);
  EXPECT_EQ(same, "C:" + base + "\\A\\X.EXE");
}

int asked = 0;
void CallersHandler(platform::Registers& r) {
  ++asked;
  // In AL, 3 is the critical error answer "fail".
  r.setAl(3);
}

TEST_F(PathAnalysis, AFloppyWithoutADiskAsksNobody) {
  platform::FarPtr callers{0x10, 0x9100};
  platform::PlaceRoutine(callers, CallersHandler);
  platform::Int21_25_SetVector(0x24, callers);
  asked = 0;
  EXPECT_EQ(Analyse("A:\\GAME.EXE"), CriticalErrorHappened);
  EXPECT_EQ(full, "");
  EXPECT_EQ(Analyse("b:"), CriticalErrorHappened);
  EXPECT_EQ(asked, 0);  // the analysis's own handler answered
  // The handler installed before the analysis must be back in the vector afterwards.
  EXPECT_EQ(platform::Int21_35_GetVector(0x24), callers);
}

TEST_F(PathAnalysis, IsExistingFileSeesFilesOnly) {
  // The file on the host is X.EXE in capitals, so this also checks that case is ignored.
  EXPECT_TRUE(IsExistingFile("..\\x.exe"));
  EXPECT_FALSE(IsExistingFile(".."));
  EXPECT_FALSE(IsExistingFile("NOPE.EXE"));
}

}  // namespace
}  // namespace launcher
