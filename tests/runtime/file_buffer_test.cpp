// The run time's files read ahead and write behind when they are read or
// written straight on: what the program sees and what reaches the disk, the
// errors of data written late, and the end of the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "platform/dos/dos_faults.h"
#include "platform/dos/dos_files.h"
#include "platform/machine.h"
#include "runtime/files.h"
#include "runtime/program_end.h"
#include "tests/support/support.h"

namespace {

using platform::FaultOp;

constexpr uint16_t kRec = 7;

std::string Records(int first, int count) {
  std::string out;
  for (int i = first; i < first + count; ++i)
    for (int b = 0; b < kRec; ++b) out += char('A' + (i * 5 + b) % 26);
  return out;
}

// The run-time error an operation raises, 0 for none.
template <class Op>
int Raised(Op op) {
  try {
    op();
  } catch (const rt::ProgramEnd& end) { return end.code; }
  return 0;
}

class FileBuffer : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.host());
    platform::PowerOn();
    rt::IOChecking = true;
    rt::FileMode = 2;
    rt::IOResult();
  }
  void TearDown() override {
    platform::PowerOn();
    rt::ResetProgramEnd();
    std::filesystem::current_path(home_);
  }
  std::string Disk(const std::string& name = "data.dat") const { return testsupport::ReadHostFile(dir.hostFile(name)); }

  testsupport::TempDir dir;

 private:
  std::filesystem::path home_;
};

// Random runs of reads, writes, seeks and the rest against a model of the
// file: every answer and, after each flush, the disk must agree with it.
TEST_F(FileBuffer, WhatTheProgramSeesIsTheFileAsWritten) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // A tail shorter than a record, as another program may leave one.
    std::string model = Records(0, 40 + pick(400)) + std::string(size_t(pick(kRec)), 'z');
    testsupport::WriteHostFile(dir.hostFile("data.dat"), model);
    rt::File f;
    rt::Assign(f, "data.dat");
    rt::Reset(f, kRec);
    uint32_t pos = 0;
    int next = 1000;  // records written get new contents
    for (int step = 0; step < 600; ++step) {
      int32_t records = int32_t(model.size() / kRec);
      switch (pick(9)) {
        case 0:  // jump anywhere, also past the end
          pos = uint32_t(pick(records + 3)) * kRec;
          rt::Seek(f, int32_t(pos / kRec));
          break;
        case 1:
        case 2: {  // read on, reporting the count when it may run short
          uint16_t count = uint16_t(1 + pick(pick(4) == 0 ? 200 : 3));
          std::string got(size_t(count) * kRec, '\0');
          uint16_t done;
          rt::BlockRead(f, got.data(), count, &done);
          size_t have = pos < model.size() ? std::min(model.size() - pos, got.size()) : 0;
          ASSERT_EQ(done, have / kRec);
          if (have > 0) { ASSERT_EQ(got.substr(0, have), model.substr(pos, have)); }
          pos += uint32_t(have);
          break;
        }
        case 3:
        case 4:
        case 5: {  // write on, now and then with the count reported
          uint16_t count = uint16_t(1 + pick(pick(4) == 0 ? 200 : 3));
          std::string data = Records(next, count);
          next += count;
          if (pick(5) == 0) {
            uint16_t done;
            rt::BlockWrite(f, data.data(), count, &done);
            ASSERT_EQ(done, count);
          } else {
            rt::BlockWrite(f, data.data(), count);
          }
          if (model.size() < pos) model.resize(pos, '\0');
          model.replace(pos, std::min(data.size(), model.size() - pos), data);
          pos += uint32_t(data.size());
          break;
        }
        case 6:
          ASSERT_EQ(rt::FileSize(f), int32_t(model.size() / kRec));
          ASSERT_EQ(rt::Eof(f), pos >= model.size());
          break;
        case 7:
          rt::Flush(f);
          ASSERT_TRUE(Disk() == model);
          break;
        default:
          if (pick(4) == 0) {  // close and open again
            rt::Close(f);
            ASSERT_TRUE(Disk() == model);
            rt::Reset(f, kRec);
            pos = 0;
          } else if (pick(3) == 0 && pos <= model.size() && pos % kRec == 0) {
            rt::Truncate(f);
            model.resize(pos);
          }
      }
      ASSERT_EQ(rt::FilePos(f), int32_t(pos / kRec)) << "step " << step;
    }
    rt::Close(f);
    EXPECT_TRUE(Disk() == model);
  }
}

