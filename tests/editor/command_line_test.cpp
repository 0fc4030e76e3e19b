// PIVARA's host options, run in-process as the program's main runs them:
// what each prints where, its exit code, whether the screen starts, and
// that a refused command line creates no file.
#include "editor/command_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "editor/event_file.h"
#include "editor/text_form.h"
#include "editor/text_form_commands.h"
#include "platform/dos/dos_faults.h"
#include "platform/dos/dos_files.h"
#include "platform/host/headless.h"
#include "runtime/program_end.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/child_memory.h"
#include "tests/support/stopped_process.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using platform::host::RowText;

// Kept outside the fixture so that the plain function below can reach it. Run sets it to 0 before
// the program starts and copies it into the Outcome afterwards.
int screenStarts = 0;
void CountScreenStart() { ++screenStarts; }

struct Outcome {
  std::optional<int> code;  // nothing: the editor waits for a key
  std::string out, err;
  int screenStarts = 0;
};

// Runs each command line with the test's own directory as the current one, so that relative names
// such as "events.dat" land there and Files() shows whatever a run left behind.
class CommandLine : public EditorTest {
 protected:
  // The base class goes first, because dir is used right after it.
  void SetUp() override {
    EditorTest::SetUp();
    hostDir = fs::current_path();
    fs::current_path(dir.host());
  }
  // The process steps out of dir before the base class tears down, the reverse of SetUp.
  void TearDown() override {
    fs::current_path(hostDir);
    EditorTest::TearDown();
  }
  // Calls the program's main inside this process and collects what it did. Global state of the
  // program outlives the call, which is why tests can look at the screen or at rt::ErrorNumber
  // afterwards, and why a second run that must start clean needs a fresh machine first.
  Outcome Run(const std::vector<std::string>& args) {
    std::vector<std::string> words{dir.hostFile("PIVARA")};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of words, so words must be complete before this loop: a
    // later insertion could move the strings and leave argv dangling.
    for (std::string& w : words) argv.push_back(w.data());
    // The closing null pointer is not counted in the argc passed below, as for a real main.
    argv.push_back(nullptr);
    screenStarts = 0;
    Outcome o;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
      // When the editor asks for a key and the script has none, ScriptExhausted ends the run
      // before the assignment, and code stays empty. The captures are read after the catch, so
      // both ways out deliver their output.
      o.code = editor::PivaraMain(int(words.size()), argv.data(), CountScreenStart);
    } catch (const platform::host::ScriptExhausted&) {}
    o.err = testing::internal::GetCapturedStderr();
    o.out = testing::internal::GetCapturedStdout();
    o.screenStarts = screenStarts;
    return o;
  }
  // A directory is listed in no particular order, and subdirectories count as entries. Tests that
  // expect more than one name therefore sort the list or compare only its size.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.host())) names.push_back(entry.path().filename().string());
    return names;
  }
  fs::path hostDir;
};

// The message is held without the "PIVARA: " in front and the line end behind, which the test
// adds.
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
    // Files().front() is evaluated only when the check fails, that is, when the list has an entry
    // to name.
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

// The screen of /? serves as the model, and both spellings of the option must reproduce it byte
// for byte.
TEST_F(CommandLine, HelpShowsTheSyntaxHelpAsSlashQuestionMarkDoes) {
  Run({"/?"});
  std::string slashHelp = ScreenBytes();
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"-h"}}) {
    SCOPED_TRACE(args.back());
    // Without a fresh machine the help left on the screen by the run before would satisfy the
    // comparison even if this run drew nothing.
    testsupport::FreshMachine();
    Outcome o = Run(args);
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.screenStarts, 1);
    EXPECT_EQ(o.err, "");
    // Comparing the two screens alone would also pass if both were blank, so one line is checked
    // against its literal text.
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
  // The name reaches the disk in capitals and without the "./", which served only to keep it from
  // being read as an option.
  EXPECT_EQ(Files(), std::vector<std::string>{"--HELP"});
  // The file did not exist before, and the editor gives a new one a single record.
  EXPECT_EQ(fs::file_size(dir.hostFile("--HELP")), sizeof(editor::EventRecord));
}

TEST_F(CommandLine, WithoutOptionsTheEditorStartsOnTheNamedFile) {
  UseEventFile(Bytes(Numbered(2)));
  Outcome o = Run({"events.dat"});
  // No code means that the editor got as far as waiting for a key, which is as far as a run
  // without scripted keys can go.
  EXPECT_EQ(o.code, std::nullopt);
  EXPECT_EQ(o.screenStarts, 1);
  EXPECT_EQ(editor::EventFileName, "EVENTS.DAT");
  EXPECT_EQ(Text(18, 15, 5), "1/2 (");
}

// A new event file is made through PIVARA.TMP beside it; when that cannot
// be made, the error names the file the user typed.
TEST_F(CommandLine, ANewEventFileThatCannotBeMadeIsTheFileTheErrorNames) {
  Run({"nodir/new.dat"});
  // The error is read from the runtime's globals, which still hold it after the run. Number 3 is
  // DOS's "path not found".
  EXPECT_EQ(rt::ErrorNumber, 3);
  EXPECT_EQ(rt::ErrorFile, "NODIR/NEW.DAT");
  EXPECT_TRUE(Files().empty());
}

