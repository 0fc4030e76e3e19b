/*
 * Plays scripted keys into the editor's record import and compares the event file byte for byte
 * with its old contents plus the records expected. Start lays out both files and the screen,
 * Script queues the keys, and the import then runs directly, through the key dispatcher or in the
 * whole program. A script that runs out throws ScriptExhausted from the key wait, which leaves the
 * window there to be looked at. Interrupted must close the event file before its bytes are read
 * after a stop with copies still buffered.
 */
#include "editor/import.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/event_file.h"
#include "editor/main_loop.h"
#include "editor/main_screen.h"
#include "editor/record_view.h"
#include "platform/dos/dos_faults.h"
#include "platform/dos/dos_names.h"
#include "platform/hardware/video.h"
#include "platform/host/headless.h"
#include "runtime/files.h"
#include "runtime/program_end.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/key_script.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using editor::EventRecord;
using platform::FaultOp;
using platform::host::AttrAt;
using platform::host::CharAt;
using platform::host::ScriptExhausted;

constexpr size_t kSize = sizeof(EventRecord);

// Sets a byte of Reserved and a spare text as well, so that a copy of the visible fields alone
// would differ. Marked 0 and 2 both pass 0 to Record; the 2 stands in Marked only.
EventRecord Marked(const std::string& text, uint8_t marked) {
  EventRecord r = Record({text}, marked == 1 ? 1 : 0);
  r.Marked = marked;
  r.Reserved[198] = 0x77;
  r.SpareText[2] = "Rest";
  return r;
}

class Import : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // Taken before ChDir moves away; TearDown goes back there before the base class's own TearDown
    // runs.
    home = fs::current_path();
    // The import file's name is typed relative to the current directory.
    rt::ChDir(dir.dos());
  }
  void TearDown() override {
    fs::current_path(home);
    EditorTest::TearDown();
  }
  // The main screen on record 1 of five; IMPORT.DAT holds `from`.
  void Start(const std::vector<EventRecord>& from, const std::string& tail = {}) {
    // Both files are written anew, so a loop can call this for each case. `tail` goes behind the
    // whole records as a piece of one.
    records = Numbered(5);
    UseEventFile(Bytes(records));
    testsupport::WriteHostFile(dir.hostFile("IMPORT.DAT"), Bytes(from) + tail);
    editor::DrawMainScreen();
    editor::CurrentRecord = 1;
    editor::ShowRecord(1);
  }
  // The import stopped at a key wait or by a run-time error: the event file
  // is closed, so that what waits in its buffer is written.
  void Interrupted() {
    if (editor::EventFile.state != rt::FileState::Closed) rt::Close(editor::EventFile);
  }

  fs::path home;
  std::vector<EventRecord> records;
};

