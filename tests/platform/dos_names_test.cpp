#include "platform/dos_names.h"

#include <unistd.h>

#include <filesystem>

#include "tests/platform/dos_fixture.h"

using namespace platform;

namespace {

class DosNames : public DosTest {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    MakeFile("Data.DAT", "x");
    MakeDir("Sub");
    MakeFile("Sub/inner.txt", "y");
  }
};

TEST_F(DosNames, NamesResolveCaseBlindWithEitherSeparator) {
  struct Case {
    std::string name;  // appended to the scratch directory's DOS name unless it is relative
    bool relative;
    std::string host;  // expected, relative to the scratch directory
    bool exists, isDir;
  };
  const Case cases[] = {
      {"\\Data.DAT", false, "Data.DAT", true, false},
      {"\\DATA.DAT", false, "Data.DAT", true, false},
      {"\\data.dat", false, "Data.DAT", true, false},
      {"/sub/INNER.TXT", false, "Sub/inner.txt", true, false},
      {"\\SUB/Inner.Txt", false, "Sub/inner.txt", true, false},
      {"\\\\sub\\\\inner.txt", false, "Sub/inner.txt", true, false},
      {"\\Sub\\..\\data.dat", false, "Data.DAT", true, false},
      {"\\.\\sub\\.\\inner.txt", false, "Sub/inner.txt", true, false},
      {"\\sub\\", false, "Sub", true, true},
      {"\\sub\\..", false, "", true, true},
      {"\\NewFile.Dat", false, "NewFile.Dat", false, false},
      {"\\sub\\New File With A Long Name.text", false, "Sub/New File With A Long Name.text", false, false},
      {"SUB\\INNER.TXT", true, "Sub/inner.txt", true, false},
      {"C:data.dat", true, "Data.DAT", true, false},
      {"c:sub/new.txt", true, "Sub/new.txt", false, false},
      {".", true, "", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DosPath p = ResolveDosName(c.relative ? c.name : dir.dos() + c.name);
    ASSERT_EQ(p.error, 0);
    EXPECT_EQ(p.host, c.host.empty() ? dir.host() : dir.hostFile(c.host));
    EXPECT_EQ(p.exists, c.exists);
    EXPECT_EQ(p.isDir, c.isDir);
    EXPECT_EQ(p.drive, DriveC);
  }
}

TEST_F(DosNames, TheDosFormCarriesTheSpellingOnDisk) {
  DosPath p = ResolveDosName(dir.dos() + "\\SUB\\..\\SUB\\INNER.TXT");
  EXPECT_EQ(p.dos, dir.dos() + "\\Sub\\inner.txt");
  EXPECT_EQ(ResolveDosName("C:\\").dos, "C:\\");
  EXPECT_EQ(ResolveDosName("C:\\..\\..").host, "/");
}

TEST_F(DosNames, AmongNamesDifferingInCaseTheExactOneWinsElseTheSmallest) {
  struct Case {
    std::vector<std::string> present;  // created in this order
    std::string lookup;
    std::string expected;
  };
  const Case cases[] = {
      {{"foo.txt", "FOO.TXT", "Foo.txt"}, "Foo.txt", "Foo.txt"},
      {{"foo.txt", "FOO.TXT", "Foo.txt"}, "foo.txt", "foo.txt"},
      {{"foo.txt", "FOO.TXT", "Foo.txt"}, "fOO.TXT", "FOO.TXT"},
      {{"foo.txt", "Foo.txt"}, "FOO.TXT", "Foo.txt"},
      {{"Foo.txt", "foo.txt"}, "FOO.TXT", "Foo.txt"},
      {{"dir/a", "DIR/b"}, "Dir\\B", "DIR/b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lookup);
    testsupport::TempDir scratch;
    for (const auto& name : c.present) {
      std::filesystem::create_directories(std::filesystem::path(scratch.hostFile(name)).parent_path());
      testsupport::WriteHostFile(scratch.hostFile(name), name);
    }
    DosPath p = ResolveDosName(scratch.dos() + "\\" + c.lookup);
    ASSERT_EQ(p.error, 0);
    EXPECT_TRUE(p.exists);
    EXPECT_EQ(p.host, scratch.hostFile(c.expected));
  }
}

TEST_F(DosNames, LettersOfTheCodePageMatchTheirCapitals) {
  MakeFile("Würstchen.dat");
  // "WÜRSTCHEN.DAT" in CP437
  DosPath p = ResolveDosName(dir.dos() + "\\W\x9ARSTCHEN.DAT");
  ASSERT_EQ(p.error, 0);
  EXPECT_TRUE(p.exists);
  EXPECT_EQ(p.host, dir.hostFile("Würstchen.dat"));
  EXPECT_EQ(p.dos, dir.dos() + "\\W\x81rstchen.dat");
  // A new name is written in UTF-8 on the host.
  EXPECT_EQ(ResolveDosName(dir.dos() + "\\Gr\x94\xE1" "e").host, dir.hostFile("Größe"));
}

TEST_F(DosNames, BadNamesAndDrivesGiveDefinedErrors) {
  struct Case {
    std::string name;
    uint16_t error;
  };
  const Case cases[] = {
      {"", DosError::FileNotFound},
      {std::string(256, 'A'), DosError::PathNotFound},
      {std::string("AB\0C", 4), DosError::PathNotFound},
      {dir.dos() + std::string("\\Data.DAT\0", 10), DosError::PathNotFound},
      {dir.dos() + "\\Missing\\x.dat", DosError::PathNotFound},
      {dir.dos() + "\\Data.DAT\\x.dat", DosError::PathNotFound},
      {dir.dos() + "\\Data.DAT\\", DosError::PathNotFound},
      {"D:\\X", DosError::InvalidDrive},
      {"a:FILE", DosError::NotReady},  // a floppy drive without a disk, no handler to ask
      {"d:FILE", DosError::InvalidDrive},
      {"1:\\X", DosError::InvalidDrive},
      {"Z:\\SUB\\X", DosError::PathNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    EXPECT_EQ(ResolveDosName(c.name).error, c.error);
  }
  // 255 characters are still a name.
  std::string longest = dir.dos() + "\\";
  longest += std::string(MaxDosName - longest.size(), 'n');
  DosPath p = ResolveDosName(longest);
  EXPECT_EQ(p.error, 0);
  EXPECT_FALSE(p.exists);
}

TEST_F(DosNames, DriveZHoldsOnlyTheInterpreter) {
  struct Case {
    std::string name;
    bool exists, isDir;
    std::string dos;
  };
  const Case cases[] = {
      {"Z:\\COMMAND.COM", true, false, "Z:\\COMMAND.COM"},
      {"z:/command.com", true, false, "Z:\\COMMAND.COM"},
      {"Z:\\", true, true, "Z:\\"},
      {"Z:\\..\\COMMAND.COM", true, false, "Z:\\COMMAND.COM"},
      {"Z:\\OTHER.EXE", false, false, "Z:\\OTHER.EXE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DosPath p = ResolveDosName(c.name);
    ASSERT_EQ(p.error, 0);
    EXPECT_EQ(p.drive, DriveZ);
    EXPECT_EQ(p.exists, c.exists);
    EXPECT_EQ(p.isDir, c.isDir);
    EXPECT_EQ(p.dos, c.dos);
  }
}

TEST_F(DosNames, ChangingDirectoryMovesTheHostsWorkingDirectory) {
  ASSERT_EQ(Int21_3B_ChangeDir(dir.dos() + "\\SUB").error, 0);
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir.hostFile("Sub")));
  std::string cur;
  ASSERT_EQ(Int21_47_GetCurrentDir(0, cur).error, 0);
  EXPECT_EQ("C:\\" + cur, dir.dos() + "\\Sub");
  ASSERT_EQ(Int21_47_GetCurrentDir(3, cur).error, 0);  // C: named
  EXPECT_EQ(CurrentDirDos(), dir.dos() + "\\Sub");
  EXPECT_TRUE(ResolveDosName("INNER.TXT").exists);

  ASSERT_EQ(Int21_3B_ChangeDir("..").error, 0);
  EXPECT_EQ(CurrentDirDos(), dir.dos());

  struct Case {
    std::string path;
    uint16_t error;
  };
  const Case failing[] = {
      {dir.dos() + "\\Missing", DosError::PathNotFound},
      {dir.dos() + "\\Data.DAT", DosError::PathNotFound},
      {"", DosError::PathNotFound},
      {"D:\\", DosError::InvalidDrive},
  };
  for (const auto& c : failing) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Int21_3B_ChangeDir(c.path).error, c.error);
    EXPECT_EQ(CurrentDirDos(), dir.dos());
  }
}