// ---- The text form commands ------------------------------------------

std::vector<editor::EventRecord> Three() {
  std::vector<editor::EventRecord> records{ArticleEvent(4, 12, editor::DirectionUp), CashEvent(250, 1), ExtraEvent(10)};
  // One record carries a mark, so that the text has to bring across both states of the flag.
  records[2].Marked = 1;
  return records;
}

TEST_F(CommandLine, ExportWritesTheWholeFileAsTextWithoutTheScreen) {
  UseEventFile(Bytes(Three()));
  Outcome o = Run({"--export", "events.dat"});
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.err, "");
  // The expected text comes from EventsToText itself. This ties the command to that function and
  // leaves the format to other checks, such as the literal positions and messages further down.
  EXPECT_EQ(o.out, editor::EventsToText(Three()));
  EXPECT_EQ(o.screenStarts, 0);
  EXPECT_EQ(Files(), std::vector<std::string>{"EVENTS.DAT"});
}

TEST_F(CommandLine, ExportAndImportGiveTheSampleFileBackByteForByte) {
  std::string sample = testsupport::ReadHostFile(EXAMPLE_EVENT_FILE);
  UseEventFile(sample);
  Outcome exported = Run({"--export", "EVENTS.DAT"});
  ASSERT_EQ(exported.code, 0) << exported.err;
  // The export went to the captured standard output, so the test writes it to a file, as a shell
  // redirection would.
  testsupport::WriteHostFile(dir.hostFile("events.toml"), exported.out);
  Outcome imported = Run({"--import-text", "events.toml", "copy.dat"});
  EXPECT_EQ(imported.code, 0) << imported.err;
  EXPECT_EQ(imported.out + imported.err, "");
  EXPECT_EQ(imported.screenStarts, 0);
  EXPECT_EQ(EventFileBytes("copy.dat"), sample);
  // The import builds the event file under this name and renames it at the end; a leftover would
  // mean that the last step did not happen.
  EXPECT_FALSE(fs::exists(dir.hostFile("PIVARA.TMP")));
}

TEST_F(CommandLine, ATrailingPieceOfARecordIsLeftOutAndSaidSo) {
  std::string whole = Bytes(Three());
  // 100 bytes are less than a record of 1085, so three whole records are followed by a piece that
  // cannot be one.
  UseEventFile(whole + std::string(100, 'z'));
  Outcome o = Run({"--export", "events.dat"});
  EXPECT_EQ(o.code, 0);
  // The notice goes to standard error and the exit code stays 0, so the text on standard output
  // remains usable as it is.
  EXPECT_EQ(o.err, "PIVARA: events.dat: the last 100 bytes are no whole record and are left out of the text\n");
  EXPECT_EQ(o.out, editor::EventsToText(Three()));
  EXPECT_EQ(EventFileBytes(), whole + std::string(100, 'z')) << "the export changed its file";

  testsupport::WriteHostFile(dir.hostFile("EVENTS.TOML"), o.out);
  // Going through the text drops the piece: the file comes back as its three whole records.
  ASSERT_EQ(Run({"--import-text", "EVENTS.TOML", "EVENTS.DAT", "--force"}).code, 0);
  EXPECT_EQ(EventFileBytes(), whole) << "the whole records, as the editor sees the file";
}

TEST_F(CommandLine, ATextWithAMistakeWritesNothing) {
  testsupport::WriteHostFile(dir.hostFile("broken.toml"),
                             "[[event]]\nactive = true\n\n[[event]]\narticle = \"Kola\"\n");
  UseEventFile(Bytes(Three()));
  // --force allows an existing file to be replaced but does not excuse a faulty text, so both
  // rounds expect the same outcome.
  for (bool force : {false, true}) {
    SCOPED_TRACE(force);
    std::vector<std::string> args{"--import-text", "broken.toml", "events.dat"};
    if (force) args.push_back("--force");
    Outcome o = Run(args);
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.err.substr(0, 60), "PIVARA: broken.toml:5:11: unknown article \"Kola\"; the articl");
    // The first line end is also the last character, so the message is a single line.
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line";
    EXPECT_EQ(EventFileBytes(), Bytes(Three()));
    // The two are broken.toml and EVENTS.DAT.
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

  // Here the option stands before the file names and elsewhere after them; both places are
  // accepted.
  Outcome forced = Run({"--import-text", "--force", "one.toml", "events.dat"});
  EXPECT_EQ(forced.code, 0) << forced.err;
  EXPECT_EQ(EventFileBytes(), Bytes(Numbered(1)));
  EXPECT_EQ(Files().size(), 2u);
}

