/*
 * Checks counting, creating, reading, writing and marking event records against the raw bytes of
 * the file. A test puts a file in place with UseEventFile, runs its operations and compares what
 * EventFileBytes then returns. Record contents pass through the shared RecordBuffer and the file
 * is found through EventFileName, so both carry over from one operation to the next and the order
 * of calls matters. RunTimeError turns an operation that ends the program into a number a test can
 * compare.
 */
#include "editor/event_file.h"

#include <gtest/gtest.h>

#include "runtime/program_end.h"
#include "tests/editor/editor_fixture.h"

namespace editortest {
namespace {

using editor::EventRecord;
using editor::RecordBuffer;

class EventFile : public EditorTest {};

// The run-time error an operation ends the program with, 0 for none.
template <class F>
int RunTimeError(F operation) {
  // Nothing but rt::ProgramEnd is caught; another exception passes through and fails the test.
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
    // The division rounds down: 3 * 1085 + 1084 is 4339 bytes, one short of four records, and
    // counts as 3.
    int32_t records;
  } cases[] = {{0, 0}, {1084, 0}, {1085, 1}, {1086, 1}, {3 * 1085 + 1084, 3}, {7 * 1085, 7}};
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
  for (int line = 0; line < 8; ++line) EXPECT_EQ(bytes[71 * line], 0) << "length of text line " << line + 1;
  for (int at = 568; at < 780; ++at) EXPECT_EQ(bytes[at], 0) << "byte " << at;
  // Five spare texts of 61 bytes from 780 on end at 1085, the end of the record.
  for (int text = 0; text < 5; ++text) EXPECT_EQ(bytes[780 + 61 * text], 0) << "length of spare text " << text + 1;
  EXPECT_EQ(editor::EventCount(), 1);
}

TEST_F(EventFile, RecordsAreReadAndWrittenAtTheirPlace) {
  UseEventFile(Bytes(Numbered(3)));
  // Records are numbered from 0, so 1 is the second.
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
    // 1 alone turns to 0. 2 and 255 become 1, which neither flipping the lowest bit nor a test for
    // nonzero would give.
    uint8_t before, after;
  } cases[] = {{0, 1}, {1, 0}, {2, 1}, {255, 1}};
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
    expected[1085 + 779] = char(c.after);
    EXPECT_EQ(EventFileBytes(), expected);
    EXPECT_EQ(RecordBuffer.Marked, c.after);
  }
}

TEST_F(EventFile, FailuresEndTheProgramWithTheirErrorNumber) {
  UseEventFile(Bytes(Numbered(2)));
  // With two records, 2 is the first number past the end.
  EXPECT_EQ(RunTimeError([] { editor::ReadEventRecord(2); }), 100);
  EXPECT_EQ(RunTimeError([] { editor::ToggleMark(5); }), 100);
  // The failed toggle must not have written anything, neither over a record nor behind the last
  // one.
  EXPECT_EQ(EventFileBytes(), Bytes(Numbered(2)));

  editor::EventFileName = dir.dosFile("FEHLT.DAT");
  EXPECT_EQ(RunTimeError([] { editor::EventCount(); }), 2);
  // A missing directory gives 3, where a missing file in an existing directory gave 2.
  editor::EventFileName = dir.dosFile("FEHLT\\EVENTS.DAT");
  EXPECT_EQ(RunTimeError([] { editor::CreateEventFile(); }), 3);
  editor::EventFileName = dir.dos();  // a directory
  EXPECT_EQ(RunTimeError([] { editor::CreateEventFile(); }), 5);
}

}  // namespace
}  // namespace editortest
