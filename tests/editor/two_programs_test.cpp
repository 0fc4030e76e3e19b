// Two programs on one event file. The first (a deletion, an import, an
// --import-text) runs in a process of its own and is stopped at a chosen
// call of the file services; the second runs to its end meanwhile (another
// PIVARA, or a program that appends, cuts or rewrites without any lock);
// then the first goes on. Whoever reported success left exactly its
// result, and whoever failed did so with its report or its line, a
// non-zero exit, and no change.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/command_line.h"
#include "editor/text_form.h"
#include "platform/dos/dos_faults.h"
#include "platform/dos/dos_files.h"
#include "platform/host/headless.h"
#include "runtime/program_end.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/key_script.h"
#include "tests/support/fault_counting.h"
#include "tests/support/stopped_process.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using editor::EventRecord;
using platform::FaultOp;

constexpr ScriptedKey kAltI = Ext(23), kAltX = Ext(45);
constexpr int kRecords = 200;  // more than the run time's first buffer holds
constexpr int kSharingViolation = 32;

std::vector<EventRecord> Lettered(const std::string& prefix, int n) {
  std::vector<EventRecord> records;
  for (int i = 0; i < n; ++i) records.push_back(Record({prefix + " " + std::to_string(i)}));
  return records;
}

// A program of the table: what it runs, and what the event file holds when
// it succeeded on the file as it was before.
enum class Program {
  // clang-format off
  Delete, Import, ImportText, ImportTextBeside, Append, Cut, Rewrite,
  // Programs without locks that change what the deletion read, or only
  // what the host keeps of the file.
  RewriteDeleted, AppendHalf, AppendOneAndAHalf, Chmod, Chown, Touch, Link
};
// clang-format on

const char* Named(Program p) {
  switch (p) {
    case Program::Delete: return "deletion";
    case Program::Import: return "import";
    case Program::ImportText: return "--import-text";
    case Program::ImportTextBeside: return "--import-text of another file beside it";
    case Program::Append: return "appender";
    case Program::Cut: return "a program cutting the file";
    case Program::Rewrite: return "a program rewriting a record";
    case Program::RewriteDeleted: return "a program rewriting the deleted record";
    case Program::AppendHalf: return "half a record appended";
    case Program::AppendOneAndAHalf: return "a record and a half appended";
    case Program::Chmod: return "chmod";
    case Program::Chown: return "chown";
    case Program::Touch: return "a new access time";
    default: return "a second name (ln)";
  }
}

// A process of its own that stops just before the nth call of op, until
// it is let go on.
class Stopped : public testsupport::StoppedProcess {
 public:
  Stopped(const std::function<int()>& run, FaultOp op, int nth)
      : StoppedProcess([&](const Stop& stop) {
          platform::InjectBefore(op, nth, [&] { stop(0); });
          return run();
        }) {}
  // Whether it came to the call (false: it ended before).
  bool WaitUntilStopped() { return StoppedProcess::WaitUntilStopped().has_value(); }
};