TEST_F(CommandLine, ForceThroughALinkReplacesTheFileItLeadsTo) {
  testsupport::WriteHostFile(dir.hostFile("one.toml"), editor::EventsToText(Numbered(1)));
  fs::create_directory(dir.hostFile("real"));
  testsupport::WriteHostFile(dir.hostFile("real/EVENTS.DAT"), Bytes(Three()));
  // The target is relative to the directory the link is in, so it leads to real/EVENTS.DAT.
  fs::create_symlink("real/EVENTS.DAT", dir.hostFile("LINK.DAT"));
  Outcome o = Run({"--import-text", "one.toml", "LINK.DAT", "--force"});
  EXPECT_EQ(o.code, 0) << o.err;
  // Renaming the rebuilt file onto the link's own name would replace the link and leave the real
  // file old. The link must survive, and the new bytes must be in the file behind it.
  EXPECT_TRUE(fs::is_symlink(dir.hostFile("LINK.DAT")));
  EXPECT_EQ(EventFileBytes("real/EVENTS.DAT"), Bytes(Numbered(1)));
  // The rebuild file belongs beside the real file, so that is where a leftover would be.
  EXPECT_FALSE(fs::exists(dir.hostFile("real/PIVARA.TMP")));
}

// Another editor's deletion beside it holds PIVARA.TMP for a moment, then
// puts it in place as its own event file: the import waits for it as the
// editor waits, rather than giving up after DOS's three quick tries.
TEST_F(CommandLine, AnImportWaitsForARebuildBesideItThatHoldsThePivaraTmpForAMoment) {
  testsupport::WriteHostFile(dir.hostFile("one.toml"), editor::EventsToText(Numbered(1)));
  testsupport::WriteHostFile(dir.hostFile("PIVARA.TMP"), Bytes(Three()));
  // A second process opens PIVARA.TMP and stops with it open. It hands the error of its open to
  // the test, so the 0 expected below proves that the file is really held.
  testsupport::StoppedProcess other([&](const testsupport::StoppedProcess::Stop& stop) {
    stop(platform::Int21_3D_Open(dir.dosFile("PIVARA.TMP"), platform::OpenReadWrite).error);
    return 0;
  });
  ASSERT_EQ(other.WaitUntilStopped(), 0);
  // The hook runs before the fifth retry, which an import that stops after three tries never
  // reaches.
  platform::InjectBefore(platform::FaultOp::SharingRetry, 5, [&] {
    // The file is renamed before the other process lets go of it. Once the name is free, the
    // import creates a PIVARA.TMP of its own and does not touch the other's records.
    fs::rename(dir.hostFile("PIVARA.TMP"), dir.hostFile("OTHER.DAT"));
    other.Finish();
  });
  Outcome o = Run({"--import-text", "one.toml", "new.dat"});
  // Hooks are global, so one that has not fired must not stay behind for a later file operation.
  platform::ClearFaults();
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(EventFileBytes("new.dat"), Bytes(Numbered(1)));
  EXPECT_EQ(EventFileBytes("OTHER.DAT"), Bytes(Three())) << "the other's rebuild untouched";
  EXPECT_FALSE(fs::exists(dir.hostFile("PIVARA.TMP")));
}

TEST_F(CommandLine, FileErrorsNameTheFileAndTheDosError) {
  Outcome missing = Run({"--export", "nope.dat"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.out, "");
  // The file is named as it was typed, in small letters, although DOS works with capitals.
  EXPECT_EQ(missing.err, "PIVARA: cannot read nope.dat: no such file (DOS error 2)\n");

  testsupport::WriteHostFile(dir.hostFile("one.toml"), editor::EventsToText(Numbered(1)));
  Outcome noDir = Run({"--import-text", "one.toml", "nodir/new.dat"});
  EXPECT_EQ(noDir.code, 1);
  // The error arises on the rebuild file, which the user never typed, so the message names both
  // files.
  EXPECT_EQ(
      noDir.err,
      "PIVARA: cannot create nodir/PIVARA.TMP to write nodir/new.dat through: a directory on its path does not exist "
      "(DOS error 3)\n");
  EXPECT_EQ(Files(), std::vector<std::string>{"one.toml"});

  // The words say why DOS refused the file, as after an error report.
  fs::create_directory(dir.hostFile("quarx"));
  // DOS has one code, 5, for many refusals; the words before it tell that this one is about a
  // directory.
  Outcome directory = Run({"--export", "quarx"});
  EXPECT_EQ(directory.code, 1);
  EXPECT_EQ(directory.err, "PIVARA: cannot read quarx: is a directory, not a file (DOS error 5)\n");
}

TEST_F(CommandLine, AFailedWriteLeavesNeitherEventFileNorRebuildFile) {
  testsupport::WriteHostFile(dir.hostFile("one.toml"), editor::EventsToText(Three()));
  // A read of the text fails too while the rebuild file is written.
  for (platform::FaultOp op :
       {platform::FaultOp::Write, platform::FaultOp::Close, platform::FaultOp::Rename, platform::FaultOp::Read}) {
    SCOPED_TRACE(int(op));
    // The first operation of the kind fails with error 29. Each round hits another step of the
    // import, so the wording may differ and only the number is looked for.
    platform::InjectFault(op, 1, 29);
    Outcome o = Run({"--import-text", "one.toml", "new.dat"});
    platform::ClearFaults();
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.err.find("error 29"), std::string::npos) << o.err;
    // The text file must be the only entry: neither new.dat nor PIVARA.TMP may remain, whichever
    // step failed.
    EXPECT_EQ(Files(), std::vector<std::string>{"one.toml"});
  }
}

