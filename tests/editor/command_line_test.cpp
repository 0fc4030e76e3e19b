// PIVARA's host options, run in-process as the program's main runs them:
// what each prints where, its exit code, whether the screen starts, and
// that a refused command line creates no file.
#include "editor/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "editor/event_file.h"
#include "editor/text_form.h"
#include "platform/dos/dos_faults.h"
#include "platform/host/headless.h"
#include "tests/editor/editor_fixture.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using platform::host::RowText;

int screenStarts = 0;
void CountScreenStart() { ++screenStarts; }

struct Outcome {
  std::optional<int> code;  // nothing: the editor waits for a key
  std::string out, err;
  int screenStarts = 0;
};

class CommandLine : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    hostDir = fs::current_path();
    fs::current_path(dir.host());
  }
  void TearDown() override {
    fs::current_path(hostDir);
    EditorTest::TearDown();
  }
  Outcome Run(const std::vector<std::string>& args) {
    std::vector<std::string> words{dir.hostFile("PIVARA")};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    screenStarts = 0;
    Outcome o;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
      o.code = editor::PivaraMain(int(words.size()), argv.data(), CountScreenStart);
    } catch (const platform::host::ScriptExhausted&) {
    }
    o.err = testing::internal::GetCapturedStderr();
    o.out = testing::internal::GetCapturedStdout();
    o.screenStarts = screenStarts;
    return o;
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.host())) names.push_back(entry.path().filename().string());
    return names;
  }
  fs::path hostDir;
};

struct Refused {
  std::vector<std::string> args;
  std::string message;
};

TEST_F(CommandLine, RefusedOptionsSayWhyOnOneLineEndWithTwoAndCreateNothing) {
  const Refused cases[] = {
      {{"--bogus"}, "unknown option \"--bogus\"; a file of that name is given as ./--bogus"},
      {{"-x"}, "unknown option \"-x\"; a file of that name is given as ./-x"},
      {{"--HELP"}, "unknown option \"--HELP\"; a file of that name is given as ./--HELP"},
      {{"EVENTS.DAT", "-v"}, "unknown option \"-v\"; a file of that name is given as ./-v"},
      {{"--export"}, "usage: PIVARA --export EVENTS.DAT"},
      {{"--export", "A.DAT", "B.DAT"}, "usage: PIVARA --export EVENTS.DAT"},
      {{"--import-text", "A.TOML"}, "usage: PIVARA --import-text EVENTS.TOML EVENTS.DAT [--force]"},
      {{"--force", "A.DAT"}, "--force goes only with --import-text"},
      {{"--export", "A.DAT", "--force"}, "--force goes only with --import-text"},
      {{"--help", "A.DAT"}, "--help takes no argument, but was given \"A.DAT\""},
      {{"--version", "--help"}, "--version and --help do not go together"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.args.front());
    Outcome o = Run(c.args);
    EXPECT_EQ(o.code, 2);
    EXPECT_EQ(o.err, "PIVARA: " + c.message + "\n");
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.screenStarts, 0) << "the screen was taken for a refused command line";
    EXPECT_TRUE(Files().empty()) << "a refused command line made " << Files().front();
  }
}

TEST_F(CommandLine, VersionIsOneLineOnStandardOutput) {
  Outcome o = Run({"--version"});
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.out, "PIVARA 1.41 beta4\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.screenStarts, 0);
  EXPECT_TRUE(Files().empty());
}

TEST_F(CommandLine, HelpShowsTheSyntaxHelpAsSlashQuestionMarkDoes) {
  Run({"/?"});
  std::string slashHelp = ScreenBytes();
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"-h"}}) {
    SCOPED_TRACE(args.back());
    testsupport::FreshMachine();
    Outcome o = Run(args);
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.screenStarts, 1);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(RowText(5).substr(0, 44), "SYNTAX    : PIVARA.EXE [EREIGNISSDATEI] [/?]");
    EXPECT_EQ(ScreenBytes(), slashHelp);
    EXPECT_TRUE(Files().empty()) << "help made " << Files().front();
  }
}