class TwoPrograms : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    home = fs::current_path();
    fs::current_path(dir.host());
    base = Numbered(kRecords);
    more = Lettered("Importiert", kRecords);
    text = Lettered("Aus dem Text", 150);
    appended = Lettered("Angehängt", 5);
    testsupport::WriteHostFile(dir.hostFile("MORE.DAT"), Bytes(more));
    testsupport::WriteHostFile(dir.hostFile("NEW.TOML"), editor::EventsToText(text));
  }
  void TearDown() override {
    platform::ClearFaults();
    fs::current_path(home);
    EditorTest::TearDown();
  }

  void Fresh() {
    platform::InitDosFiles();
    platform::host::ClearScript();
    UseEventFile(Bytes(base) + tail);
    fs::remove(dir.hostFile("PIVARA.TMP"));
    fs::remove(dir.hostFile("OTHER.DAT"));
    fs::remove(dir.hostFile("ZWEITER.DAT"));
  }

  // PIVARA's main with these arguments, as if started from the test's
  // directory; -1 when it still waited for a key at the end of the script.
  int Main(std::vector<std::string> args) {
    args.insert(args.begin(), dir.hostFile("PIVARA"));
    std::vector<char*> argv;
    for (std::string& w : args) argv.push_back(w.data());
    argv.push_back(nullptr);
    rt::ResetProgramEnd();
    try {
      return editor::PivaraMain(int(args.size()), argv.data(), [] {});
    } catch (const platform::host::ScriptExhausted&) { return -1; }
  }

  // Runs the program in this process; its exit code. err gets what it wrote
  // to standard error.
  int Run(Program p, std::string* err = nullptr) {
    platform::host::ClearScript();
    int code = -1;
    if (err) testing::internal::CaptureStderr();
    switch (p) {
      case Program::Delete:
        Script({KeyDel, "j", kAltX});
        code = Main({"EVENTS.DAT"});
        break;
      case Program::Import:
        Script({kAltI, "MORE.DAT", KeyEnter, "a", " ", kAltX});
        code = Main({"EVENTS.DAT"});
        break;
      case Program::ImportText: code = Main({"--import-text", "NEW.TOML", "EVENTS.DAT", "--force"}); break;
      case Program::ImportTextBeside: code = Main({"--import-text", "NEW.TOML", "OTHER.DAT"}); break;
      case Program::Append: {
        int fd = open(dir.hostFile("EVENTS.DAT").c_str(), O_WRONLY | O_APPEND);
        std::string bytes = Bytes(appended);
        code = fd >= 0 && write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) ? 0 : 1;
        if (fd >= 0) close(fd);
        break;
      }
      case Program::Cut:
        code = truncate(dir.hostFile("EVENTS.DAT").c_str(), off_t(base.size() / 2 * sizeof(EventRecord))) == 0 ? 0 : 1;
        break;
      case Program::Rewrite:
      case Program::RewriteDeleted: {
        int fd = open(dir.hostFile("EVENTS.DAT").c_str(), O_WRONLY);
        std::string bytes = Bytes(Record({"Von anderer Hand"}));
        off_t at = p == Program::Rewrite ? 5 * off_t(sizeof(EventRecord)) : 0;
        code = fd >= 0 && pwrite(fd, bytes.data(), bytes.size(), at) == ssize_t(bytes.size()) ? 0 : 1;
        if (fd >= 0) close(fd);
        break;
      }
      case Program::AppendHalf:
      case Program::AppendOneAndAHalf: {
        int fd = open(dir.hostFile("EVENTS.DAT").c_str(), O_WRONLY | O_APPEND);
        std::string bytes = Bytes(appended).substr(0, (p == Program::AppendHalf ? 1 : 3) * sizeof(EventRecord) / 2);
        code = fd >= 0 && write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) ? 0 : 1;
        if (fd >= 0) close(fd);
        break;
      }
      case Program::Chmod: code = chmod(dir.hostFile("EVENTS.DAT").c_str(), 0640) == 0 ? 0 : 1; break;
      case Program::Chown: code = chown(dir.hostFile("EVENTS.DAT").c_str(), getuid(), getgid()) == 0 ? 0 : 1; break;
      case Program::Touch: {
        const timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
        code = utimensat(AT_FDCWD, dir.hostFile("EVENTS.DAT").c_str(), times, 0) == 0 ? 0 : 1;
        break;
      }
      case Program::Link:
        code = link(dir.hostFile("EVENTS.DAT").c_str(), dir.hostFile("ZWEITER.DAT").c_str()) == 0 ? 0 : 1;
        break;
    }
    if (err) *err = testing::internal::GetCapturedStderr();
    return code;
  }

  // What the file holds after p succeeded on these records.
  std::vector<EventRecord> ResultOf(Program p, std::vector<EventRecord> on) const {
    switch (p) {
      case Program::Delete: on.erase(on.begin()); return on;
      case Program::Import: on.insert(on.end(), more.begin(), more.end()); return on;
      case Program::ImportText: return text;
      case Program::Append: on.insert(on.end(), appended.begin(), appended.end()); return on;
      default: return on;
    }
  }

  fs::path home;
  std::vector<EventRecord> base, more, text, appended;
  std::string tail;  // behind the records of the event file: a piece of one
};

struct Moment {
  FaultOp op;
  int nth;
  const char* name;
};
constexpr Moment kWhileWriting{FaultOp::Write, 1, "while it writes"};
constexpr Moment kBeforeTheRename{FaultOp::Rename, 1, "just before its rename"};