TEST_F(CommandLine, TheTextIsNeverTheFileItIsWrittenThrough) {
  testsupport::WriteHostFile(dir.hostFile("PIVARA.TMP"), editor::EventsToText(Three()));
  // new.dat would be built through PIVARA.TMP in the same directory, and creating that file would
  // destroy the text before it is read. The import has to refuse before it opens anything for
  // writing.
  Outcome o = Run({"--import-text", "PIVARA.TMP", "new.dat"});
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err.substr(0, 28), "PIVARA: PIVARA.TMP has the n");
  EXPECT_EQ(testsupport::ReadHostFile(dir.hostFile("PIVARA.TMP")), editor::EventsToText(Three()));
}

// ---- An export beside other programs ----------------------------------

// The same records with another mark: what another program may have
// written meanwhile.
std::vector<editor::EventRecord> Remarked(std::vector<editor::EventRecord> records) {
  // The records keep their size, so the file stays as long as it was and its length cannot give
  // the change away.
  for (editor::EventRecord& r : records) r.Marked = 1;
  return records;
}

// A text sink of the test's own, as a pipe is when it cannot take back.
struct WatchedSink : editor::TextSink {
  bool Write(std::string_view more) override {
    text += more;
    return true;
  }
  // False means that what was written has already gone out, so a second reading cannot start over
  // on this sink.
  bool TakeBack() override {
    if (!canTakeBack) return false;
    text.clear();
    return true;
  }
  std::string text;
  bool canTakeBack = false;
};

// ExportToSink takes no arguments, so the sink reaches it through this pointer. ExportTo sets it
// before each run, and the sink must live until the run is over.
WatchedSink* exportSink = nullptr;
void ExportToSink() { editor::ExportEventFile("EVENTS.DAT", *exportSink); }

// The export of EVENTS.DAT to sink, as a program of its own; the exit
// code, and standard error in err.
int ExportTo(WatchedSink& sink, std::string& err) {
  exportSink = &sink;
  char name[] = "PIVARA";
  char* argv[] = {name, nullptr};
  testing::internal::CaptureStderr();
  // RunProgram turns an error inside the export into an exit code and a line on standard error,
  // which a direct call of ExportEventFile would not give the test.
  int code = rt::RunProgram(1, argv, ExportToSink);
  err = testing::internal::GetCapturedStderr();
  return code;
}

TEST_F(CommandLine, AnExportReadsTheFileAgainWhenAnotherProgramWroteMeanwhile) {
  // 200 records take several reads; between the first two, another program
  // rewrites every record, and then cuts the file.
  const std::vector<editor::EventRecord> before = Numbered(200), after = Remarked(before);
  // The text is what the export must end up with: the records as they are after the change, with
  // nothing left of the first reading.
  struct Change {
    const char* note;
    std::string bytes;
    std::vector<editor::EventRecord> text;
  } changes[] = {
      {"rewritten", Bytes(after), after},
      {"cut", Bytes(std::vector<editor::EventRecord>(after.begin(), after.begin() + 100)),
       std::vector<editor::EventRecord>(after.begin(), after.begin() + 100)},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.note);
    UseEventFile(Bytes(before));
    // The first read has already delivered old records when the file changes. An export that
    // simply went on would mix both states, or, in the second case, meet the end after 100
    // records.
    platform::InjectBefore(platform::FaultOp::Read, 2,
                           [&] { testsupport::WriteHostFile(dir.hostFile("EVENTS.DAT"), c.bytes); });
    Outcome o = Run({"--export", "events.dat"});
    platform::ClearFaults();
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.err, "");
    // A plain comparison keeps two texts of 200 records out of the failure message, which gives
    // the length instead.
    EXPECT_TRUE(o.out == editor::EventsToText(c.text))
        << "a text of " << o.out.size() << " bytes, not the file as it is";
  }
}

TEST_F(CommandLine, AnExportThatCannotTakeBackItsTextSaysItIsNoStateOfTheFile) {
  UseEventFile(Bytes(Numbered(200)));
  // Same change as in the test before, but the sink cannot drop what it has, so the export must
  // fail and say so.
  platform::InjectBefore(platform::FaultOp::Read, 2, [&] {
    testsupport::WriteHostFile(dir.hostFile("EVENTS.DAT"), Bytes(Remarked(Numbered(200))));
  });
  WatchedSink pipe;
  std::string err;
  EXPECT_EQ(ExportTo(pipe, err), 1);
  platform::ClearFaults();
  // Nobody typed a name here, as the export is called directly, and the message gives the whole
  // host path.
  EXPECT_EQ(err, "PIVARA: " + dir.hostFile("EVENTS.DAT") +
                     ": another program wrote to the file while it was read, so the text is not one state of it; "
                     "export it again\n");

  // Unchanged, the same sink takes the text once.
  WatchedSink again;
  // The hook has fired and been cleared, so the file holds still and the remarked records come out
  // in one reading.
  EXPECT_EQ(ExportTo(again, err), 0) << err;
  EXPECT_TRUE(again.text == editor::EventsToText(Remarked(Numbered(200))));
}

