// PIVARA on host names DOS has no form for: started in (and from) a
// directory named łódź, dir€x or one of more than 300 characters, with and
// without a file name, it works and ends as usual; €uro.dat beside ?URO.DAT
// are two files, 日本.dat is made under its own name; a name DOS cannot
// hold ends with the report and makes no file of that name.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/pivara_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

class PivaraHostNames : public PivaraSession {
 protected:
  // The program, under the name PIVARA, in the directory given.
  fs::path InstallIn(const fs::path& d) {
    fs::create_directories(d);
    fs::path program = d / "PIVARA";
    fs::create_symlink(PIVARA_BINARY, program);
    return program;
  }
  bool StartIn(const fs::path& d, std::vector<std::string> args, const fs::path& program) {
    Options options;
    options.workDir = d.string();
    if (!Launch(std::move(args), options, program.string())) return false;
    return term->WaitFor([](const Screen& s) { return s.Row(25).find("Löschen") != std::string::npos; });
  }
  bool PositionShows(const std::string& text) {
    return term->WaitFor([&](const Screen& s) { return s.Row(15).find(text) != std::string::npos; });
  }
  static std::set<std::string> Names(const fs::path& d) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(d)) names.insert(e.path().lexically_relative(d).string());
    return names;
  }
};

TEST_F(PivaraHostNames, StartWorkAndEndInDirectoriesDosCannotName) {
  std::string deep;
  for (char c = 'a'; c <= 'f'; ++c) deep += std::string(50, c) + "/";
  deep += "ende";
  const std::string cases[] = {"łódź", "dir€x", deep};
  for (const std::string& name : cases) {
    SCOPED_TRACE(name.substr(0, 20));
    fs::path d = dir / name;
    fs::path program = InstallIn(d);
    if (name == deep) { ASSERT_GT(d.string().size(), 300u); }

    // Without an argument the file is made beside the program; marking
    // the record writes to it.
    ASSERT_TRUE(StartIn(d, {}, program)) << term->Snapshot().Dump();
    ASSERT_TRUE(PositionShows("1/1 (NICHT AKTIV) (")) << term->Snapshot().Dump();
    EXPECT_TRUE(term->Snapshot().Row(15).find("PIVARA.DAT)") != std::string::npos) << term->Snapshot().Dump();
    term->SendKey("Alt-M");
    ASSERT_TRUE(term->WaitFor([](const Screen& s) { return s.Text(16, 4, 10) == "{MARKIERT}"; }))
        << term->Snapshot().Dump();
    Quit();
    std::string made = Read(name + "/PIVARA.DAT");
    ASSERT_EQ(made.size(), kRecord);
    EXPECT_EQ(made[779], 1);

    // With a file name, taken in the directory the program starts in.
    Write(name + "/events.dat", RecordBytes({"Eins"}) + RecordBytes({"Zwei"}, false));
    ASSERT_TRUE(StartIn(d, {"events.dat"}, program)) << term->Snapshot().Dump();
    ASSERT_TRUE(PositionShows("1/2 (AKTIV) (EVENTS.DAT)")) << term->Snapshot().Dump();
    term->SendKey("Right");
    ASSERT_TRUE(PositionShows("2/2 (NICHT AKTIV) (EVENTS.DAT)")) << term->Snapshot().Dump();
    Quit();
    EXPECT_EQ(Names(d), (std::set<std::string>{"PIVARA", "PIVARA.DAT", "events.dat"}));
  }
}

TEST_F(PivaraHostNames, NamesWithoutACodePageFormAreFilesOfTheirOwn) {
  Write("€uro.dat", RecordBytes({"Euro 1"}) + RecordBytes({"Euro 2"}) + RecordBytes({"Euro 3"}));
  Write("?URO.DAT", RecordBytes({"Fragezeichen"}));
  const std::string question = Read("?URO.DAT");

  ASSERT_TRUE(StartPivara({"€uro.dat"})) << term->Snapshot().Dump();
  ASSERT_TRUE(PositionShows("1/3 (AKTIV) (URO~")) << term->Snapshot().Dump();
  EXPECT_TRUE(term->Snapshot().Contains("Euro 1")) << term->Snapshot().Dump();
  term->SendKey("Alt-M");
  ASSERT_TRUE(term->WaitFor([](const Screen& s) { return s.Text(16, 4, 10) == "{MARKIERT}"; }))
      << term->Snapshot().Dump();
  Quit();
  EXPECT_EQ(Read("€uro.dat")[779], 1);
  EXPECT_EQ(Read("€uro.dat").size(), 3 * kRecord);
  EXPECT_EQ(Read("?URO.DAT"), question);

  // A new file gets the name it was given, not one of question marks.
  ASSERT_TRUE(StartPivara({"日本.dat"})) << term->Snapshot().Dump();
  ASSERT_TRUE(PositionShows("1/1 (NICHT AKTIV) (~")) << term->Snapshot().Dump();
  Quit();
  EXPECT_EQ(Read("日本.dat").size(), kRecord);
  EXPECT_EQ(Names(dir), (std::set<std::string>{"?URO.DAT", "€uro.dat", "日本.dat"}));
}

TEST_F(PivaraHostNames, ANameDosCannotHoldEndsWithTheReportAndMakesNoSuchFile) {
  const std::string names[] = {"?x", "*.DAT", "A<B.DAT", "A>B", "A|B", "A\"B.DAT", "sub/?.dat"};
  fs::create_directories(dir / "sub");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Launch({name})) << term->Snapshot().Dump();
    ASSERT_TRUE(term->WaitForText("Pfad nicht gefunden")) << term->Snapshot().Dump();
    term->SendKey("Enter");
    EXPECT_EQ(ExitCode(), 3);
    for (const std::string& left : Names(dir)) EXPECT_TRUE(left == "sub") << "made " << left;
    EXPECT_TRUE(fs::is_empty(dir / "sub"));
  }
}

}  // namespace
}  // namespace e2e
