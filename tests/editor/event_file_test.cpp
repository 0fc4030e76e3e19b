/*
 * Checks the operations on the event file against its raw bytes. A test writes a file image with
 * UseEventFile, calls an operation with a record number counted from 0, and compares the host file
 * afterwards; RecordBuffer is the global through which records pass in and out. Failures arrive as
 * rt::ProgramEnd, which RunTimeError turns into a number to compare. The sharing tests use hooks
 * on file operations to replace the file, or have a Holder let go of it, at an exact moment within
 * an operation.
 */
#include "editor/event_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "editor/activation.h"
#include "editor/event_text_editor.h"
#include "platform/dos/dos_faults.h"
#include "platform/dos/dos_files.h"
#include "runtime/program_end.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/key_script.h"
#include "tests/support/stopped_process.h"

namespace editortest {
namespace {

using editor::EventRecord;
using editor::RecordBuffer;

namespace fs = std::filesystem;
using platform::FaultOp;

constexpr int kSharingViolation = 32;
constexpr ScriptedKey kAltM = Ext(50), kAltX = Ext(45);

class EventFile : public EditorTest {
 protected:
  // What a program without locks does: copies the event file and renames
  // the copy over it. The file the editor opened stays under OLD.DAT.
  void ReplaceByRename() {
    // The link gives the opened file a second name, because the rename below takes EVENTS.DAT away
    // from it. It cannot be made while an OLD.DAT exists.
    fs::create_hard_link(dir.hostFile("EVENTS.DAT"), dir.hostFile("OLD.DAT"));
    fs::copy_file(dir.hostFile("EVENTS.DAT"), dir.hostFile("n"));
    fs::rename(dir.hostFile("n"), dir.hostFile("EVENTS.DAT"));
  }
};

// Another program's open of the event file in compatibility mode, for
// reading and writing, held until it is let go.
class Holder : public testsupport::StoppedProcess {
 public:
  // Runs in another process. The call to stop hands the DOS error of the open to WaitUntilStopped,
  // 0 for success, and keeps the file open until Finish lets the process go on.
  explicit Holder(const std::string& name)
      : StoppedProcess([&](const Stop& stop) {
          stop(platform::Int21_3D_Open(name, platform::OpenReadWrite).error);
          return 0;
        }) {}
};

// The run-time error an operation ends the program with, 0 for none.
template <class F>
int RunTimeError(F operation) {
  // Catches rt::ProgramEnd alone, so another exception, such as an exhausted key script, fails the
  // test instead of passing for an error number.
  try {
    operation();
  } catch (const rt::ProgramEnd& end) {
    EXPECT_NE(end.address, 0u) << "a run-time error carries an address";
    return end.code;
  }
  return 0;
}

TEST_F(EventFile, CountsOnlyWholeRecords) {
  struct Case {
    std::size_t bytes;
    int32_t records;
  } cases[] = {{0, 0}, {1084, 0}, {1085, 1}, {1086, 1}, {3 * 1085 + 1084, 3}, {7 * 1085, 7}};
  // The count is the size divided by 1085, rounded down: 3 * 1085 + 1084 = 4339 bytes still make 3
  // records. The content plays no part, so one filler byte serves.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    UseEventFile(std::string(c.bytes, '\x5A'));
    EXPECT_EQ(editor::EventCount(), c.records);
  }
}

TEST_F(EventFile, CreatedFileHoldsOneBlankInactiveRecord) {
  // The buffer holds what the last operation left: lengths and fields set.
  RecordBuffer = ArticleEvent(3, 99999, 2);
  RecordBuffer.Marked = 1;
  RecordBuffer.SpareText[2] = "alt";
  RecordBuffer.Reserved[198] = 7;
  UseEventFile(std::string(5000, 'x'));  // an existing file is truncated

  editor::CreateEventFile();

  std::string bytes = EventFileBytes();
  ASSERT_EQ(bytes.size(), 1085u);
  // A text line takes 71 bytes, a length byte and 70 characters, so the lengths stand at 0, 71 and
  // so on up to 497. For texts the length alone is checked; bytes 568 to 779, the mark included,
  // must be zero.
  for (int line = 0; line < 8; ++line) EXPECT_EQ(bytes[71 * line], 0) << "length of text line " << line + 1;
  for (int at = 568; at < 780; ++at) EXPECT_EQ(bytes[at], 0) << "byte " << at;
  for (int text = 0; text < 5; ++text) EXPECT_EQ(bytes[780 + 61 * text], 0) << "length of spare text " << text + 1;
  EXPECT_EQ(editor::EventCount(), 1);
}

TEST_F(EventFile, RecordsAreReadAndWrittenAtTheirPlace) {
  UseEventFile(Bytes(Numbered(3)));
  editor::ReadEventRecord(1);
  EXPECT_EQ(RecordBuffer.EventText[0].str(), "Ereignis 2");

  RecordBuffer = CashEvent(99999, 1);
  editor::WriteEventRecord(2);
  editor::WriteEventRecord(3);  // the count: appends
  std::string bytes = EventFileBytes();
  ASSERT_EQ(bytes.size(), 4u * 1085);
  EXPECT_EQ(bytes.substr(0, 2 * 1085), Bytes(Numbered(2)));
  EXPECT_EQ(bytes.substr(2 * 1085, 1085), Bytes(RecordBuffer));
  EXPECT_EQ(bytes.substr(3 * 1085, 1085), Bytes(RecordBuffer));
  // The whole stock, as the game reads it.
  EXPECT_EQ(bytes.substr(2 * 1085 + 569, 6), std::string("\x91\x00\x00\x80\x4F\x43", 6));
}

TEST_F(EventFile, ToggleMarkChangesOnlyTheMarkOfItsRecord) {
  struct Case {
    uint8_t before, after;
  } cases[] = {{0, 1}, {1, 0}, {2, 1}, {255, 1}};
  // Just the value 1 is cleared; 2 and 255 turn into 1, as 0 does. An exclusive-or with 1 would
  // make 3 of 2 and fail here.
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.before));
    std::vector<EventRecord> records = Numbered(3);
    for (auto& r : records) {
      r.Marked = c.before;
      r.Reserved[0] = 0xEE;
      r.SpareText[4] = "fremd";
      r.EventText[7].len = 200;  // damaged: the bytes must survive as they are
    }
    std::string file = Bytes(records) + "rest";  // a trailing partial record
    UseEventFile(file);

    editor::ToggleMark(1);

    std::string expected = file;
    // Record 1 starts at byte 1085 and its mark lies 779 bytes further on, at 1864. Every other
    // byte, the partial record at the end included, has to compare equal.
    expected[1085 + 779] = char(c.after);
    EXPECT_EQ(EventFileBytes(), expected);
    EXPECT_EQ(RecordBuffer.Marked, c.after);
  }
}