TEST_F(CommandLine, AFileThatChangesUnderEveryReadingIsGivenUpWithNoTextLeft) {
  UseEventFile(Bytes(Numbered(3)));
  // Before every read another program writes the file anew.
  int writes = 0;
  // The function puts itself back before the next read, so no reading finds the file unchanged. It
  // is held by reference and must outlive the run, and ClearFaults removes the last hook before it
  // goes out of scope.
  std::function<void()> write = [&] {
    // The file starts as Numbered(3); the writes then give remarked, plain and remarked records,
    // so every one differs from what was there.
    testsupport::WriteHostFile(dir.hostFile("EVENTS.DAT"), Bytes(writes++ % 2 ? Numbered(3) : Remarked(Numbered(3))));
    platform::InjectBefore(platform::FaultOp::Read, 1, write);
  };
  platform::InjectBefore(platform::FaultOp::Read, 1, write);
  Outcome o = Run({"--export", "events.dat"});
  platform::ClearFaults();
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err,
            "PIVARA: events.dat: another program wrote to the file each of the 3 times it was read; no text "
            "written\n");
  // Standard output is captured here in a form that can be taken back, unlike the sink above, so
  // no partial text may remain.
  EXPECT_EQ(o.out, "") << "the text was not taken back";
  // One write for each of the three readings: the export neither gave up early nor tried a fourth
  // time.
  EXPECT_EQ(writes, 3);
}

TEST_F(CommandLine, AnExportTakesEveryFileSizeADosFileHas) {
  // Sparse files of zero records: past 2^31 bytes, where a signed count of
  // bytes turns negative; a file of 4 GiB is none of DOS's.
  struct Size {
    uint64_t bytes;
    int code;
  } sizes[] = {{(1ull << 31) + 1, 0}, {1ull << 32, 1}};
  // The text of a single all-zero record with the heading cut off. Every table of the sparse file
  // must look like this, so it can be compared with the end of the output.
  const std::string zeroEvent =
      editor::EventsToText(std::vector<editor::EventRecord>(1)).substr(editor::EventTextHeading(1).size());
  for (const Size& size : sizes) {
    SCOPED_TRACE(size.bytes);
    UseEventFile("");
    // Growing an empty file this way leaves a hole that reads as zeros and takes next to no disk
    // space.
    ASSERT_EQ(::truncate(dir.hostFile("EVENTS.DAT").c_str(), off_t(size.bytes)), 0);
    // Only the end of the text is kept, and how many tables it held.
    struct Counting : WatchedSink {
      // Keeps only counts and edges, since the whole text would take gigabytes. A table is counted
      // where its header line lies within one piece, so the count relies on the export not
      // splitting a header between two calls.
      bool Write(std::string_view more) override {
        for (std::size_t at = more.find("\n[[event]]\n"); at != std::string_view::npos;
             at = more.find("\n[[event]]\n", at + 1))
          ++tables;
        if (text.empty()) text = more.substr(0, 200);
        // Overwritten by each call, so that after the run it holds the last 1000 bytes at most of
        // the final piece.
        end = std::string(more.substr(more.size() - std::min<std::size_t>(more.size(), 1000)));
        return true;
      }
      uint64_t tables = 0;
      std::string end;
    } sink;
    std::string err;
    const int code = ExportTo(sink, err);
    EXPECT_EQ(code, size.code) << err;
    // The file of exactly 2^32 bytes is refused, and there is no text to look at.
    if (size.code != 0) {
      EXPECT_EQ(err, "PIVARA: cannot read " + dir.hostFile("EVENTS.DAT") +
                         ": is 4 GiB or longer, more than a DOS file can hold (DOS error 5)\n");
      continue;
    }
    // 2^31 + 1 bytes are 1979247 records of 1085 bytes, with 654 bytes left over for the notice
    // checked below.
    const uint64_t records = size.bytes / sizeof(editor::EventRecord);
    EXPECT_EQ(sink.tables, records);
    EXPECT_EQ(sink.text.substr(0, 32), editor::EventTextHeading(records).substr(0, 32));
    EXPECT_EQ(sink.end.substr(sink.end.size() - zeroEvent.size()), zeroEvent);
    EXPECT_EQ(err, "PIVARA: " + dir.hostFile("EVENTS.DAT") + ": the last " +
                       std::to_string(size.bytes % sizeof(editor::EventRecord)) +
                       " bytes are no whole record and are left out of the text\n");
  }
}

// ---- The text as people give it --------------------------------------

