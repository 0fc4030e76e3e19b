/*
 * Tests inserting and deleting records with scripted keys, on the event file's bytes, the screen
 * and the current record. An insertion appends a blank record and edits its text; a deletion
 * copies the other records to a rebuild file, which then takes the event file's name by a rename.
 * The tests with faults rest on that order: until the rename the old file is untouched, so any
 * failure must leave the old or the new file whole. Most tests begin with Start and call the
 * editor directly; those about failures run the whole program.
 */
#include "editor/insert_delete.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/event_file.h"
#include "editor/main_loop.h"
#include "editor/main_screen.h"
#include "editor/record_view.h"
#include "platform/bios/keyboard.h"
#include "platform/dos/dos_faults.h"
#include "platform/dos/dos_files.h"
#include "platform/host/headless.h"
#include "runtime/program_end.h"
#include "screen/screen.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/key_script.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using editor::EventRecord;
using platform::FaultOp;
using platform::host::AttrAt;
using platform::host::CharAt;

constexpr size_t kSize = sizeof(EventRecord);

// The bytes of records with what lies behind each string's length zeroed:
// the part of a record that carries meaning.
std::string Meaningful(std::string bytes) {
  auto clear = [&](size_t at, size_t width) {
    size_t len = std::min<size_t>(uint8_t(bytes[at]), width);
    std::fill(bytes.begin() + long(at + 1 + len), bytes.begin() + long(at + 1 + width), '\0');
  };
  for (size_t r = 0; r + kSize <= bytes.size(); r += kSize) {
    for (size_t i = 0; i < 8; ++i) clear(r + 71 * i, 70);
    for (size_t i = 0; i < 5; ++i) clear(r + 780 + 61 * i, 60);
  }
  return bytes;
}

// The numbers from..to-1.
std::vector<int> Range(int from, int to) {
  std::vector<int> out;
  for (int i = from; i < to; ++i) out.push_back(i);
  return out;
}

// Whether some row of the screen holds the text.
bool ScreenShows(const std::string& utf8) {
  for (int y = 1; y <= 25; ++y)
    if (platform::host::RowText(y).find(utf8) != std::string::npos) return true;
  return false;
}

// The records of `all` at the given positions.
std::vector<EventRecord> Pick(const std::vector<EventRecord>& all, std::vector<int> positions) {
  std::vector<EventRecord> out;
  for (int p : positions) out.push_back(all[size_t(p)]);
  return out;
}

// A record as another program may have written it: every field in use.
EventRecord Foreign(const std::string& text, uint8_t marked) {
  EventRecord r = Record({text, "zweite Zeile"});
  r.Article = 3;
  r.Amount = rt::Real48::FromDouble(7);
  r.Direction = 2;
  r.SpareByte = 0x55;
  for (int i = 0; i < 199; ++i) r.Reserved[i] = uint8_t(i * 3 + 1);
  r.Marked = marked;
  r.SpareText[0] = "frei";
  r.SpareText[4] = std::string(60, 'z');
  return r;
}

class Records : public EditorTest {
 protected:
  // The main screen on record `current` of these records.
  void Start(const std::vector<EventRecord>& r, int32_t current, const std::string& tail = {}) {
    records = r;
    UseEventFile(Bytes(records) + tail);
    editor::DrawMainScreen();
    editor::CurrentRecord = current;
    editor::ShowRecord(current);
  }
  std::string Position() const { return Text(18, 15, 30); }
  // Del and j through the whole program, then a key for the report.
  std::optional<int> DeleteInProgram() {
    Script({KeyDel, "j", KeyEnter});
    return RunPivara({editor::EventFileName});
  }

  // What Start wrote, the source of the expected contents; a test that calls UseEventFile itself
  // must fill this before comparing with it.
  std::vector<EventRecord> records;
};

