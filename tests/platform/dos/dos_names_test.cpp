#include "platform/dos/dos_names.h"

#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>

#include "platform/codepage.h"
#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_files.h"
#include "tests/platform/dos/dos_fixture.h"

using namespace platform;

namespace {

// A DOS name as the editor passes it on: in capitals.
std::string Capitals(std::string s) {
  for (char& c : s) c = char(DosUpperCase(uint8_t(c)));
  return s;
}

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
  // clang-format off
  EXPECT_EQ(ResolveDosName(dir.dos() + "\\Gr\x94\xE1" "e").host, dir.hostFile("Größe"));
  // clang-format on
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

// ---- names DOS cannot hold --------------------------------------------------

// Wildcards, < > | " and control codes: every service that would make or
// take a file under such a name refuses it, with 2 for the file's own name
// and 3 for a directory on the way, and nothing appears on the host.
TEST_F(DosNames, NamesDosCannotHoldAreRefusedByEveryService) {
  struct Case {
    std::string name;
    uint16_t error;
  };
  const Case cases[] = {
      // clang-format off
      {"?X", DosError::FileNotFound},          {"*.DAT", DosError::FileNotFound},
      {"A<B.DAT", DosError::FileNotFound},     {"A>B.DAT", DosError::FileNotFound},
      {"A|B", DosError::FileNotFound},         {"A\"B", DosError::FileNotFound},
      {"A\x01" "B", DosError::FileNotFound},   {"TAB\tX", DosError::FileNotFound},
      {"SUB\\?.TXT", DosError::FileNotFound},  {"S?B\\INNER.TXT", DosError::PathNotFound},
      {"*\\NEW.DAT", DosError::PathNotFound},  {"SUB\\A|B\\X", DosError::PathNotFound},
  };
  // clang-format on
  auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.host())) names.push_back(e.path());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = listing();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    EXPECT_EQ(ResolveDosName(c.name).error, c.error);
    EXPECT_EQ(Int21_3C_Create(c.name, 0).error, c.error);
    EXPECT_EQ(Int21_5B_CreateNew(c.name, 0).error, c.error);
    EXPECT_EQ(Int21_3D_Open(c.name, OpenReadWrite).error, c.error);
    EXPECT_EQ(Int21_41_Delete(c.name).error, c.error);
    EXPECT_EQ(Int21_4300_GetAttributes(c.name).error, c.error);
    EXPECT_NE(Int21_39_MakeDir(c.name).error, 0);
    EXPECT_NE(Int21_56_Rename("Data.DAT", c.name).error, 0);
    EXPECT_NE(Int21_3B_ChangeDir(c.name).error, 0);
  }
  EXPECT_EQ(listing(), before);
  EXPECT_EQ(Content("Data.DAT"), "x");
  // The directory search keeps its wildcards.
  FindData dta;
  ASSERT_EQ(Int21_4E_FindFirst("*.DAT", 0, dta).error, 0);
  EXPECT_EQ(dta.name, "Data.DAT");
  ASSERT_EQ(Int21_4E_FindFirst("SUB\\I?NER.*", 0, dta).error, 0);
  EXPECT_EQ(dta.name, "inner.txt");
}

// ---- host names DOS cannot show -------------------------------------------

// What the program is shown of each host name: names with a CP437 form that
// DOS can hold as they are; every other one as the characters DOS can
// hold, a tilde, six hexadecimal digits and the extension.
TEST_F(DosNames, HostNamesWithoutADosFormAreShownUnderAStableAlias) {
  struct Case {
    std::string host;
    std::string shape;  // a regular expression over the CP437 bytes
  };
  const Case cases[] = {
      // clang-format off
      {"Würstchen.dat", "W\x81rstchen\\.dat"},
      {"New File With A Long Name.text", "New File With A Long Name\\.text"},
      {"€uro.dat", "uro~[0-9A-F]{6}\\.dat"},
      {"日本.dat", "~[0-9A-F]{6}\\.dat"},
      {"łódź", "\xA2" "d~[0-9A-F]{6}"},
      {"dir€x", "dirx~[0-9A-F]{6}"},
      {"?X", "X~[0-9A-F]{6}"},
      {"A<B.DAT", "AB~[0-9A-F]{6}\\.DAT"},
      {"a\\b:c", "abc~[0-9A-F]{6}"},
      {"\xFF\xFE.txt", "~[0-9A-F]{6}\\.txt"},
      {"caf\xC3", "caf~[0-9A-F]{6}"},
      {"☺.txt", "~[0-9A-F]{6}\\.txt"},  // CP437 would give the control code 1
      {".versteckt€", "\\.versteckt~[0-9A-F]{6}"},
  };
  // clang-format on
  std::map<std::string, std::string> seen;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    std::string dos = DosComponentOfHost(c.host);
    EXPECT_TRUE(std::regex_match(dos, std::regex(c.shape))) << testing::PrintToString(dos);
    EXPECT_EQ(DosComponentOfHost(c.host), dos) << "the same every time";
    for (char ch : dos) EXPECT_FALSE(IsBadDosNameChar(uint8_t(ch)) || ch == '\\' || ch == ':');
    EXPECT_TRUE(seen.emplace(dos, c.host).second) << "shared with " << seen[dos];
  }
  // Names that differ only where DOS cannot show them still differ.
  EXPECT_NE(DosComponentOfHost("€uro.dat"), DosComponentOfHost("₤uro.dat"));
  EXPECT_FALSE(DosNamesEqual(DosComponentOfHost("€uro.dat"), DosComponentOfHost("€URO.dat")));
}