// Bytes written into a descriptor from a thread of their own, as a program
// at the other end of a pipe writes them; the descriptor is closed at the end.
class Writer {
 public:
  // The descriptor is opened on the thread and not by the caller, because opening a named pipe for
  // writing blocks until somebody opens it for reading.
  Writer(std::function<int()> open, std::string bytes)
      : thread_([open = std::move(open), bytes = std::move(bytes)] {
          int fd = open();
          // A pipe may take only part of the bytes, so the loop goes on from where the last write
          // ended. An interrupted write is repeated; any other failure, such as a reader that has
          // gone, ends it.
          for (std::size_t at = 0; fd >= 0 && at < bytes.size();) {
            ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            at += std::size_t(n);
          }
          if (fd >= 0) ::close(fd);
        }) {}
  // Waits until all bytes are written or the reader has gone. The reading end must be drained or
  // closed by then, or this blocks.
  ~Writer() { thread_.join(); }

 private:
  std::thread thread_;
};

// Standard input comes from a pipe while it lives.
class PipedStdin {
 public:
  PipedStdin() {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    // The old standard input is kept under another number so that the destructor can put it back.
    saved_ = ::dup(STDIN_FILENO);
    ::dup2(ends[0], STDIN_FILENO);
    ::close(ends[0]);
    // The writing end passes to whoever feeds the pipe, and that side closes it; the reader sees
    // the end of the text only then.
    writeEnd = ends[1];
  }
  ~PipedStdin() {
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
  }
  int writeEnd;

 private:
  int saved_;
};

TEST_F(CommandLine, TheTextIsReadFromStandardInputAndFromPipes) {
  // More than a pipe holds at once.
  const std::vector<editor::EventRecord> records = Numbered(1000);
  const std::string text = editor::EventsToText(records);
  // 65536 bytes is the usual capacity of a Linux pipe. With more than that, the writer has to wait
  // for the import to read, so the text cannot be taken in one gulp.
  ASSERT_GT(text.size(), 65536u);
  // A writer whose reader gave up fails, not the test.
  struct IgnoredSigpipe {
    // By default a write to a pipe without a reader kills the process. Ignored, it makes write
    // fail, and Writer stops. The object is declared before the writers and so outlives them.
    void (*before)(int) = std::signal(SIGPIPE, SIG_IGN);
    ~IgnoredSigpipe() { std::signal(SIGPIPE, before); }
  } ignored;
  enum Way { Dash, DevStdin, Substitution, NamedPipe };
  for (Way way : {Dash, DevStdin, Substitution, NamedPipe}) {
    SCOPED_TRACE(int(way));
    // The file of the round before would make this import refuse, as it runs without --force.
    fs::remove(dir.hostFile("new.dat"));
    // The writer is declared after the piped input and so is destroyed first: its thread is joined
    // while the pipe is still standard input.
    std::optional<PipedStdin> in;
    std::optional<Writer> writer;
    std::string name;
    if (way == Dash || way == DevStdin) {
      in.emplace();
      int fd = in->writeEnd;
      writer.emplace([fd] { return fd; }, text);
      name = way == Dash ? "-" : "/dev/stdin";
    } else if (way == Substitution) {
      int ends[2];
      ASSERT_EQ(::pipe(ends), 0);
      int fd = ends[1];
      writer.emplace([fd] { return fd; }, text);
      // The name refers to a descriptor of the process that opens it, which works because the
      // import runs in this one.
      name = "/dev/fd/" + std::to_string(ends[0]);  // as the shell hands over <(...)
      Outcome o = Run({"--import-text", name, "new.dat"});
      ::close(ends[0]);
      EXPECT_EQ(o.code, 0) << o.err;
      EXPECT_EQ(EventFileBytes("new.dat"), Bytes(records));
      continue;
    } else {
      name = dir.hostFile("fifo");
      ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
      // The thread waits in open until the import opens the pipe to read, so the order in which
      // the two start does not matter.
      writer.emplace([name] { return ::open(name.c_str(), O_WRONLY); }, text);
    }
    Outcome o = Run({"--import-text", name, "new.dat"});
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out + o.err, "");
    EXPECT_EQ(EventFileBytes("new.dat"), Bytes(records));
    if (way == NamedPipe) fs::remove(name);
  }
}

TEST_F(CommandLine, AMistakeFromStandardInputSaysSo) {
  Outcome o;
  {
    PipedStdin in;
    // The text is short enough to fit into the pipe, so the writer finishes even if the import
    // stops reading at the mistake.
    Writer writer([fd = in.writeEnd] { return fd; }, "[[event]]\nadvert = 6\n");
    o = Run({"--import-text", "-", "new.dat"});
  }
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err,
            "PIVARA: standard input:2:10: advert is an item's name, true or false: for the advertising item 6 "
            "write advert = \"Werbewand\"\n");
  EXPECT_EQ(Files(), std::vector<std::string>{});

  // Standard input is for the text alone; the event file is a file.
  testsupport::WriteHostFile(dir.hostFile("one.toml"), editor::EventsToText(Numbered(1)));
  // A dash is refused for the event file in both directions, as the target of an import and as the
  // source of an export.
  for (auto args : {std::vector<std::string>{"--import-text", "one.toml", "-"}, {"--export", "-"}}) {
    Outcome refused = Run(args);
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err.substr(0, 50), "PIVARA: - (standard input) is read only as the tex");
  }
  EXPECT_EQ(Files(), std::vector<std::string>{"one.toml"});
}