// Reading straight on fills the buffer 60 KB at a time: records that end
// just before, on and just after the edge of one filling, and one that
// spans it, all come back as they are on the disk.
TEST_F(FileBuffer, ReadingOnAcrossTheEdgeOfTheReadAheadLosesNothing) {
  constexpr uint32_t Edge = 0xF000;
  std::string disk;
  for (uint32_t i = 0; i < 2 * Edge + 5000; ++i) disk += char(i * 131 % 251);
  testsupport::WriteHostFile(dir.hostFile("data.dat"), disk);
  for (uint16_t size :
       {uint16_t(1), uint16_t(1085), uint16_t(4096), uint16_t(Edge - 1), uint16_t(Edge), uint16_t(Edge + 1)}) {
    SCOPED_TRACE(testing::Message() << "record size " << size);
    rt::File f;
    rt::Assign(f, "data.dat");
    rt::Reset(f, size);
    std::string got(size, '\0');
    for (uint32_t at = 0; at + size <= disk.size(); at += size) {
      rt::BlockRead(f, got.data(), 1);
      ASSERT_TRUE(got == disk.substr(at, size)) << "record at byte " << at;
    }
    // And from a seek to the record that holds the edge.
    rt::Seek(f, int32_t((Edge - 1) / size));
    uint32_t at = (Edge - 1) / size * size;
    for (int n = 0; n < 3 && at + size <= disk.size(); ++n, at += size) {
      rt::BlockRead(f, got.data(), 1);
      ASSERT_TRUE(got == disk.substr(at, size)) << "record at byte " << at << " after the seek";
    }
    rt::Close(f);
  }
}