// An alias leads back to its host file, in any case and in the middle of a
// path, and never to another one: "€uro.dat" and "?URO.DAT" stay two files.
TEST_F(DosNames, AnAliasLeadsBackToItsOwnHostFileOnly) {
  MakeFile("€uro.dat", "euro");
  MakeFile("?URO.DAT", "wild");
  MakeDir("dir€x");
  MakeFile("dir€x/inner.txt", "inner");
  std::string euro = DosComponentOfHost("€uro.dat"), wild = DosComponentOfHost("?URO.DAT");
  std::string inDir = DosComponentOfHost("dir€x");
  struct Case {
    std::string dos;
    std::string host;
  } cases[] = {
      {euro, "€uro.dat"},
      {Capitals(euro), "€uro.dat"},
      {wild, "?URO.DAT"},
      {inDir + "\\INNER.TXT", "dir€x/inner.txt"},
      {Capitals(inDir) + "\\..\\" + euro, "€uro.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dos);
    DosPath p = ResolveDosName(c.dos);
    ASSERT_EQ(p.error, 0);
    EXPECT_TRUE(p.exists);
    EXPECT_EQ(p.host, dir.hostFile(c.host));
    EXPECT_EQ(p.dos,
              dir.dos() + "\\" + (c.host == "dir€x/inner.txt" ? inDir + "\\inner.txt" : DosComponentOfHost(c.host)));
  }
  // What the old conversion made of the names is nobody's.
  EXPECT_FALSE(ResolveDosName("URO.DAT").exists);
  EXPECT_EQ(ResolveDosName("?URO.DAT").error, DosError::FileNotFound);

  DosResult h = Int21_3D_Open(Capitals(euro), OpenRead);
  ASSERT_EQ(h.error, 0);
  char buf[8] = {};
  ASSERT_EQ(Int21_3F_Read(uint16_t(h.value), buf, sizeof buf).value, 4u);
  EXPECT_EQ(std::string(buf, 4), "euro");
  Int21_3E_Close(uint16_t(h.value));
  ASSERT_EQ(Int21_41_Delete(wild).error, 0);
  EXPECT_FALSE(HostExists("?URO.DAT"));
  EXPECT_EQ(Content("€uro.dat"), "euro");
}

// The directory search shows each file under the name that leads back to
// it; a rename that only changes an alias's case keeps the host name.
TEST_F(DosNames, TheDirectorySearchAndARenameKeepToTheAlias) {
  MakeFile("€uro.dat", "euro");
  MakeFile("?URO.DAT", "wild");
  std::vector<std::string> listed;
  FindData dta;
  for (DosResult r = Int21_4E_FindFirst("*.DAT", 0, dta); r.ok(); r = Int21_4F_FindNext(dta))
    listed.push_back(dta.name);
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> expected{"Data.DAT", DosComponentOfHost("?URO.DAT"), DosComponentOfHost("€uro.dat")};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
  for (const std::string& name : listed) {
    DosResult h = Int21_3D_Open(name, OpenRead);
    ASSERT_EQ(h.error, 0) << name;
    char first = 0;
    Int21_3F_Read(uint16_t(h.value), &first, 1);
    Int21_3E_Close(uint16_t(h.value));
    EXPECT_EQ(first, name == "Data.DAT" ? 'x' : name[0] == 'U' ? 'w' : 'e') << name;
  }

  std::string euro = DosComponentOfHost("€uro.dat");
  ASSERT_EQ(Int21_56_Rename(euro, Capitals(euro)).error, 0);
  EXPECT_EQ(Content("€uro.dat"), "euro");
  EXPECT_FALSE(HostExists(Capitals(euro)));
  // A name DOS can show still changes its case.
  ASSERT_EQ(Int21_56_Rename("data.dat", "DATA.DAT").error, 0);
  EXPECT_TRUE(HostExists("DATA.DAT"));
}

// A file the program creates under an alias it was shown (from the command
// line, say) gets the host name the alias stands for.
TEST_F(DosNames, AFileCreatedUnderAnAliasGetsTheHostName) {
  struct Case {
    std::string word, host;
  } cases[] = {{"日本.dat", "日本.dat"}, {"neu€.dat", "neu€.dat"}, {"dir€x/neu.dat", "dir€x/NEU.DAT"}};
  MakeDir("dir€x");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    std::string dos = Capitals(HostArgumentToDos(c.word));
    DosResult r = Int21_3C_Create(dos, 0);
    ASSERT_EQ(r.error, 0);
    Int21_3E_Close(uint16_t(r.value));
    EXPECT_TRUE(HostExists(c.host));
    EXPECT_EQ(ResolveDosName(dos).host, dir.hostFile(c.host));
  }
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.host())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Data.DAT", "Sub", "dir€x", "neu€.dat", "日本.dat"}));
  EXPECT_TRUE(HostExists("dir€x/NEU.DAT")) << "a name DOS can show is taken as written";
}