TEST_F(DosNames, OnlyDrivesCAndZCanBeSelected) {
  EXPECT_EQ(Int21_19_GetCurrentDrive(), DriveC);
  EXPECT_EQ(Int21_0E_SelectDrive(3), LastDrive);  // D: is ignored
  EXPECT_EQ(Int21_19_GetCurrentDrive(), DriveC);
  Int21_0E_SelectDrive(DriveZ);
  EXPECT_EQ(Int21_19_GetCurrentDrive(), DriveZ);
  EXPECT_EQ(CurrentDirDos(), "Z:\\");
  // Names without a drive now lie on Z:; C: keeps its own directory.
  EXPECT_TRUE(ResolveDosName("command.com").exists);
  EXPECT_TRUE(ResolveDosName("\\COMMAND.COM").exists);
  EXPECT_EQ(ResolveDosName("C:data.dat").host, dir.hostFile("Data.DAT"));
  std::string cur;
  EXPECT_EQ(Int21_47_GetCurrentDir(4, cur).error, DosError::InvalidDrive);
  EXPECT_EQ(Int21_47_GetCurrentDir(1, cur).error, DosError::NotReady);  // A:, no disk
  EXPECT_EQ(Int21_47_GetCurrentDir(5, cur).error, DosError::InvalidDrive);
  ResetDosNames();
  EXPECT_EQ(Int21_19_GetCurrentDrive(), DriveC);
}

TEST_F(DosNames, HostPathsInDosForm) {
  struct Case {
    std::string host, dos;
  };
  const Case cases[] = {
      {"/", "C:\\"},
      {"/home/user/quarx/PIVARA", "C:\\home\\user\\quarx\\PIVARA"},
      {"/home//user/./quarx/../x", "C:\\home\\user\\x"},
      {"/tmp/Würstchen", "C:\\tmp\\W\x81rstchen"},
      {"rel/file", dir.dos() + "\\rel\\file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(HostPathToDos(c.host), c.dos);
  }
}

}  // namespace