TEST_F(EventFile, AStoreIntoAFileAnotherProgramRenamedAwayIsErrorThirtyTwoAndWritesNothing) {
  EventRecord noEffect = Record({"Ohne Wirkung"});
  struct Case {
    const char* name;
    std::function<void()> store;
  } cases[] = {
      {"the text editor",
       [] {
         Script({"neu", KeyEsc});
         editor::EditEventText(1);
       }},
      {"the mark", [] { editor::ToggleMark(1); }},
      {"the activation check", [] { editor::CheckActivation(1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // From the second round on, OLD.DAT is left from the round before and would make the hard link
    // fail. Removing a missing file is no error, so the first round passes as well.
    fs::remove(dir.hostFile("OLD.DAT"));
    std::vector<EventRecord> records = Numbered(3);
    records[1] = noEffect;
    UseEventFile(Bytes(records));
    // The file is replaced once the store has opened it.
    platform::InjectBefore(FaultOp::Read, 1, [&] { ReplaceByRename(); });
    EXPECT_EQ(RunTimeError(c.store), kSharingViolation);
    EXPECT_EQ(EventFileBytes(), Bytes(records)) << "the new file untouched";
    EXPECT_EQ(EventFileBytes("OLD.DAT"), Bytes(records)) << "nor the old one written";
    platform::InitDosFiles();
  }
}

TEST_F(EventFile, AFileAnotherProgramHoldsIsWaitedForAboutTwoSeconds) {
  UseEventFile(Bytes(Numbered(3)));
  editor::TakeTurnsWithOtherPrograms();
  int tries = 0;
  // One hook answers to one retry. Setting 200 of them lets the count run past the expected 100,
  // so too many tries would show up as well as too few.
  for (int nth = 1; nth <= 200; ++nth) platform::InjectBefore(FaultOp::SharingRetry, nth, [&] { ++tries; });
  {
    Holder holder(editor::EventFileName);
    ASSERT_EQ(holder.WaitUntilStopped(), 0);
    EXPECT_EQ(RunTimeError([] { editor::ToggleMark(1); }), kSharingViolation);
    EXPECT_EQ(tries, 100) << "a hundred tries, 20 ms apart";
    EXPECT_EQ(EventFileBytes(), Bytes(Numbered(3)));
  }
  // Let go of while the editor tries again: the mark is set.
  platform::ClearFaults();
  Holder holder(editor::EventFileName);
  ASSERT_EQ(holder.WaitUntilStopped(), 0);
  // The file stays held through the open and the first two retries, so the success below comes
  // from trying again.
  platform::InjectBefore(FaultOp::SharingRetry, 3, [&] { holder.Finish(); });
  EXPECT_EQ(RunTimeError([] { editor::ToggleMark(1); }), 0);
  EXPECT_EQ(EventFileBytes()[1085 + 779], 1);
}

TEST_F(EventFile, TheEditorWaitsForAReaderFromItsStartOn) {
  UseEventFile(Bytes(Numbered(3)));
  Holder holder(editor::EventFileName);
  // The file has to be held before PIVARA starts; otherwise its first open would succeed at once
  // and the hook on the 50th retry would never run.
  ASSERT_EQ(holder.WaitUntilStopped(), 0);
  // Far beyond DOS's own three tries.
  platform::InjectBefore(FaultOp::SharingRetry, 50, [&] { holder.Finish(); });
  Script({kAltM, kAltX, KeyEnter});
  EXPECT_EQ(RunPivara({editor::EventFileName}), 0);
  EXPECT_EQ(EventFileBytes()[779], 1) << "the first record marked";
}

TEST_F(EventFile, FailuresEndTheProgramWithTheirErrorNumber) {
  UseEventFile(Bytes(Numbered(2)));
  EXPECT_EQ(RunTimeError([] { editor::ReadEventRecord(2); }), 100);
  // Both record numbers lie behind the end of a file of two, where reading fails with 100, the
  // disk read error. The read comes before the write, so the file does not grow.
  EXPECT_EQ(RunTimeError([] { editor::ToggleMark(5); }), 100);
  EXPECT_EQ(EventFileBytes(), Bytes(Numbered(2)));

  editor::EventFileName = dir.dosFile("FEHLT.DAT");
  // The numbers are those of DOS, passed on as run-time errors: 2 for a file not found, 3 for a
  // path not found, 5 for access denied.
  EXPECT_EQ(RunTimeError([] { editor::EventCount(); }), 2);
  editor::EventFileName = dir.dosFile("FEHLT\\EVENTS.DAT");
  EXPECT_EQ(RunTimeError([] { editor::CreateEventFile(); }), 3);
  editor::EventFileName = dir.dos();  // a directory
  EXPECT_EQ(RunTimeError([] { editor::CreateEventFile(); }), 5);
}

}  // namespace
}  // namespace editortest
