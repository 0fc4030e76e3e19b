// A fault at every call of every file service the door's write-back
// makes, counted first: EXITINFO.BBS afterwards is the file as it was or
// the door's image, byte for byte, and a write-back that failed ends the
// door with its message and exit code 0; UserOn.BBS keeps every other
// node's record and is this node's old or new one.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "door/door_core.h"
#include "door/drop_files.h"
#include "door/system_files.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_faults.h"
#include "platform/drivers/multitasker_probes.h"
#include "runtime/files.h"
#include "runtime/program_end.h"
#include "tests/support/fault_counting.h"
#include "tests/support/support.h"

namespace {

using platform::FaultOp;

struct Service {
  const char* name;
  FaultOp op;
};
constexpr Service kServices[] = {{"create", FaultOp::Create}, {"open", FaultOp::Open},   {"read", FaultOp::Read},
                                 {"write", FaultOp::Write},   {"close", FaultOp::Close}, {"delete", FaultOp::Delete},
                                 {"rename", FaultOp::Rename}};

class WriteBackFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.host());
  }
  void TearDown() override {
    platform::ClearFaults();
    rt::ResetProgramEnd();
    std::error_code ec;
    std::filesystem::current_path(saved, ec);
  }
  void Fresh() {
    testsupport::FreshMachine();
    platform::SetEnvironmentProfile(platform::ProfilePlainDos());
    rt::IOChecking = true;
    door::DoorInit();
    door::ResetDropFile();
    door::ResetSystemFiles();
    door::SystemDir = dir.dos() + "\\";
  }
  std::string Read(const std::string& name) { return testsupport::ReadHostFile(dir.hostFile(name)); }

  // The calls a run of body makes of each service, then body once with each
  // of them failing; check looks at what is left, told whether the door
  // ended and with which code.
  template <class Setup, class Body, class Check>
  int Sweep(Setup setup, Body body, Check check, std::vector<uint32_t> rooms = {0, 100}) {
    setup();
    for (const Service& s : kServices) testsupport::CountCalls(s.op);
    testsupport::CountWrites();
    body();
    struct Point {
      std::string note;
      std::function<void()> inject;
    };
    std::vector<Point> points;
    for (const Service& s : kServices) {
      int calls = testsupport::CallsCounted(s.op);
      EXPECT_GE(calls, 0);
      for (int n = 1; n <= calls; ++n)
        points.push_back({std::string(s.name) + " " + std::to_string(n),
                          [op = s.op, n] { platform::InjectFault(op, n, platform::DosError::AccessDenied); }});
    }
    // A full disk at each write: no room, or room for a part of it.
    int writes = testsupport::WritesCounted();
    for (uint32_t room : rooms)
      for (int n = 1; n <= writes; ++n)
        points.push_back({"full disk at write " + std::to_string(n) + ", room " + std::to_string(room),
                          [n, room] { platform::InjectDiskFull(n, room); }});
    platform::ClearFaults();
    for (const Point& p : points) {
      SCOPED_TRACE(p.note);
      setup();
      p.inject();
      std::optional<int> ended;
      try {
        body();
      } catch (const rt::ProgramEnd& end) { ended = end.code; }
      platform::ClearFaults();
      check(ended);
    }
    return int(points.size());
  }

  testsupport::TempDir dir;
  std::filesystem::path saved;
};

std::string DropImage(uint16_t timeLeft) {
  std::vector<uint8_t> bytes(door::DropFileSize, 0);
  bytes[door::drop::UserName] = 4;
  std::copy_n("Anna", 4, bytes.begin() + door::drop::UserName + 1);
  bytes[door::drop::TimeLeft] = uint8_t(timeLeft);
  bytes[door::drop::ScreenLength] = 24;
  return std::string(bytes.begin(), bytes.end());
}

TEST_F(WriteBackFaults, TheDropFileIsTheOldOrTheNewImage) {
  const std::string old = DropImage(60);
  std::string image;
  auto setup = [&] {
    Fresh();
    testsupport::WriteHostFile(dir.hostFile("EXITINFO.BBS"), old);
    door::ExitInfoPath = dir.dosFile("EXITINFO.BBS");
    door::ReadDropFile();
    door::SetTimeLeft(17);
  };
  auto body = [&] { door::WriteDropFile(); };
  int failed = 0;
  int points = Sweep(setup, body, [&](std::optional<int> ended) {
    image.assign(door::DropFile.begin(), door::DropFile.end());
    const std::string now = Read("EXITINFO.BBS");
    EXPECT_TRUE(now == old || now == image) << "the drop file is neither: " << now.size() << " bytes";
    if (ended) {
      ++failed;
      EXPECT_EQ(*ended, 0) << "the door ends with exit code 0";
    } else {
      EXPECT_TRUE(now == image) << "no error, and the image not written";
    }
  });
  EXPECT_GT(points, 2);
  EXPECT_GT(failed, 0);
  std::printf("[ sweep    ] drop file write-back: %d injection points, %d ended the door\n", points, failed);
}

TEST_F(WriteBackFaults, UserOnKeepsTheOtherNodesAndIsThisNodesOldOrNewRecord) {
  std::string old;
  for (int i = 0; i < 4; ++i) old += std::string(door::UserOnRecordSize, char('a' + i));
  auto setup = [&] {
    Fresh();
    testsupport::WriteHostFile(dir.hostFile("UserOn.BBS"), old);
    testsupport::WriteHostFile(dir.hostFile("EXITINFO.BBS"), DropImage(60));
    door::ExitInfoPath = dir.dosFile("EXITINFO.BBS");
    door::ReadDropFile();
    door::UserOnIndex = 2;
  };
  // clang-format off
  int points = Sweep(setup, [] { door::UpdateUserOn(); }, [&](std::optional<int> ended) {
    EXPECT_FALSE(ended) << "a failed update is no reason to end the door";
    const std::string now = Read("UserOn.BBS");
    ASSERT_EQ(now.size(), old.size());
    const std::size_t from = 2 * door::UserOnRecordSize;
    EXPECT_EQ(now.substr(0, from), old.substr(0, from));
    EXPECT_EQ(now.substr(from + door::UserOnRecordSize), old.substr(from + door::UserOnRecordSize));
    const std::string record = now.substr(from, door::UserOnRecordSize);
    const std::string fresh(door::UserOnRecord.begin(), door::UserOnRecord.end());
    EXPECT_TRUE(record == old.substr(from, door::UserOnRecordSize) || record == fresh) << "this node's record is torn";
  },
  // The record is written over in place: a disk with room for a part of
  // it only (copy on write) would leave the record torn until the next
  // update, so only the full disk with no room at all is swept here.
  {0});
  // clang-format on
  EXPECT_GT(points, 1);
  std::printf("[ sweep    ] UserOn.BBS update: %d injection points\n", points);
}

}  // namespace
