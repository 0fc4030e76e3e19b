// A fault at every call of every file service a deletion or an import
// makes, the whole program running, and a full disk at every write: the
// calls of a run without a fault are counted first, then the run is made
// once for every one of them with that call failing. After each run the
// event file is whole (the old one or the new one), a rebuild file is left
// only by a deletion that failed, the next deletion mends that, and a run
// that ended by the error shows its number in the report and ends with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/event_file.h"
#include "platform/dos/dos_faults.h"
#include "platform/dos/dos_files.h"
#include "platform/host/headless.h"
#include "runtime/files.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/key_script.h"
#include "tests/support/fault_counting.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using editor::EventRecord;
using platform::FaultOp;

constexpr std::size_t kSize = sizeof(EventRecord);
constexpr int kRecords = 300;
constexpr ScriptedKey kAltI = Ext(23), kAltX = Ext(45);

// Each service and the DOS error its calls fail with.
struct Service {
  const char* name;
  FaultOp op;
  uint16_t error;
};
constexpr Service kServices[] = {
    // clang-format off
    {"create", FaultOp::Create, 5}, {"open", FaultOp::Open, 4},    {"read", FaultOp::Read, 30},
    {"write", FaultOp::Write, 29},  {"close", FaultOp::Close, 6},  {"rename", FaultOp::Rename, 5},
    {"delete", FaultOp::Delete, 5}, {"commit", FaultOp::Commit, 29},
};
// clang-format on
// A full disk at a write: no room at all, or room for a piece of a record.
constexpr uint32_t kRoom[] = {0, 700};
constexpr uint16_t kDiskFull = 101;

struct Point {
  std::string note;
  std::function<void()> inject;
  uint16_t error;
};

std::vector<EventRecord> Imported() {
  std::vector<EventRecord> records;
  for (int i = 0; i < kRecords; ++i) {
    EventRecord r = Record({"Eingeführt " + std::to_string(i), std::string(70, char('a' + i % 26))});
    r.Marked = uint8_t(i % 3 == 0);
    r.Reserved[i % 199] = uint8_t(i);
    records.push_back(r);
  }
  return records;
}

class FaultSweep : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    home = fs::current_path();
    // The import file's name is typed relative to the current directory.
    rt::ChDir(dir.dos());
  }
  void TearDown() override {
    platform::ClearFaults();
    fs::current_path(home);
    EditorTest::TearDown();
  }

  // One whole program run on the old event file with these keys and faults.
  std::optional<int> Run(const std::vector<Keys>& keys, const std::function<void()>& inject) {
    platform::InitDosFiles();  // what the last run left open is closed, as at its end; no fault set
    UseEventFile(before);
    fs::remove(dir.hostFile("PIVARA.TMP"));
    platform::host::ClearScript();
    Script(keys);
    inject();
    std::optional<int> code = RunPivara({editor::EventFileName});
    return code;
  }

  // Every injection point of a run of these keys: each call of each
  // service, and a full disk at each write.
  std::vector<Point> InjectionPoints(const std::vector<Keys>& keys) {
    std::optional<int> code = Run(keys, [] {
      for (const Service& s : kServices) testsupport::CountCalls(s.op);
      testsupport::CountWrites();
    });
    EXPECT_EQ(code, 0) << "the run without a fault";
    std::vector<Point> points;
    std::string counts;
    for (const Service& s : kServices) {
      int calls = testsupport::CallsCounted(s.op);
      EXPECT_GE(calls, 0) << s.name << ": the counting went";
      counts += " " + std::string(s.name) + " " + std::to_string(calls);
      // clang-format off
      for (int n = 1; n <= calls; ++n)
        points.push_back({std::string(s.name) + " " + std::to_string(n), [s, n] { platform::InjectFault(s.op, n, s.error); },
                          s.error});
      // clang-format on
    }
    int writes = testsupport::WritesCounted();
    counts += ", writes to a full disk " + std::to_string(writes);
    for (uint32_t room : kRoom)
      for (int n = 1; n <= writes; ++n)
        points.push_back({"full disk at write " + std::to_string(n) + " with room for " + std::to_string(room),
                          [n, room] { platform::InjectDiskFull(n, room); }, kDiskFull});
    platform::ClearFaults();
    std::printf("[ sweep    ] %zu injection points:%s\n", points.size(), counts.c_str());
    return points;
  }

  // The report of a run-time error shows its number on row 6.
  static void ExpectReport(int code) {
    EXPECT_NE(platform::host::RowText(6).find("#" + std::to_string(code)), std::string::npos)
        << "the report's class and number: " << platform::host::RowText(6);
  }

  fs::path home;
  std::string before;
};