TEST_F(CommandLine, AFileWhoseNameStartsWithADashIsGivenWithItsDirectory) {
  Outcome o = Run({"./--help"});
  EXPECT_EQ(o.code, std::nullopt) << "the editor runs on the file and waits for a key";
  EXPECT_EQ(o.screenStarts, 1);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(Files(), std::vector<std::string>{"--HELP"});
  EXPECT_EQ(fs::file_size(dir.hostFile("--HELP")), sizeof(editor::EventRecord));
}

TEST_F(CommandLine, WithoutOptionsTheEditorStartsOnTheNamedFile) {
  UseEventFile(Bytes(Numbered(2)));
  Outcome o = Run({"events.dat"});
  EXPECT_EQ(o.code, std::nullopt);
  EXPECT_EQ(o.screenStarts, 1);
  EXPECT_EQ(editor::EventFileName, "EVENTS.DAT");
  EXPECT_EQ(Text(18, 15, 5), "1/2 (");
}

// ---- The text form commands ------------------------------------------

std::vector<editor::EventRecord> Three() {
  std::vector<editor::EventRecord> records{ArticleEvent(4, 12, editor::DirectionUp), CashEvent(250, 1),
                                           ExtraEvent(10)};
  records[2].Marked = 1;
  return records;
}

TEST_F(CommandLine, ExportWritesTheWholeFileAsTextWithoutTheScreen) {
  UseEventFile(Bytes(Three()));
  Outcome o = Run({"--export", "events.dat"});
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, editor::EventsToText(Three()));
  EXPECT_EQ(o.screenStarts, 0);
  EXPECT_EQ(Files(), std::vector<std::string>{"EVENTS.DAT"});
}

TEST_F(CommandLine, ExportAndImportGiveTheSampleFileBackByteForByte) {
  std::string sample = testsupport::ReadHostFile(EXAMPLE_EVENT_FILE);
  UseEventFile(sample);
  Outcome exported = Run({"--export", "EVENTS.DAT"});
  ASSERT_EQ(exported.code, 0) << exported.err;
  testsupport::WriteHostFile(dir.hostFile("events.toml"), exported.out);
  Outcome imported = Run({"--import-text", "events.toml", "copy.dat"});
  EXPECT_EQ(imported.code, 0) << imported.err;
  EXPECT_EQ(imported.out + imported.err, "");
  EXPECT_EQ(imported.screenStarts, 0);
  EXPECT_EQ(EventFileBytes("copy.dat"), sample);
  EXPECT_FALSE(fs::exists(dir.hostFile("PIVARA.TMP")));
}

TEST_F(CommandLine, ATrailingPieceOfARecordIsLeftOutAndSaidSo) {
  std::string whole = Bytes(Three());
  UseEventFile(whole + std::string(100, 'z'));
  Outcome o = Run({"--export", "events.dat"});
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.err, "PIVARA: events.dat: the last 100 bytes are no whole record and are left out of the text\n");
  EXPECT_EQ(o.out, editor::EventsToText(Three()));
  EXPECT_EQ(EventFileBytes(), whole + std::string(100, 'z')) << "the export changed its file";

  testsupport::WriteHostFile(dir.hostFile("EVENTS.TOML"), o.out);
  ASSERT_EQ(Run({"--import-text", "EVENTS.TOML", "EVENTS.DAT", "--force"}).code, 0);
  EXPECT_EQ(EventFileBytes(), whole) << "the whole records, as the editor sees the file";
}

TEST_F(CommandLine, ATextWithAMistakeWritesNothing) {
  testsupport::WriteHostFile(dir.hostFile("broken.toml"), "[[event]]\nactive = true\n\n[[event]]\narticle = \"Kola\"\n");
  UseEventFile(Bytes(Three()));
  for (bool force : {false, true}) {
    SCOPED_TRACE(force);
    std::vector<std::string> args{"--import-text", "broken.toml", "events.dat"};
    if (force) args.push_back("--force");
    Outcome o = Run(args);
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.err.substr(0, 60), "PIVARA: broken.toml:5:11: unknown article \"Kola\"; the articl");
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line";
    EXPECT_EQ(EventFileBytes(), Bytes(Three()));
    EXPECT_EQ(Files().size(), 2u) << "left behind: PIVARA.TMP?";
  }
  Outcome o = Run({"--import-text", "broken.toml", "new.dat"});
  EXPECT_EQ(o.code, 1);
  EXPECT_FALSE(fs::exists(dir.hostFile("new.dat")));
}