// The loop of an import: read record i, ask the count, stop after the last.
// While it runs another handle on the same file appends records; the count
// it asks follows the file at once, the records appended are read too.
TEST_F(FileBuffer, TheCountOfAFileReadOnFollowsAnotherHandleAppending) {
  struct Case {
    const char* note;
    int appendAfter;  // record read before the others are appended
    void (*append)(const std::string& data);
  } cases[] = {
      {"a DOS handle, in the middle", 100,
       [](const std::string& data) {
         platform::DosResult h = platform::Int21_3D_Open("data.dat", platform::OpenReadWrite);
         ASSERT_TRUE(h.ok());
         platform::Int21_42_Seek(uint16_t(h.value), platform::SeekEnd, 0);
         ASSERT_EQ(platform::Int21_40_Write(uint16_t(h.value), data.data(), uint16_t(data.size())).value, data.size());
         platform::Int21_3E_Close(uint16_t(h.value));
       }},
      {"a DOS handle, at the last record", 299,
       [](const std::string& data) {
         platform::DosResult h = platform::Int21_3D_Open("data.dat", platform::OpenWrite);
         ASSERT_TRUE(h.ok());
         platform::Int21_42_Seek(uint16_t(h.value), platform::SeekEnd, 0);
         platform::Int21_40_Write(uint16_t(h.value), data.data(), uint16_t(data.size()));
         platform::Int21_3E_Close(uint16_t(h.value));
       }},
      {"another file of the program, written on and flushed", 150,
       [](const std::string& data) {
         rt::File other;
         rt::Assign(other, "data.dat");
         rt::Reset(other, kRec);
         rt::Seek(other, rt::FileSize(other));
         for (size_t at = 0; at < data.size(); at += kRec) rt::BlockWrite(other, data.data() + at, 1);
         rt::Flush(other);
         rt::Close(other);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    testsupport::WriteHostFile(dir.hostFile("data.dat"), Records(0, 300));
    rt::File f;
    rt::Assign(f, "data.dat");
    rt::Reset(f, kRec);
    int32_t i = 0;
    for (;; ++i) {
      char record[kRec];
      rt::BlockRead(f, record, 1);
      ASSERT_EQ(std::string(record, kRec), Records(i, 1)) << i;
      if (i == c.appendAfter) c.append(Records(300, 50));
      int32_t count = rt::FileSize(f);
      ASSERT_EQ(count, i < c.appendAfter ? 300 : 350) << i;
      ASSERT_EQ(rt::Eof(f), i == count - 1) << i;
      if (i >= count - 1) break;
    }
    EXPECT_EQ(i, 349);
    rt::Close(f);
  }
}

// Another program may make the file grow: asked again with nothing read in
// between, the length is the host's; so it is after the next read ahead.
TEST_F(FileBuffer, ALengthAskedAgainIsTheHostsAnew) {
  testsupport::WriteHostFile(dir.hostFile("data.dat"), Records(0, 20));
  rt::File f;
  rt::Assign(f, "data.dat");
  rt::Reset(f, kRec);
  char record[kRec];
  rt::BlockRead(f, record, 1);
  rt::BlockRead(f, record, 1);  // read on: the rest is read ahead
  EXPECT_EQ(rt::FileSize(f), 20);
  testsupport::WriteHostFile(dir.hostFile("data.dat"), Records(0, 25));
  EXPECT_EQ(rt::FileSize(f), 25);
  EXPECT_FALSE(rt::Eof(f));
  testsupport::WriteHostFile(dir.hostFile("data.dat"), Records(0, 30));
  for (int i = 2; i <= 20; ++i) rt::BlockRead(f, record, 1);  // record 20 is read from the host
  EXPECT_EQ(std::string(record, kRec), Records(20, 1));
  EXPECT_EQ(rt::FileSize(f), 30);
  rt::Close(f);
}

TEST_F(FileBuffer, AWriteThatFailsLateIsReportedWithItsNumber) {
  struct Case {
    const char* note;
    void (*inject)();
    void (*thenDo)(rt::File&);
    int number;
  } cases[] = {
      // clang-format off
      {"at the close", [] { platform::InjectFault(FaultOp::Write, 1, 29); }, [](rt::File& f) { rt::Close(f); }, 29},
      {"at a seek elsewhere", [] { platform::InjectFault(FaultOp::Write, 1, 5); },
       [](rt::File& f) { rt::Seek(f, 0); }, 5},
      {"at a read", [] { platform::InjectFault(FaultOp::Write, 1, 29); },
       [](rt::File& f) { char b[kRec]; rt::BlockRead(f, b, 1); }, 29},
      {"at a flush, the disk full", [] { platform::InjectDiskFull(1, 3 * kRec + 2); },
       [](rt::File& f) { rt::Flush(f); }, 101},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    rt::File f;
    rt::Assign(f, "data.dat");
    rt::Rewrite(f, kRec);
    std::string data = Records(0, 10);
    rt::BlockWrite(f, data.data(), 1);  // the first goes to the disk at once
    c.inject();
    rt::BlockWrite(f, data.data() + kRec, 9);  // the rest waits
    EXPECT_EQ(Raised([&] { c.thenDo(f); }), c.number);
    platform::ClearFaults();
    // The first record is there, then whole records only.
    std::string disk = Disk();
    EXPECT_EQ(disk.size() % kRec, 0u);
    EXPECT_GE(disk.size(), size_t(kRec));
    EXPECT_TRUE(disk == data.substr(0, disk.size()));
    if (f.state != rt::FileState::Closed) rt::Close(f);
    EXPECT_EQ(f.handle, -1);
  }
}

TEST_F(FileBuffer, AClosedFileFreesItsHandleEvenWhenItsDataFailed) {
  rt::File f;
  rt::Assign(f, "data.dat");
  rt::Rewrite(f, kRec);
  std::string data = Records(0, 3);
  rt::BlockWrite(f, data.data(), 1);
  rt::BlockWrite(f, data.data() + kRec, 2);
  int handle = f.handle;
  platform::InjectFault(FaultOp::Write, 1, 29);
  EXPECT_EQ(Raised([&] { rt::Close(f); }), 29);
  EXPECT_EQ(f.state, rt::FileState::Closed);
  EXPECT_EQ(platform::JobFileTable()[handle], platform::UnusedHandle);
}

rt::File programFile;  // of static storage, as the programs keep their files

TEST_F(FileBuffer, WhatWaitsIsWrittenAtTheEndOfTheProgram) {
  struct Case {
    const char* note;
    void (*end)();
    int code;
  } cases[] = {
      {"Halt", [] { rt::Halt(3); }, 3},
      {"a run-time error", [] { rt::RunError(42); }, 42},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    static void (*end)() = nullptr;
    end = c.end;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    int code = rt::RunProgram(1, argv, [] {
      rt::Assign(programFile, "data.dat");
      rt::Rewrite(programFile, kRec);
      std::string data = Records(0, 20);
      for (int i = 0; i < 20; ++i) rt::BlockWrite(programFile, data.data() + i * kRec, 1);
      end();
    });
    EXPECT_EQ(code, c.code);
    EXPECT_TRUE(Disk() == Records(0, 20));
  }
}

TEST_F(FileBuffer, AFileLeftOpenWritesItsDataWhenItGoes) {
  {
    rt::File f;
    rt::Assign(f, "data.dat");
    rt::Rewrite(f, kRec);
    std::string data = Records(0, 6);
    for (int i = 0; i < 6; ++i) rt::BlockWrite(f, data.data() + i * kRec, 1);
  }
  EXPECT_TRUE(Disk() == Records(0, 6));
}

TEST_F(FileBuffer, AShortWriteAtTheEndLeavesNoPieceOfARecord) {
  struct Case {
    const char* note;
    uint16_t count;
    uint32_t room;
    size_t kept;  // records on the disk afterwards, of the three there before
  } cases[] = {
      {"one record, a piece fits", 1, 3, 3},
      {"two records, one and a piece fit", 2, kRec + 4, 4},
      {"exactly one fits", 2, kRec, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    testsupport::WriteHostFile(dir.hostFile("data.dat"), Records(0, 3));
    rt::File f;
    rt::Assign(f, "data.dat");
    rt::Reset(f, kRec);
    rt::Seek(f, 3);
    platform::InjectDiskFull(1, c.room);
    std::string data = Records(10, c.count);
    EXPECT_EQ(Raised([&] { rt::BlockWrite(f, data.data(), c.count); }), 101);
    platform::ClearFaults();
    rt::Close(f);
    EXPECT_TRUE(Disk() == (Records(0, 3) + data).substr(0, c.kept * kRec));
  }
}

TEST_F(FileBuffer, AShortWriteInsideTheFileCutsNothing) {
  testsupport::WriteHostFile(dir.hostFile("data.dat"), Records(0, 5));
  rt::File f;
  rt::Assign(f, "data.dat");
  rt::Reset(f, kRec);
  rt::Seek(f, 1);
  platform::InjectDiskFull(1, 3);
  std::string data = Records(10, 2);
  EXPECT_EQ(Raised([&] { rt::BlockWrite(f, data.data(), 2); }), 101);
  platform::ClearFaults();
  rt::Close(f);
  std::string want = Records(0, 5);
  want.replace(kRec, 3, data.substr(0, 3));
  EXPECT_TRUE(Disk() == want);
}

}  // namespace