TEST_F(TwoPrograms, WhileOneWorksTheOtherFailsUnchangedOrItsRecordsAreCarried) {
  struct First {
    Program program;
    Moment moment;
  };
  // clang-format off
  const First firsts[] = {{Program::Delete, kWhileWriting},     {Program::Delete, kBeforeTheRename},
                          {Program::Import, kWhileWriting},     {Program::ImportText, kWhileWriting},
                          {Program::ImportText, kBeforeTheRename}};
  // clang-format on
  const Program seconds[] = {Program::Delete, Program::Import, Program::ImportText, Program::ImportTextBeside,
                             Program::Append};
  for (const First& first : firsts) {
    for (Program second : seconds) {
      // Two programs that append without asking each other can always mix
      // their records; nothing but asking can help that.
      if (first.program == Program::Import && second == Program::Append) continue;
      SCOPED_TRACE(std::string(Named(first.program)) + " stopped " + first.moment.name + ", then " + Named(second));
      Fresh();
      Stopped one([&] { return Run(first.program); }, first.moment.op, first.moment.nth);
      ASSERT_TRUE(one.WaitUntilStopped());
      const std::string before = EventFileBytes();

      std::string err;
      int code = Run(second, &err);
      std::vector<EventRecord> now = base;
      switch (second) {
        case Program::Delete:
        case Program::Import:
          EXPECT_EQ(code, kSharingViolation) << "the report, with the sharing violation";
          EXPECT_TRUE(EventFileBytes() == before);
          break;
        case Program::ImportTextBeside:
          if (first.program == Program::Import) {  // no rebuild file in its way
            EXPECT_EQ(code, 0);
            EXPECT_TRUE(testsupport::ReadHostFile(dir.hostFile("OTHER.DAT")) == Bytes(text));
            EXPECT_TRUE(EventFileBytes() == before);
            break;
          }
          [[fallthrough]];
        case Program::ImportText:
          EXPECT_EQ(code, 1);
          EXPECT_NE(err.find("in use or changed by another program (DOS error 32)"), std::string::npos) << err;
          EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
          EXPECT_TRUE(EventFileBytes() == before);
          EXPECT_FALSE(fs::exists(dir.hostFile("OTHER.DAT")));
          break;
        default:
          EXPECT_EQ(code, 0);
          now = ResultOf(second, base);
          break;
      }

      EXPECT_EQ(one.Finish(), 0) << "the first goes on to its end";
      EXPECT_TRUE(EventFileBytes() == Bytes(ResultOf(first.program, now)))
          << EventFileBytes().size() / sizeof(EventRecord) << " records";
      EXPECT_FALSE(fs::exists(dir.hostFile("PIVARA.TMP")));
    }
  }
}

TEST_F(TwoPrograms, AFileCutOrRewrittenDuringADeletionIsNotReplacedByItsOldRecords) {
  // A small file is read whole at once: what was read of it must not stand
  // for what it holds now.
  for (int records : {kRecords, 20}) {
    for (Moment moment : {kWhileWriting, kBeforeTheRename}) {
      for (Program other :
           {Program::Cut, Program::Rewrite, Program::RewriteDeleted, Program::AppendHalf, Program::AppendOneAndAHalf}) {
        SCOPED_TRACE(std::to_string(records) + " records, " + Named(other) + " " + moment.name);
        base = Numbered(records);
        Fresh();
        Stopped deletion([&] { return Run(Program::Delete); }, moment.op, moment.nth);
        ASSERT_TRUE(deletion.WaitUntilStopped());
        ASSERT_EQ(Run(other), 0);
        const std::string left = EventFileBytes();
        int code = deletion.Finish();
        EXPECT_TRUE(EventFileBytes() == left) << "the file as the other program left it";
        // Also where the copy runs into the new end of a file cut under it.
        EXPECT_EQ(code, kSharingViolation) << "the deletion ends with its report";
        EXPECT_FALSE(fs::exists(dir.hostFile("PIVARA.TMP"))) << "no rebuild file left";
      }
    }
  }
}