// Two host names behind one alias: the alias names neither of them, for
// reading, writing or making a new file.
TEST_F(DosNames, AnAliasOfTwoHostNamesNamesNeither) {
  // Names of characters without a CP437 form differ in their hash only;
  // among enough of them two share one.
  std::map<std::string, std::string> byAlias;
  std::string first, second;
  const std::u32string letters = U"あいうえおかきくけこ";
  for (int n = 0; first.empty(); ++n) {
    ASSERT_LT(n, 1 << 22);
    std::string host;
    for (int k = n; k > 0 || host.empty(); k /= 10) AppendUtf8(host, letters[std::size_t(k % 10)]);
    auto [at, added] = byAlias.emplace(DosComponentOfHost(host), host);
    if (!added) {
      first = at->second;
      second = host;
    }
  }
  std::string alias = DosComponentOfHost(first);
  ASSERT_EQ(DosComponentOfHost(second), alias);
  EXPECT_EQ(ResolveDosName(alias).error, DosError::AccessDenied) << "before either exists";
  MakeFile(first, "1");
  MakeFile(second, "2");
  EXPECT_EQ(ResolveDosName(alias).error, DosError::AccessDenied);
  EXPECT_EQ(Int21_3D_Open(alias, OpenRead).error, DosError::AccessDenied);
  EXPECT_EQ(Int21_3C_Create(alias, 0).error, DosError::AccessDenied);
  EXPECT_EQ(Content(first), "1");
  EXPECT_EQ(Content(second), "2");
}

// The command line: what CP437 can carry stays as typed, switches and
// wildcards included; the rest becomes aliases, part by part.
TEST_F(DosNames, CommandLineWordsInDosForm) {
  struct Case {
    std::string word, dos;
  } cases[] = {
      {"/?", "/?"},
      {"events.dat", "events.dat"},
      {"Würstchen.dat", "W\x81rstchen.dat"},
      {"../sub/x.dat", "../sub/x.dat"},
      {"?x", "?x"},
      {"a\tb", "a\tb"},
      {"€uro.dat", DosComponentOfHost("€uro.dat")},
      {"sub/€uro.dat", "sub/" + DosComponentOfHost("€uro.dat")},
      {"/tmp/dir€x/a.dat", "/tmp/" + DosComponentOfHost("dir€x") + "/a.dat"},
      {"\xFF", DosComponentOfHost("\xFF")},
      {"☺.txt", DosComponentOfHost("☺.txt")},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(HostArgumentToDos(c.word), c.dos);
  }
}

// The current directory and host paths in DOS form: names without a form
// as aliases; a path too long for DOS with short aliases of its first
// directories. Every form leads back to where it came from.
TEST_F(DosNames, LongAndUnshowableDirectoriesHaveAFormThatLeadsBack) {
  std::string deep = "łódź";
  for (int i = 0; i < 6; ++i) deep += "/" + std::string(45, char('a' + i)) + (i == 3 ? "€" : "");
  deep += "/dir€x";
  MakeDir(deep);
  std::string host = dir.hostFile(deep);
  ASSERT_GT(host.size(), 300u);
  for (const std::string& d : {dir.hostFile("łódź"), dir.hostFile("dir€x"), host}) {
    SCOPED_TRACE(d);
    std::filesystem::create_directories(d);
    std::string dos = HostPathToDos(d);
    EXPECT_LE(dos.size(), MaxDosDirectory);
    EXPECT_EQ(ResolveDosName(dos).host, d);
    EXPECT_EQ(ResolveDosName(dos + "\\NEW.DAT").host, d + "/NEW.DAT");
    ASSERT_EQ(chdir(d.c_str()), 0);
    EXPECT_EQ(CurrentDirDos(), dos);
    ASSERT_EQ(chdir("/"), 0);
    ASSERT_EQ(Int21_3B_ChangeDir(dos).error, 0);
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(d));
  }
  // The last directory keeps its own name where the first ones are enough.
  std::string dos = HostPathToDos(host);
  EXPECT_EQ(dos.substr(dos.rfind('\\') + 1), DosComponentOfHost("dir€x"));
  EXPECT_NE(dos.find("aaaaaa~"), std::string::npos) << dos;
  // A path that fits is shown whole.
  EXPECT_EQ(HostPathToDos(dir.hostFile("Sub")), dir.dos() + "\\Sub");
}

}  // namespace