// What deleting the first record must leave: the old file, or the file
// without it.
TEST_F(FaultSweep, DeletionLeavesTheOldOrTheNewFileAtEveryFault) {
  before = Bytes(Numbered(kRecords));
  const std::string after = before.substr(kSize);
  const std::vector<Keys> keys{KeyDel, "j", kAltX};
  std::vector<Point> points = InjectionPoints(keys);
  ASSERT_GT(points.size(), 20u);
  // The rebuilt file is put on the disk before it takes the event file's
  // place; a commit that fails leaves the old file.
  auto IsCommit = [](const Point& p) { return p.note.rfind("commit ", 0) == 0; };
  EXPECT_GE(std::count_if(points.begin(), points.end(), IsCommit), 1) << "the rebuilt file is never committed";
  int failed = 0;
  for (const Point& p : points) {
    SCOPED_TRACE(p.note);
    std::optional<int> code = Run(keys, p.inject);
    platform::ClearFaults();
    ASSERT_TRUE(code.has_value()) << "the program did not end";
    const std::string now = EventFileBytes();
    ASSERT_TRUE(now == before || now == after) << "the event file is damaged: " << now.size() << " bytes";
    if (IsCommit(p)) { EXPECT_TRUE(now == before) << "the rebuilt file took the event file's place before its commit"; }
    if (*code == 0) {
      EXPECT_TRUE(now == after) << "no error, and nothing deleted";
      EXPECT_FALSE(fs::exists(dir.hostFile("PIVARA.TMP"))) << "a rebuild file after a deletion";
      continue;
    }
    ++failed;
    EXPECT_EQ(*code, p.error);
    ExpectReport(*code);
    // A rebuild file a failed deletion left does not disturb the next one.
    platform::InitDosFiles();
    platform::host::ClearScript();
    Script(keys);
    const std::string left = EventFileBytes();
    EXPECT_EQ(RunPivara({editor::EventFileName}), 0) << "the next deletion";
    EXPECT_TRUE(EventFileBytes() == left.substr(kSize)) << "the next deletion";
    EXPECT_FALSE(fs::exists(dir.hostFile("PIVARA.TMP"))) << "a rebuild file after the next deletion";
  }
  EXPECT_GT(failed, int(points.size()) / 2) << "most faults end the deletion";
  std::printf("[ sweep    ] deletion: %zu injection points, %d ended by the fault, no record lost\n", points.size(),
              failed);
}

// An import appends whole records: after a fault the event file holds its
// old records and the first k imported ones, whole, in their order, and
// no rebuild file.
TEST_F(FaultSweep, ImportKeepsTheOldRecordsAndWholeImportedOnesAtEveryFault) {
  const std::vector<EventRecord> old = Numbered(5);
  before = Bytes(old);
  const std::string imported = Bytes(Imported());
  testsupport::WriteHostFile(dir.hostFile("IMPORT.DAT"), imported);
  const std::vector<Keys> keys{kAltI, "import.dat", KeyEnter, "a", KeyEnter, kAltX};
  std::vector<Point> points = InjectionPoints(keys);
  ASSERT_GT(points.size(), 20u);
  int failed = 0;
  for (const Point& p : points) {
    SCOPED_TRACE(p.note);
    std::optional<int> code = Run(keys, p.inject);
    platform::ClearFaults();
    ASSERT_TRUE(code.has_value()) << "the program did not end";
    const std::string now = EventFileBytes();
    ASSERT_EQ(now.size() % kSize, 0u) << "a piece of a record";
    ASSERT_GE(now.size(), before.size()) << "old records lost";
    ASSERT_LE(now.size(), before.size() + imported.size());
    ASSERT_TRUE(now.compare(0, before.size(), before) == 0) << "the old records changed";
    ASSERT_TRUE(now.compare(before.size(), std::string::npos, imported, 0, now.size() - before.size()) == 0)
        << "the appended records are not the first ones imported, whole";
    EXPECT_FALSE(fs::exists(dir.hostFile("PIVARA.TMP"))) << "a rebuild file after an import";
    EXPECT_TRUE(testsupport::ReadHostFile(dir.hostFile("IMPORT.DAT")) == imported) << "the import file changed";
    if (*code == 0) {
      // Only the look whether the import file is there may fail quietly:
      // it is then reported missing and nothing is imported.
      EXPECT_TRUE(now == before + imported || now == before) << "no error, and not everything imported";
      continue;
    }
    ++failed;
    EXPECT_EQ(*code, p.error);
    ExpectReport(*code);
  }
  EXPECT_GT(failed, int(points.size()) / 2) << "most faults end the import";
  std::printf("[ sweep    ] import: %zu injection points, %d ended by the fault, no record lost\n", points.size(),
              failed);
}

// The start-up's look whether the event file is there may fail for a file
// that is there (another program holds it, no handle is free): the file is
// not taken for missing and cut to a new one.
TEST_F(FaultSweep, AnEventFileThatDoesNotOpenAtTheStartKeepsItsRecords) {
  before = Bytes(Numbered(kRecords));
  struct Case {
    const char* note;
    std::vector<int> failingOpens;
    int exitCode;
  } cases[] = {
      {"it opens at the second try", {1}, 0},
      {"it does not open at all", {1, 2}, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    std::optional<int> code = Run({kAltX, KeyEnter}, [&] {
      for (int n : c.failingOpens) platform::InjectFault(FaultOp::Open, n, 32);  // sharing violation
    });
    EXPECT_EQ(code, c.exitCode);
    EXPECT_TRUE(EventFileBytes() == before) << "the event file changed";
    if (c.exitCode != 0) ExpectReport(c.exitCode);
  }
}

}  // namespace
}  // namespace editortest