TEST_F(CommandLine, AStreamedTextEndsAtItsFirstMistakeWithoutWaitingForTheRest) {
  // The mistake of the first event shows once the second begins; what
  // follows would take for ever, and reads as another mistake.
  struct IgnoredSigpipe {
    void (*before)(int) = std::signal(SIGPIPE, SIG_IGN);
    ~IgnoredSigpipe() { std::signal(SIGPIPE, before); }
  } ignored;
  Outcome o;
  {
    PipedStdin in;
    std::thread endless([fd = in.writeEnd] {
      // The second [[event]] completes the first one. The x's after it are sent without a line end
      // and never stop, so an import that wanted the whole text would not return.
      const std::string start = "[[event]]\nadvert = 6\n[[event]]\n", more(4096, 'x');
      bool open = ::write(fd, start.data(), start.size()) == ssize_t(start.size());
      while (open) open = ::write(fd, more.data(), more.size()) > 0;  // until the reader has gone
      ::close(fd);
    });
    o = Run({"--import-text", "-", "new.dat"});
    ::close(STDIN_FILENO);  // the reader goes
    // The join must follow the close above. While standard input still held the reading end, the
    // thread would sit in a write to a full pipe for ever.
    endless.join();
  }
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err,
            "PIVARA: standard input:2:10: advert is an item's name, true or false: for the advertising item 6 "
            "write advert = \"Werbewand\"\n");
  EXPECT_EQ(Files(), std::vector<std::string>{});
}

TEST_F(CommandLine, AMistakeAtTheEndOfALongTextLeavesTheEventFileAsItWas) {
  // Written table by table into the rebuild file, which is thrown away.
  const std::vector<editor::EventRecord> records = Numbered(3000);
  // The 3000 good events come first, so the import has written plenty by the time it meets the bad
  // value in the last one.
  testsupport::WriteHostFile(dir.hostFile("long.toml"), editor::EventsToText(records) + "\n[[event]]\nmarked = 2\n");
  UseEventFile(Bytes(Three()));
  Outcome o = Run({"--import-text", "long.toml", "events.dat", "--force"});
  EXPECT_EQ(o.code, 1);
  const int line = 3 + 14 * 3000 + 2;
  const std::string said = "PIVARA: long.toml:" + std::to_string(line) + ":10: marked is true or false";
  EXPECT_EQ(o.err.substr(0, said.size()), said);
  EXPECT_EQ(EventFileBytes(), Bytes(Three()));
  EXPECT_EQ(Files().size(), 2u) << "left behind: PIVARA.TMP?";
}

TEST_F(CommandLine, AnEventFileNamedPivaraTmpIsRefusedAsTheEditorRefusesIt) {
  testsupport::WriteHostFile(dir.hostFile("one.toml"), editor::EventsToText(Numbered(1)));
  fs::create_directory(dir.hostFile("sub"));
  // The name is recognised in any case and in any directory, since the rebuild file lies beside
  // the event file, wherever that is.
  for (std::string name : {"PIVARA.TMP", "pivara.tmp", "sub/Pivara.Tmp", "./PIVARA.TMP"}) {
    SCOPED_TRACE(name);
    for (bool force : {false, true}) {
      std::vector<std::string> args{"--import-text", "one.toml", name};
      if (force) args.push_back("--force");
      Outcome o = Run(args);
      // The code is 100 rather than the 1 of other failed imports, and --force makes no
      // difference.
      EXPECT_EQ(o.code, 100);
      EXPECT_EQ(o.err, "PIVARA: " + name +
                           ": PIVARA.TMP is the name the editor rebuilds its file through, and a deletion there "
                           "overwrites it; give the event file another name\n");
    }
  }
  std::vector<std::string> files = Files();
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"one.toml", "sub"}));
  EXPECT_TRUE(fs::is_empty(dir.hostFile("sub")));
}

// DOS's devices are no event files: refused, saying so, in any spelling.
TEST_F(CommandLine, ADeviceAsTheEventFileIsRefusedAsADevice) {
  testsupport::WriteHostFile(dir.hostFile("one.toml"), editor::EventsToText(Numbered(1)));
  // An extension does not turn a device name into a file name, so "nul.dat" is refused like NUL.
  for (std::string name : {"NUL", "CON", "AUX", "PRN", "COM1", "nul.dat"}) {
    SCOPED_TRACE(name);
    Outcome o = Run({"--import-text", "one.toml", name, "--force"});
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.err, "PIVARA: cannot write " + name + ": is a device, not a file (DOS error 5)\n");
  }
  // No host file of a device's name may appear either, which a plain create would have made.
  EXPECT_EQ(Files(), std::vector<std::string>{"one.toml"});
}