TEST_F(CommandLine, AnExistingEventFileIsReplacedOnlyWithForce) {
  testsupport::WriteHostFile(dir.hostFile("one.toml"), editor::EventsToText(Numbered(1)));
  UseEventFile(Bytes(Three()));
  Outcome refused = Run({"--import-text", "one.toml", "events.dat"});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.err, "PIVARA: events.dat exists already; --force replaces it\n");
  EXPECT_EQ(EventFileBytes(), Bytes(Three()));

  Outcome forced = Run({"--import-text", "--force", "one.toml", "events.dat"});
  EXPECT_EQ(forced.code, 0) << forced.err;
  EXPECT_EQ(EventFileBytes(), Bytes(Numbered(1)));
  EXPECT_EQ(Files().size(), 2u);
}

TEST_F(CommandLine, ForceThroughALinkReplacesTheFileItLeadsTo) {
  testsupport::WriteHostFile(dir.hostFile("one.toml"), editor::EventsToText(Numbered(1)));
  fs::create_directory(dir.hostFile("real"));
  testsupport::WriteHostFile(dir.hostFile("real/EVENTS.DAT"), Bytes(Three()));
  fs::create_symlink("real/EVENTS.DAT", dir.hostFile("LINK.DAT"));
  Outcome o = Run({"--import-text", "one.toml", "LINK.DAT", "--force"});
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_TRUE(fs::is_symlink(dir.hostFile("LINK.DAT")));
  EXPECT_EQ(EventFileBytes("real/EVENTS.DAT"), Bytes(Numbered(1)));
  EXPECT_FALSE(fs::exists(dir.hostFile("real/PIVARA.TMP")));
}

TEST_F(CommandLine, FileErrorsNameTheFileAndTheDosError) {
  Outcome missing = Run({"--export", "nope.dat"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "PIVARA: cannot read nope.dat: error 2 (Datei nicht gefunden)\n");

  testsupport::WriteHostFile(dir.hostFile("one.toml"), editor::EventsToText(Numbered(1)));
  Outcome noDir = Run({"--import-text", "one.toml", "nodir/new.dat"});
  EXPECT_EQ(noDir.code, 1);
  EXPECT_EQ(noDir.err,
            "PIVARA: cannot create nodir/PIVARA.TMP to write nodir/new.dat through: error 3 (Pfad nicht gefunden)\n");
  EXPECT_EQ(Files(), std::vector<std::string>{"one.toml"});
}

TEST_F(CommandLine, AFailedWriteLeavesNeitherEventFileNorRebuildFile) {
  testsupport::WriteHostFile(dir.hostFile("one.toml"), editor::EventsToText(Three()));
  for (platform::FaultOp op : {platform::FaultOp::Write, platform::FaultOp::Close, platform::FaultOp::Rename}) {
    SCOPED_TRACE(int(op));
    platform::InjectFault(op, 1, 29);
    Outcome o = Run({"--import-text", "one.toml", "new.dat"});
    platform::ClearFaults();
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.err.find("error 29"), std::string::npos) << o.err;
    EXPECT_EQ(Files(), std::vector<std::string>{"one.toml"});
  }
}

TEST_F(CommandLine, TheTextIsNeverTheFileItIsWrittenThrough) {
  testsupport::WriteHostFile(dir.hostFile("PIVARA.TMP"), editor::EventsToText(Three()));
  Outcome o = Run({"--import-text", "PIVARA.TMP", "new.dat"});
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err.substr(0, 28), "PIVARA: PIVARA.TMP has the n");
  EXPECT_EQ(testsupport::ReadHostFile(dir.hostFile("PIVARA.TMP")), editor::EventsToText(Three()));
}

}  // namespace
}  // namespace editortest