// What changes only what the host keeps of the file (its mode, owner,
// times, names) is no rewrite, and whole records appended are carried
// over, also behind a piece of a record at the end of the file, which the
// deletion drops.
TEST_F(TwoPrograms, AHarmlessChangeOrAnAppendDuringADeletionIsNoRewrite) {
  for (const std::string& piece : {std::string(), std::string(100, 'x')}) {
    for (Moment moment : {kWhileWriting, kBeforeTheRename}) {
      for (Program other : {Program::Chmod, Program::Chown, Program::Touch, Program::Link, Program::Append}) {
        SCOPED_TRACE(std::string(Named(other)) + " " + moment.name +
                     (piece.empty() ? "" : ", the file ending in a piece of a record"));
        tail = piece;
        Fresh();
        Stopped deletion([&] { return Run(Program::Delete); }, moment.op, moment.nth);
        ASSERT_TRUE(deletion.WaitUntilStopped());
        ASSERT_EQ(Run(other), 0);
        EXPECT_EQ(deletion.Finish(), 0);
        EXPECT_TRUE(EventFileBytes() == Bytes(ResultOf(Program::Delete, ResultOf(other, base))))
            << EventFileBytes().size() << " bytes";
        EXPECT_FALSE(fs::exists(dir.hostFile("PIVARA.TMP")));
      }
    }
  }
}

// A program that goes on appending while the deletion looks at the file a
// last time: the records read are looked at once, by their checksum, and
// only what was appended since is read each round.
TEST_F(TwoPrograms, UnderASteadyAppenderTheLastLookReadsTheFileOnce) {
  const std::string onePiece = Bytes(Record({"Angehängt"}));
  auto readsInTheLook = [&](int appends) {
    Fresh();
    int left = appends;
    std::function<void()> appendAndAgain = [&] {
      if (left == appends) testsupport::CountCalls(FaultOp::Read);
      if (left-- <= 0) return;
      int fd = open(dir.hostFile("EVENTS.DAT").c_str(), O_WRONLY | O_APPEND);
      EXPECT_EQ(write(fd, onePiece.data(), onePiece.size()), ssize_t(onePiece.size()));
      close(fd);
      platform::InjectBefore(FaultOp::Rename, 1, appendAndAgain);
    };
    platform::InjectBefore(FaultOp::Rename, 1, appendAndAgain);
    EXPECT_EQ(Run(Program::Delete), 0);
    std::string expected = Bytes(ResultOf(Program::Delete, base));
    for (int i = 0; i < appends; ++i) expected += onePiece;
    EXPECT_TRUE(EventFileBytes() == expected) << appends << " records appended";
    return testsupport::CallsCounted(FaultOp::Read);
  };
  const int alone = readsInTheLook(0);  // the record view's read after it
  const int appends = 6;
  EXPECT_LE(readsInTheLook(appends) - alone, 1 + appends) << "one look at the records read, one read per append";
}

// The deletion that gives way names the file in its plain line, as every
// other file error does.
TEST_F(TwoPrograms, ADeletionThatGivesWayNamesTheEventFile) {
  Fresh();
  platform::InjectBefore(FaultOp::Rename, 1, [&] {
    std::string bytes = Bytes(Record({"Von anderer Hand"}));
    int fd = open(dir.hostFile("EVENTS.DAT").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(pwrite(fd, bytes.data(), bytes.size(), 5 * sizeof(EventRecord)), ssize_t(bytes.size()));
    close(fd);
  });
  std::string err;
  EXPECT_EQ(Run(Program::Delete, &err), kSharingViolation);
  EXPECT_NE(err.find("PIVARA: EVENTS.DAT: in use or changed by another program (DOS error 32)"), std::string::npos)
      << err;
}

TEST_F(TwoPrograms, WhatAKilledProgramLeftIsNoHindrance) {
  const Program seconds[] = {Program::Delete, Program::Import, Program::ImportText};
  for (Program first : {Program::Delete, Program::ImportText}) {
    for (Program second : seconds) {
      SCOPED_TRACE(std::string(Named(first)) + " killed, then " + Named(second));
      Fresh();
      {
        Stopped one([&] { return Run(first); }, FaultOp::Write, 1);
        ASSERT_TRUE(one.WaitUntilStopped());
        one.Kill();
      }
      ASSERT_TRUE(fs::exists(dir.hostFile("PIVARA.TMP"))) << "its rebuild file stays behind";
      EXPECT_TRUE(EventFileBytes() == Bytes(base));
      EXPECT_EQ(Run(second), 0);
      EXPECT_TRUE(EventFileBytes() == Bytes(ResultOf(second, base)));
      // The import rebuilds nothing: the next rebuild removes it.
      EXPECT_EQ(fs::exists(dir.hostFile("PIVARA.TMP")), second == Program::Import);
    }
  }
}

}  // namespace
}  // namespace editortest