// Only the value 1 is a mark: with 1, 0, 1, 2 in the file, M takes records 0 and 2 and leaves
// "drei". A appends all four and waits for a key; M returns without one, so a spare key would stay
// in the script.
TEST_F(Import, AllOrTheMarkedRecordsAreAppendedInTheirOrder) {
  const std::vector<EventRecord> from = {Marked("null", 1), Marked("eins", 0), Marked("zwei", 1), Marked("drei", 2)};
  struct Case {
    const char* note;
    std::vector<Keys> keys;
    std::vector<int> appended;
  } cases[] = {
      {"A", {"import.dat", KeyEnter, "A", " "}, {0, 1, 2, 3}},
      {"a, after keys that are no answer", {"IMPORT.DAT", KeyEnter, KeyEsc, "x", KeyEnter, "a", " "}, {0, 1, 2, 3}},
      {"M: only Marked 1, no key at the end", {"import.dat", KeyEnter, "M"}, {0, 2}},
      {"m", {"import.dat", KeyEnter, KeyUp, "m"}, {0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    Start(from);
    Script(c.keys);
    editor::DispatchExtendedKey(23);  // ALT-I
    EXPECT_EQ(platform::host::ScriptRemaining(), 0u);
    std::vector<EventRecord> want = records;
    for (int i : c.appended) want.push_back(from[size_t(i)]);
    EXPECT_EQ(EventFileBytes(), Bytes(want));
    EXPECT_EQ(testsupport::ReadHostFile(dir.hostFile("IMPORT.DAT")), Bytes(from));
    EXPECT_EQ(editor::CurrentRecord, 1) << "the current record stays";
    // CurrentRecord counts from 0 and the screen from 1: the position reads 2/9 after A and 2/7
    // after M.
    std::string position = "2/" + std::to_string(want.size()) + " (AKTIV)";
    EXPECT_EQ(Text(18, 15, int(position.size())), position);
  }
}

TEST_F(Import, LeavingTheNameFieldChangesNothing) {
  // The first list spells out its type because the element type of the outer braces is deduced
  // from it.
  for (const std::vector<Keys>& keys : {std::vector<Keys>{KeyEsc}, {KeyEnter}, {"import", KeyEsc}}) {
    Start({Marked("eins", 1)});
    std::string screen = ScreenBytes(), file = EventFileBytes();
    Script(keys);
    editor::ImportRecords();
    EXPECT_EQ(platform::host::ScriptRemaining(), 0u) << "no question after the name";
    EXPECT_EQ(ScreenBytes(), screen);
    EXPECT_EQ(EventFileBytes(), file);
    EXPECT_TRUE(platform::CursorHidden());
  }
}

// Twelve characters are 8 + 1 + 3, so the x at the end of the 13 typed is dropped and Enter opens
// ABCDEFGH.DAT. IMPORT.DAT is empty here, so the appended record can only come from the file
// named.
TEST_F(Import, TheNameFieldTakesTwelveCharacters) {
  Start({});
  testsupport::WriteHostFile(dir.hostFile("ABCDEFGH.DAT"), Bytes({Marked("lang", 1)}));
  Script({"abcdefgh.datx"});
  EXPECT_THROW(editor::ImportRecords(), ScriptExhausted);
  EXPECT_EQ(Text(19, 7, 13), " Importieren ");
  EXPECT_EQ(Text(19, 9, 42), "Dateiname der Import-Datei :  abcdefgh.dat");
  EXPECT_EQ(platform::host::BellCount(), 1) << "the 13th character is refused";

  Start({});
  testsupport::WriteHostFile(dir.hostFile("ABCDEFGH.DAT"), Bytes({Marked("lang", 1)}));
  Script({"abcdefgh.datx", KeyEnter, "a", " "});
  editor::ImportRecords();
  EXPECT_EQ(EventFileBytes().substr(5 * kSize), Bytes({Marked("lang", 1)}));
}

TEST_F(Import, TheQuestionWaitsForAOrM) {
  Start({Marked("eins", 1)});
  Script({"import.dat", KeyEnter, KeyEsc, "j", KeyEnter});
  EXPECT_THROW(editor::ImportRecords(), ScriptExhausted);
  EXPECT_EQ(Text(20, 7, 13), " Importieren ");
  EXPECT_EQ(Text(20, 9, 39), "Sollen (A)lle oder nur die (M)arkierten");
  EXPECT_EQ(Text(27, 10, 26), "importiert werden (A/M) ? ");
  EXPECT_FALSE(platform::CursorHidden());
  EXPECT_EQ(EventFileBytes(), Bytes(records));
}

// The report comes after the A/M question, so the choice is typed even for a name that leads
// nowhere. A directory is reported like a missing file.
TEST_F(Import, AMissingFileIsReportedUntilAKey) {
  fs::create_directory(dir.hostFile("ORDNER"));
  struct Case {
    const char* name;
    const char* choice;
    const char* shown;
  } cases[] = {
      {"fehlt.dat", "a", "Datei \"FEHLT.DAT\" wurde nicht gefunden!"},
      {"fehlt.dat", "m", "Datei \"FEHLT.DAT\" wurde nicht gefunden!"},
      {"ordner", "A", "Datei \"ORDNER\" wurde nicht gefunden!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start({});
    Script({c.name, KeyEnter, c.choice});
    EXPECT_THROW(editor::ImportRecords(), ScriptExhausted);
    EXPECT_EQ(Text(19, 7, 25), " Fehler beim Datenimport ");
    int length = int(std::string(c.shown).size());
    // The message is centred: 39 characters begin at column (80 - 39) / 2 = 20, the 36 for ORDNER
    // at 22.
    EXPECT_EQ(Text((80 - length) / 2, 9, length), c.shown);
    EXPECT_TRUE(platform::CursorHidden());

    Start({});
    Script({c.name, KeyEnter, c.choice, "x"});
    editor::ImportRecords();
    EXPECT_EQ(platform::host::ScriptRemaining(), 0u);
    EXPECT_EQ(EventFileBytes(), Bytes(records));
  }
}

// The script holds no key for the last wait, which keeps the finished bar on the screen. Records
// count from 0, so three end at 2; the bar has 50 cells, columns 15 to 64.
TEST_F(Import, AtTheEndTheCounterShowsTheLastRecordAndTheBarIsFull) {
  Start({Marked("null", 0), Marked("eins", 0), Marked("zwei", 0)});
  Script({"import.dat", KeyEnter, "a"});
  EXPECT_THROW(editor::ImportRecords(), ScriptExhausted);  // the key after the copying
  Interrupted();
  EXPECT_EQ(Text(28, 9, 23), "»DATEI WIRD IMPORTIERT«");
  EXPECT_EQ(Text(15, 11, 18), "Datensatz-Nr. : 2 ");
  for (int x = 15; x < 65; ++x) {
    EXPECT_EQ(CharAt(x, 10), 219) << x;
    EXPECT_EQ(AttrAt(x, 10), 0x1E) << x;
  }
  EXPECT_EQ(AttrAt(15, 11), 0x1E) << "the bar's colour is the counter's from the second record on";
  EXPECT_EQ(EventFileBytes().size(), 8 * kSize);
}

// The counter is drawn before the read, still in 0x1F, and the read past the end stops the program
// before anything is appended.
TEST_F(Import, TheCounterStartsAtZero) {
  // An import file without a whole record: record 0 is read all the same.
  Start({}, std::string(1000, 'x'));
  Script({"import.dat", KeyEnter, "a"});
  try {
    editor::ImportRecords();
    ADD_FAILURE() << "record 0 was read";
  } catch (const rt::ProgramEnd& end) { EXPECT_EQ(end.code, 100); }
  Interrupted();
  EXPECT_EQ(Text(15, 11, 18), "Datensatz-Nr. : 0 ");
  EXPECT_EQ(AttrAt(15, 11), 0x1F);
  EXPECT_EQ(EventFileBytes(), Bytes(records));
}

TEST_F(Import, OnlyWholeRecordsOfTheImportFileCount) {
  const std::vector<EventRecord> from = {Marked("null", 1), Marked("eins", 1)};
  Start(from, std::string(kSize - 1, 'x'));
  Script({"import.dat", KeyEnter, "a", " "});
  editor::ImportRecords();
  std::vector<EventRecord> want = records;
  want.insert(want.end(), from.begin(), from.end());
  EXPECT_EQ(EventFileBytes(), Bytes(want));
}

// Each record appended lengthens the file being read, so the copying must keep to the count it
// began with: five records become ten. The link leads to the same file under another name.
TEST_F(Import, TheEventFileImportedIntoItselfIsCopiedOnce) {
  for (const char* name : {"events.dat", "EVENTS.DAT", ".\\Events.Dat", "link.dat"}) {
    SCOPED_TRACE(name);
    Start({});
    fs::remove(dir.hostFile("link.dat"));
    fs::create_symlink(dir.hostFile("EVENTS.DAT"), dir.hostFile("link.dat"));
    Script({name, KeyEnter, "a", " "});
    editor::ImportRecords();
    std::vector<EventRecord> twice = records;
    twice.insert(twice.end(), records.begin(), records.end());
    EXPECT_EQ(EventFileBytes(), Bytes(twice));
  }
}

// Faults during an import, the whole program running: what was appended
// before the fault is there in whole records and nothing of a record is
// half there; the program ends with the report and the error's number.
TEST_F(Import, AFailedImportKeepsWholeRecordsOnly) {
  std::vector<EventRecord> from;
  for (int i = 0; i < 300; ++i) from.push_back(Marked("Import " + std::to_string(i), 1));
  // How many records are appended before a fault depends on how many the
  // run time reads ahead or keeps back; the bounds hold for any number.
  struct Case {
    const char* note;
    void (*inject)();
    int exitCode;
    // A fault on the way must cost at least the last of the 300 records, hence 299. With the disk
    // full in the second write, the first has brought one record and the 7000 bytes six more: 1 +
    // 6 = 7, the piece being cut off.
    size_t least, most;
  } cases[] = {
      {"the first write fails", [] { platform::InjectFault(FaultOp::Write, 1, 29); }, 29, 0, 0},
      {"a later write fails", [] { platform::InjectFault(FaultOp::Write, 3, 29); }, 29, 2, 299},
      // 7000 bytes hold six records and a piece of the seventh.
      {"the disk is full", [] { platform::InjectDiskFull(2, 7000); }, 101, 7, 7},
      {"the disk is full at once", [] { platform::InjectDiskFull(1, 500); }, 101, 0, 0},
      // Reads 2 and 3 bring at least records 0 and 1; the program's end
      // writes what was still kept back.
      {"reading the import file fails", [] { platform::InjectFault(FaultOp::Read, 4, 30); }, 30, 2, 299},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    Start(from);
    c.inject();
    Script({Ext(23), "import.dat", KeyEnter, "a", KeyEnter});
    EXPECT_EQ(RunPivara({editor::EventFileName}), c.exitCode);
    platform::ClearFaults();
    EXPECT_EQ(platform::host::ScriptRemaining(), 0u) << "the report waited for its key";
    std::string got = EventFileBytes();
    ASSERT_EQ(got.size() % kSize, 0u) << "a piece of a record";
    // With fewer than five records in the file this wraps around; the assertion below ends the
    // test before the number is used.
    size_t appended = got.size() / kSize - 5;
    ASSERT_GE(got.size(), 5 * kSize);
    EXPECT_GE(appended, c.least);
    EXPECT_LE(appended, c.most);
    std::vector<EventRecord> want = records;
    want.insert(want.end(), from.begin(), from.begin() + long(std::min(appended, from.size())));
    EXPECT_TRUE(got == Bytes(want)) << "the records appended are copies, in order";
  }
}

}  // namespace
}  // namespace editortest