// Enter means yes here, unlike in the question before a deletion. Keys that are no answer are read
// and passed over, so the script must end with one that is.
TEST_F(Records, InsertAsksAndAppendsAnActiveBlankRecordForItsText) {
  struct Case {
    const char* note;
    std::vector<Keys> answer;
    bool appended;
  } cases[] = {
      {"Enter is yes", {KeyEnter}, true},
      {"J", {"J"}, true},
      {"j", {"j"}, true},
      {"n", {"n"}, false},
      {"N", {"N"}, false},
      {"other keys wait", {"x", KeyEsc, KeyUp, KeyBackspace, "n"}, false},
      {"an extended key's codes are no answer", {KeyDown, "j"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    Start(Numbered(3), 1);
    std::string before = EventFileBytes();
    Script(c.answer);
    // Script adds to the keys already queued: the text follows the answer, and Esc leaves the text
    // field.
    if (c.appended) Script({"Neu", KeyEsc});
    EXPECT_EQ(editor::InsertRecord(), c.appended);
    EXPECT_EQ(platform::host::ScriptRemaining(), 0u);
    if (!c.appended) {
      EXPECT_EQ(EventFileBytes(), before);
      // The window is left for the record view to paint over.
      EXPECT_EQ(Text(23, 9, 33), "Neuen Datensatz einfügen (J/n) ? ");
      EXPECT_EQ(Text(23, 7, 9), " Abfrage ");
      continue;
    }
    std::vector<EventRecord> want = records;
    want.push_back(Record({"Neu"}, 1));
    EXPECT_EQ(Meaningful(EventFileBytes()), Bytes(want));
    // The 27 blanks fill the 30 columns that Position reads, so no state or file name stands
    // behind the number yet.
    EXPECT_EQ(Position(), "4/4" + std::string(27, ' ')) << "the new number and count";
    EXPECT_EQ(AttrAt(18, 15), 0x7F);
  }
}

// The new record begins at 2 * kSize, where the piece begins, and covers its 300 bytes. Leaving
// the text at once still keeps the blank record.
TEST_F(Records, InsertWritesOverAPieceOfARecordAtTheEnd) {
  Start(Numbered(2), 0, std::string(300, 'x'));
  Script({"j", KeyEsc});
  ASSERT_TRUE(editor::InsertRecord());
  std::vector<EventRecord> want = records;
  want.push_back(Record({}, 1));
  EXPECT_EQ(Meaningful(EventFileBytes()), Bytes(want));
}

TEST_F(Records, InsertThenTextThenEffectFromTheMainLoop) {
  Start(Numbered(3), 0);
  // Text, then the form: Artikel, Cola, up, 12.
  Script({KeyEnter, "Cola f\x81r alle", KeyEsc, KeyEnter, KeyDown, KeyDown, KeyDown, KeyEnter, "h", "12", KeyEnter});
  editor::DispatchExtendedKey(82);
  EXPECT_EQ(platform::host::ScriptRemaining(), 0u);
  EXPECT_EQ(editor::CurrentRecord, 3);
  // Position reads 30 columns: 13 up to the second bracket, then the first 17 characters of the
  // file name.
  EXPECT_EQ(Position(), "4/4 (AKTIV) (" + rt::Cp437ToUtf8(screen::UpperCaseAscii(editor::EventFileName)).substr(0, 17));
  EXPECT_EQ(Text(6, 6, 14), "Cola für alle░");
  EXPECT_EQ(Text(16, 18, 4), "Cola");
  EventRecord want = ArticleEvent(4, 12, editor::DirectionUp);
  want.EventText[0] = "Cola f\x81r alle";
  EXPECT_EQ(Meaningful(EventFileBytes().substr(3 * kSize)), Bytes(want));
  EXPECT_EQ(EventFileBytes().substr(0, 3 * kSize), Bytes(records));
}

// InsertRecord by itself leaves its window standing after a no; through the dispatcher the screen
// must come back whole.
TEST_F(Records, InsertRefusedLeavesTheScreenAsItWas) {
  Start(Numbered(3), 1);
  std::string screen = ScreenBytes(), file = EventFileBytes();
  Script({"n"});
  editor::DispatchExtendedKey(82);
  EXPECT_EQ(editor::CurrentRecord, 1);
  EXPECT_EQ(ScreenBytes(), screen);
  EXPECT_EQ(EventFileBytes(), file);
}

// The current number stays, so the record behind the deleted one moves into view: deleting 2 of 0
// to 4 leaves 0, 1, 3, 4 and shows old record 3 as 3/4. Deleting the last steps back by one. Enter
// is no here and changes nothing.
TEST_F(Records, DeleteRebuildsTheFileWithoutTheRecord) {
  struct Case {
    int count;
    int32_t current;
    std::vector<Keys> answer;
    std::vector<int> kept;  // old numbers of the records left, in order
    int32_t after;
  } cases[] = {
      // clang-format off
      {5, 2, {"j"}, {0, 1, 3, 4}, 2},
      {5, 4, {"J"}, {0, 1, 2, 3}, 3},
      {5, 0, {"j"}, {1, 2, 3, 4}, 0},
      {2, 1, {"x", KeyEsc, KeyUp, "j"}, {0}, 0},
      {5, 2, {KeyEnter}, {0, 1, 2, 3, 4}, 2},
      {5, 2, {"n"}, {0, 1, 2, 3, 4}, 2},
      {5, 2, {"N"}, {0, 1, 2, 3, 4}, 2},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "record " << c.current << " of " << c.count << ", kept " << c.kept.size());
    Start(Numbered(c.count), c.current);
    Script(c.answer);
    editor::DispatchExtendedKey(83);
    EXPECT_EQ(platform::host::ScriptRemaining(), 0u);
    EXPECT_EQ(EventFileBytes(), Bytes(Pick(records, c.kept)));
    EXPECT_EQ(editor::CurrentRecord, c.after);
    std::string position = std::to_string(c.after + 1) + "/" + std::to_string(c.kept.size()) + " (AKTIV)";
    EXPECT_EQ(Position().substr(0, position.size()), position);
    std::string text = "Ereignis " + std::to_string(c.kept[size_t(c.after)] + 1);
    // The one column more holds the field's filler, which proves that no longer text is left
    // behind this one.
    EXPECT_EQ(Text(6, 6, int(text.size()) + 1), text + "░");
    EXPECT_FALSE(fs::exists(dir.hostFile("PIVARA.TMP")));
  }
}

// Even after a yes DeleteRecord puts back the old screen, still with the deleted record on it;
// showing the new one is left to its caller.
TEST_F(Records, DeleteRestoresTheScreenAfterTheQuestionAndTheBar) {
  for (const char* answer : {"n", "j"}) {
    SCOPED_TRACE(answer);
    Start(Numbered(4), 1);
    std::string before = ScreenBytes();
    Script({answer});
    editor::DeleteRecord(1);
    EXPECT_EQ(ScreenBytes(), before);
  }
}

// The file does not become empty: one record stays with its meaningful bytes all zero. The frame
// line stands where {MARKIERT} would, so the mark is gone too.
TEST_F(Records, DeletingTheOnlyRecordLeavesOneBlankInactiveRecord) {
  Start({Foreign("Einziges", 1)}, 0);
  Script({"j"});
  editor::DispatchExtendedKey(83);
  EXPECT_EQ(Meaningful(EventFileBytes()), std::string(kSize, '\0'));
  EXPECT_EQ(editor::CurrentRecord, 0);
  EXPECT_EQ(Position().substr(0, 17), "1/1 (NICHT AKTIV)");
  EXPECT_EQ(Text(16, 4, 10), "══════════");
}

// Compared without Meaningful: a copied record must keep even the bytes behind its strings.
TEST_F(Records, MarksAndEveryOtherByteTravelWithTheirRecords) {
  std::vector<EventRecord> r = {Foreign("null", 0), Foreign("eins", 1), Foreign("zwei", 0), Foreign("drei", 1),
                                Foreign("vier", 2)};
  Start(r, 1);
  Script({"j"});
  editor::DispatchExtendedKey(83);
  EXPECT_EQ(EventFileBytes(), Bytes(Pick(r, {0, 2, 3, 4})));
  // Record 2 is the old record 3, marked.
  editor::DispatchKey('+');
  EXPECT_EQ(editor::CurrentRecord, 2);
  EXPECT_EQ(Text(16, 4, 10), "{MARKIERT}");
}

// Record 0 is deleted so that the damaged one is copied. Its lengths 200, 255 and 99 must come out
// as 70, 70 and 60, the widths of their fields. Meaningful keeps length bytes, so an uncut one
// would still fail.
TEST_F(Records, DamagedLengthsAreCutToTheirFieldsInTheCopy) {
  EventRecord damaged = Record({"x"});
  damaged.EventText[0].len = 200;  // runs into the next lines
  for (auto& b : damaged.EventText[0].data) b = 'L';
  damaged.EventText[7].len = 255;  // runs into the effect bytes
  damaged.SpareText[4].len = 99;   // runs past the end of the record
  Start({Record({"vorher"}), damaged}, 0);
  Script({"j"});
  editor::DispatchExtendedKey(83);
  EventRecord want = damaged;
  want.EventText[0].len = 70;
  want.EventText[7].len = 70;
  want.SpareText[4].len = 60;
  EXPECT_EQ(Meaningful(EventFileBytes()), Meaningful(Bytes(want)));
}

TEST_F(Records, TheRebuildDropsAPieceOfARecordAtTheEnd) {
  Start(Numbered(3), 0, std::string(500, 'x'));
  Script({"j"});
  editor::DispatchExtendedKey(83);
  EXPECT_EQ(EventFileBytes(), Bytes(Pick(records, {1, 2})));
}

TEST_F(Records, AStaleRebuildFileIsOverwritten) {
  Start(Numbered(4), 3);
  // 17 bytes longer than the three records to be written, so a file that was not cut to nothing
  // first would keep a tail.
  testsupport::WriteHostFile(dir.hostFile("PIVARA.TMP"), std::string(3 * kSize + 17, '\xEE'));
  Script({"j"});
  editor::DispatchExtendedKey(83);
  EXPECT_EQ(EventFileBytes(), Bytes(Pick(records, {0, 1, 2})));
  EXPECT_FALSE(fs::exists(dir.hostFile("PIVARA.TMP")));
}

// The part up to the last backslash, slash or colon is kept and PIVARA.TMP put behind it. If the
// event file's own name is that, in capitals or not, the ending becomes $$$, or the rebuild would
// write over the file it reads. Only the whole last part counts: a directory PIVARA.TMP or a file
// PIVARA.TMP2 is no clash.
TEST_F(Records, TheRebuildFileIsNamedBesideTheEventFile) {
  struct Case {
    const char* event;
    const char* rebuild;
  } cases[] = {
      {"C:\\QUARX\\PIVARA.DAT", "C:\\QUARX\\PIVARA.TMP"},
      {"C:\\DATEN\\EVENTS.NEU", "C:\\DATEN\\PIVARA.TMP"},
      {"C:/daten/events.neu", "C:/daten/PIVARA.TMP"},
      {"EVENTS.DAT", "PIVARA.TMP"},
      {"C:EVENTS.DAT", "C:PIVARA.TMP"},
      {"..\\ALT\\E.DAT", "..\\ALT\\PIVARA.TMP"},
      {".\\PIVARA.TMP", ".\\PIVARA.$$$"},
      {"C:\\DATEN\\pivara.tmp", "C:\\DATEN\\PIVARA.$$$"},
      {"C:\\PIVARA.TMP\\EVENTS.DAT", "C:\\PIVARA.TMP\\PIVARA.TMP"},
      {"C:\\DATEN\\PIVARA.TMP2", "C:\\DATEN\\PIVARA.TMP"},
  };
  for (const Case& c : cases) EXPECT_EQ(editor::RebuildFileBeside(c.event), c.rebuild) << c.event;
}

TEST_F(Records, AnEventFileCalledLikeTheRebuildFileIsNotItsOwnRebuildFile) {
  UseEventFile(Bytes(Numbered(3)), "PIVARA.TMP");
  records = Numbered(3);
  editor::DrawMainScreen();
  editor::CurrentRecord = 1;
  Script({"j"});
  editor::DispatchExtendedKey(83);
  EXPECT_EQ(EventFileBytes("PIVARA.TMP"), Bytes(Pick(records, {0, 2})));
  EXPECT_FALSE(fs::exists(dir.hostFile("PIVARA.$$$")));
}

// Faults during a deletion, the whole program running: the event file keeps
// every byte, and the program ends with the report and the error's number.
TEST_F(Records, AFailedDeletionLeavesTheEventFileAsItWas) {
  struct Case {
    const char* note;
    void (*inject)();
    int exitCode;
  } cases[] = {
      {"the rebuild file cannot be created", [] { platform::InjectFault(FaultOp::Create, 1, 5); }, 5},
      {"no handle is free for it", [] { platform::InjectFault(FaultOp::Create, 1, 4); }, 4},
      {"the first write fails", [] { platform::InjectFault(FaultOp::Write, 1, 29); }, 29},
      {"a later write fails", [] { platform::InjectFault(FaultOp::Write, 3, 29); }, 29},
      {"the disk is full", [] { platform::InjectDiskFull(2, 5000); }, 101},
      {"reading the event file fails", [] { platform::InjectFault(FaultOp::Read, 3, 30); }, 30},
      {"putting the rebuild on the disk fails", [] { platform::InjectFault(FaultOp::Commit, 1, 29); }, 29},
      {"the rename fails", [] { platform::InjectFault(FaultOp::Rename, 1, 5); }, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    // 300 records take several reads and writes, so the faults at a third call fall into the
    // middle of the copying.
    UseEventFile(Bytes(Numbered(300)));
    fs::remove(dir.hostFile("PIVARA.TMP"));
    std::string before = EventFileBytes();
    c.inject();
    EXPECT_EQ(DeleteInProgram(), c.exitCode);
    platform::ClearFaults();
    EXPECT_TRUE(EventFileBytes() == before) << "the event file changed";
    EXPECT_FALSE(fs::exists(dir.hostFile("PIVARA.TMP"))) << "the rebuild file is removed on the way out";
    EXPECT_TRUE(ScreenShows("PIVARA Ver. 1.41")) << "the report";
    EXPECT_EQ(platform::host::ScriptRemaining(), 0u) << "the report waited for its key";
  }
}

// A fault at every call of every file service during a whole program run
// with a deletion, and a full disk at every write: the event file is the
// old one or the new one, whole; a run that ends by the error reports it.
TEST_F(Records, AFaultAtAnyStepOfADeletionLeavesTheOldOrTheNewFile) {
  const std::string before = Bytes(Numbered(300));
  const std::string after = Bytes(Pick(Numbered(300), Range(1, 300)));
  struct Kind {
    const char* note;
    void (*inject)(int nth);
    int first = 1;
  } kinds[] = {
      {"create", [](int n) { platform::InjectFault(FaultOp::Create, n, 5); }},
      // The first open is the start-up's look whether the event file is there.
      {"open", [](int n) { platform::InjectFault(FaultOp::Open, n, 4); }, 2},
      {"read", [](int n) { platform::InjectFault(FaultOp::Read, n, 30); }},
      {"write", [](int n) { platform::InjectFault(FaultOp::Write, n, 29); }},
      {"close", [](int n) { platform::InjectFault(FaultOp::Close, n, 6); }},
      {"rename", [](int n) { platform::InjectFault(FaultOp::Rename, n, 5); }},
      {"disk full", [](int n) { platform::InjectDiskFull(n, 0); }},
      {"disk full in a write", [](int n) { platform::InjectDiskFull(n, 3000); }},
  };
  constexpr ScriptedKey kAltX = Ext(45);  // ends the report's wait, or the program
  for (const Kind& k : kinds) {
    int failed = 0;
    bool lastDeleted = false;
    for (int n = k.first; n <= 16; ++n) {
      SCOPED_TRACE(testing::Message() << k.note << " at call " << n);
      platform::InitDosFiles();  // what the last run left open is closed, as at its end
      UseEventFile(before);
      fs::remove(dir.hostFile("PIVARA.TMP"));
      // A run that fails early leaves keys unread, which the next pass would take for its own.
      platform::host::ClearScript();
      Script({KeyDel, "j", kAltX});
      k.inject(n);
      std::optional<int> code = RunPivara({editor::EventFileName});
      platform::ClearFaults();
      ASSERT_TRUE(code.has_value()) << "the program did not end";
      std::string now = EventFileBytes();
      ASSERT_TRUE(now == before || now == after) << "the event file is damaged, " << now.size() << " bytes";
      lastDeleted = now == after && *code == 0;
      if (*code != 0) {
        ++failed;
        EXPECT_TRUE(ScreenShows("PIVARA Ver. 1.41")) << "the report";
      } else {
        EXPECT_TRUE(now == after) << "no error, and nothing deleted";
        EXPECT_FALSE(fs::exists(dir.hostFile("PIVARA.TMP")));
      }
    }
    EXPECT_GT(failed, 0) << k.note << ": no fault was met";
    EXPECT_TRUE(lastDeleted) << k.note << ": the calls go on past the sweep";
  }
}

TEST_F(Records, TheRebuildFileOfAFileElsewhereIsMadeBesideIt) {
  fs::create_directory(dir.hostFile("DATEN"));
  UseEventFile(Bytes(Numbered(300)), "DATEN/EVENTS.DAT");
  std::string beside;
  // Starts as true, and `beside` as empty, so the test fails if the hook before the rename is not
  // reached. At that moment the rebuild is complete and still has its own name.
  bool inTheProgramsDirectory = true;
  platform::InjectBefore(FaultOp::Rename, 1, [&] {
    beside = testsupport::ReadHostFile(dir.hostFile("DATEN/PIVARA.TMP"));
    inTheProgramsDirectory = fs::exists(dir.hostFile("PIVARA.TMP"));
  });
  Script({KeyDel, "j", Ext(45)});  // Alt-X ends the program afterwards
  EXPECT_EQ(RunPivara({editor::EventFileName}), 0);
  EXPECT_TRUE(beside == Bytes(Pick(Numbered(300), Range(1, 300))));
  EXPECT_FALSE(inTheProgramsDirectory);
}

// The error leaves DeleteRecord before it can restore the screen, so the bar stays as far as it
// had come. Each of the 50 cells is either full (219) or still empty (176), and both kinds must be
// there.
TEST_F(Records, TheBarAdvancesAsTheRecordsAreCopied) {
  Start(Numbered(200), 0);
  // The copies go to the disk a buffer full at a time after the first:
  // the second write fails some way into the file.
  platform::InjectFault(FaultOp::Write, 2, 29);
  Script({"j"});
  try {
    editor::DeleteRecord(0);
    ADD_FAILURE() << "the write did not fail";
  } catch (const rt::ProgramEnd& end) { EXPECT_EQ(end.code, 29); }
  EXPECT_EQ(Text(30, 9, 19), "INDEX WIRD ERNEUERT");
  int done = 0, rest = 0;
  for (int x = 15; x < 65; ++x) {
    done += CharAt(x, 10) == 219;
    rest += CharAt(x, 10) == 176;
    EXPECT_EQ(AttrAt(x, 10), 0x1E) << x;
  }
  EXPECT_EQ(done + rest, 50);
  EXPECT_GT(done, 1);
  EXPECT_LT(done, 49);
  EXPECT_EQ(EventFileBytes(), Bytes(records));
}

}  // namespace
}  // namespace editortest