TEST_F(CommandLine, AFileWithoutAWholeRecordHasNoTextEitherWay) {
  // The export refuses it, as the import refuses a text without an event:
  // an event file holds at least one record.
  for (std::size_t size : {std::size_t(0), std::size_t(100), sizeof(editor::EventRecord) - 1}) {
    SCOPED_TRACE(size);
    UseEventFile(std::string(size, 'z'));
    Outcome o = Run({"--export", "events.dat"});
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "PIVARA: events.dat: no whole record in the file (" + std::to_string(size) +
                         " bytes; a record has 1085), so there is no text to write\n");
    EXPECT_EQ(EventFileBytes(), std::string(size, 'z'));
  }
  // The text of no records is well-formed but holds no event, so the message points to its very
  // beginning.
  testsupport::WriteHostFile(dir.hostFile("none.toml"), editor::EventsToText({}));
  Outcome o = Run({"--import-text", "none.toml", "new.dat"});
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err, "PIVARA: none.toml:1:1: no [[event]] in the text; an event file holds at least one\n");
}

TEST_F(CommandLine, FilesAreNamedAsTypedNotByTheirDosAlias) {
  // The euro sign has no form in code page 437: DOS sees an alias.
  UseEventFile(Bytes(Three()), "e€.dat");
  testsupport::WriteHostFile(dir.hostFile("t€xt.toml"), "[[event]]\nactive = 1\n");
  testsupport::WriteHostFile(dir.hostFile("one.toml"), editor::EventsToText(Numbered(1)));
  // The import finds the existing file in spite of its alias and calls it by the name that was
  // typed.
  EXPECT_EQ(Run({"--import-text", "one.toml", "e€.dat"}).err, "PIVARA: e€.dat exists already; --force replaces it\n");
  EXPECT_EQ(Run({"--import-text", "t€xt.toml", "new.dat"}).err,
            "PIVARA: t€xt.toml:2:10: active is true or false: write active = true\n");
  Outcome forced = Run({"--import-text", "one.toml", "e€.dat", "--force"});
  EXPECT_EQ(forced.code, 0) << forced.err;
  EXPECT_EQ(EventFileBytes("e€.dat"), Bytes(Numbered(1)));
}

// The text is given as a function, so that each of these long strings is built only when its case
// runs.
struct Hostile {
  const char* name;
  std::function<std::string()> text;
  std::string said;  // the start of the line on standard error; empty: imported
};

TEST_F(CommandLine, HostileTextsEndWithOneLineWriteNothingAndKeepMemoryToTheText) {
  const Hostile cases[] = {
      {"DottedKey", [] { return "[[event]]\n" + Repeat("a.", 49999) + "a = 1\n"; },
       "PIVARA: hostile.toml:2:1: a key of more than 16 dotted parts"},
      {"DeepArray", [] { return "[[event]]\ntext = " + std::string(50000, '[') + "\n"; },
       "PIVARA: hostile.toml:2:24: arrays and tables nest more than 16 deep"},
      {"MoreEventsThanADosFileHolds", [] { return Repeat("[[event]]\n", int(editor::MaxTextEvents + 1)); },
       "PIVARA: hostile.toml:3958496:1: more than 3958495 events"},
      // 54 MB of records from 1.6 MB of text, written one at a time.
      {"ManyGoodEvents", [] { return Repeat("[[event]]\nactive = true\nmarked = false\n", 50000); }, ""},
  };
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = c.text();
    testsupport::WriteHostFile(dir.hostFile("hostile.toml"), text);
    // A process of its own makes the memory growth that of this case alone. It works in the same
    // directory, so its files can be checked afterwards.
    testsupport::ChildRun run = testsupport::RunInChild([&] {
      Outcome o = Run({"--import-text", "hostile.toml", "events.dat"});
      bool said = c.said.empty() ? o.err.empty()
                                 : o.err.substr(0, c.said.size()) == c.said && o.err.find('\n') == o.err.size() - 1;
      // Only a number comes back from the child, so a wrong message is reported as -1000 and a
      // missing exit code as -1, neither of which can pass for the expected 0 or 1.
      return said ? long(o.code.value_or(-1)) : -1000;
    });
    ASSERT_TRUE(run.ended) << run.how;
    EXPECT_EQ(run.result, c.said.empty() ? 0 : 1) << "-1000: another line on standard error than " << c.said;
    if (testsupport::PeakMemoryIsTheProgramsOwn) {
      // Three times the text plus 16 MiB. For ManyGoodEvents that is about 22 MiB, while its 50000
      // records take some 52 MiB, so an import that collected them all in memory would fail here.
      EXPECT_LT(run.grownKiB, long(3 * text.size() / 1024 + 16 * 1024)) << "text of " << text.size() / 1024 << " KiB";
    }
    if (c.said.empty()) {
      EXPECT_EQ(fs::file_size(dir.hostFile("events.dat")), 50000 * sizeof(editor::EventRecord));
      // Removed so that the check below holds for the successful case too: only the text is left.
      fs::remove(dir.hostFile("events.dat"));
    }
    EXPECT_EQ(Files(), std::vector<std::string>{"hostile.toml"});
  }
}

}  // namespace
}  // namespace editortest
