/*
 * Runs the run time's file operations in scratch directories on the host and checks the error
 * numbers they give and the bytes they leave behind. RaisedBy puts single failing operations
 * through both ways of reporting an error, as a ProgramEnd exception or as a number waiting for
 * IOResult, while the Files fixture serves the longer sequences. They all share global state:
 * IOChecking, FileMode, the waiting error and the process's current directory, so it is reset
 * around the tests. A file goes through Assign, then Reset or Rewrite, then transfers, then Close,
 * and steps out of that order are themselves tested as errors.
 */
#include "runtime/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "platform/dos/dos_faults.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_sharing.h"
#include "platform/machine.h"
#include "runtime/program_end.h"
#include "tests/support/support.h"

using platform::FaultOp;

namespace {

// Brings the run time's file state back to its start.
void FreshFiles() {
  platform::PowerOn();
  rt::IOChecking = true;
  rt::FileMode = 2;
  // Called for its side effect: it takes away an error still waiting, which would otherwise be
  // charged to the next operation.
  rt::IOResult();
}

// Runs op in a fresh scratch directory and returns the error number it
// raised (0 for none).
int RaisedBy(void (*op)(const std::string& dir), bool checkedMode) {
  // A new directory for each call, so what one operation erases, renames or rewrites cannot change
  // the outcome of the next one.
  testsupport::TempDir scratch;
  testsupport::WriteHostFile(scratch.hostFile("data.dat"), std::string(34, 'd'));  // 3 records of 10 and 4 bytes
  testsupport::WriteHostFile(scratch.hostFile("other.dat"), "o");
  testsupport::WriteHostFile(scratch.hostFile("ro.dat"), "r");
  // Mode 0444 takes away the write permission on the host, which the run time is expected to
  // report as error 5 for opening to write, rewriting and erasing.
  chmod(scratch.hostFile("ro.dat").c_str(), 0444);
  std::filesystem::create_directory(scratch.hostFile("adir"));
  FreshFiles();
  // Checked mode here means that the program looks at IOResult itself, so the run time's own
  // raising is switched off.
  rt::IOChecking = !checkedMode;
  int number = 0;
  try {
    op(scratch.dos());
    // With raising on, a failing op never gets here, as the exception carries its number. With
    // raising off, op returns normally and the number is fetched here. An op that succeeds gives 0
    // either way.
    number = rt::IOResult();
  } catch (const rt::ProgramEnd& end) {
    // A raised error must also say where it happened; 0 stands for no address.
    EXPECT_NE(end.address, 0u);
    number = end.code;
  }
  // The op may have changed FileMode, and IOChecking may still be off, which would silence errors
  // in whatever runs next.
  FreshFiles();
  return number;
}

// Makes a scratch directory the current one for each test, so that bare names such as "fresh.dat"
// land in it and can be looked up on the host through dir. The old directory is remembered in
// SetUp and restored in TearDown, which runs before the member dir is destroyed, so the process is
// not standing in the directory at that moment.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be read before the change on the next line, or TearDown would return to the scratch
    // directory.
    home_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.host());
    FreshFiles();
  }
  void TearDown() override {
    FreshFiles();
    std::filesystem::current_path(home_);
  }
  testsupport::TempDir dir;

 private:
  std::filesystem::path home_;
};

TEST_F(Files, FailuresCarryTheDosOrRunTimeNumber) {
  struct Case {
    const char* note;
    // A plain function pointer, so the lambdas in the table can capture nothing; the scratch
    // directory reaches them as the argument.
    void (*op)(const std::string& dir);
    int number;
  };
  using rt::File;
  // Each row is one short program and the number it must end with, 0 for success. For the two
  // reads past the end, data.dat has 34 bytes and records of 10: record 3 starts at byte 30 with
  // only 4 bytes left, and record 9 would start at byte 90, beyond the file, so both give 100.
  const Case cases[] = {
      // clang-format off
      {"reset a missing file", [](const std::string& d) { File f; rt::Assign(f, d + "\\missing.dat"); rt::Reset(f); }, 2},
      {"reset in a missing directory", [](const std::string& d) { File f; rt::Assign(f, d + "\\nodir\\x.dat"); rt::Reset(f); }, 3},
      {"reset a directory", [](const std::string& d) { File f; rt::Assign(f, d + "\\adir"); rt::Reset(f); }, 5},
      {"reset a read-only file for writing", [](const std::string& d) { File f; rt::Assign(f, d + "\\RO.DAT"); rt::Reset(f); }, 5},
      {"reset a read-only file for reading",
       [](const std::string& d) { File f; rt::Assign(f, d + "\\ro.dat"); rt::FileMode = 0; rt::Reset(f); }, 0},
      {"reset a file locked by another program",
       [](const std::string& d) { File f; rt::Assign(f, d + "\\data.dat"); platform::InjectFault(FaultOp::Open, 1, 5); rt::Reset(f); }, 5},
      {"reset an empty name", [](const std::string&) { File f; rt::Assign(f, ""); rt::Reset(f); }, 2},
      {"reset a drive that does not exist", [](const std::string&) { File f; rt::Assign(f, "D:\\X.DAT"); rt::Reset(f); }, 15},
      {"reset on a floppy drive without a disk", [](const std::string&) { File f; rt::Assign(f, "B:\\X.DAT"); rt::Reset(f); }, 21},
      {"rewrite in a missing directory", [](const std::string& d) { File f; rt::Assign(f, d + "\\nodir\\x.dat"); rt::Rewrite(f); }, 3},
      {"rewrite a read-only file", [](const std::string& d) { File f; rt::Assign(f, d + "\\ro.dat"); rt::Rewrite(f); }, 5},
      {"rewrite with no free handle",
       [](const std::string& d) { File f; rt::Assign(f, d + "\\n.dat"); platform::InjectFault(FaultOp::Create, 1, 4); rt::Rewrite(f); }, 4},
      {"read past the end",
       [](const std::string& d) { File f; char b[10]; rt::Assign(f, d + "\\data.dat"); rt::Reset(f, 10); rt::Seek(f, 3); rt::BlockRead(f, b, 1); }, 100},
      {"read beyond the last record",
       [](const std::string& d) { File f; char b[10]; rt::Assign(f, d + "\\data.dat"); rt::Reset(f, 10); rt::Seek(f, 9); rt::BlockRead(f, b, 1); }, 100},
      {"a read fault", [](const std::string& d) {
         File f; char b[10]; rt::Assign(f, d + "\\data.dat"); rt::Reset(f, 10);
         // The fault is set after Reset has succeeded, and its number, 30, must come through to
         // the program unchanged.
         platform::InjectFault(FaultOp::Read, 1, 30); rt::BlockRead(f, b, 1); }, 30},
      {"a full disk", [](const std::string& d) {
         File f; char b[10] = {}; rt::Assign(f, d + "\\new.dat"); rt::Rewrite(f, 10);
         // Only 5 bytes of the 10-byte record find room. No count variable is passed to take the
         // shortfall, so it becomes error 101.
         platform::InjectDiskFull(1, 5); rt::BlockWrite(f, b, 1); }, 101},
      {"a write refused", [](const std::string& d) {
         File f; char b[10] = {}; rt::Assign(f, d + "\\data.dat"); rt::Reset(f, 10);
         // In contrast to the full disk, a write that is refused outright keeps its own number, 5,
         // and does not turn into 101.
         platform::InjectFault(FaultOp::Write, 1, 5); rt::BlockWrite(f, b, 1); }, 5},
      {"not assigned", [](const std::string&) { File f; rt::Reset(f); }, 102},
      {"rewrite not assigned", [](const std::string&) { File f; rt::Rewrite(f); }, 102},
      {"close a closed file", [](const std::string& d) { File f; rt::Assign(f, d + "\\data.dat"); rt::Close(f); }, 103},
      {"read a closed file", [](const std::string& d) { File f; char b[128]; rt::Assign(f, d + "\\data.dat"); rt::BlockRead(f, b, 1); }, 103},
      {"seek a closed file", [](const std::string& d) { File f; rt::Assign(f, d + "\\data.dat"); rt::Seek(f, 0); }, 103},
      {"size of a closed file", [](const std::string& d) { File f; rt::Assign(f, d + "\\data.dat"); rt::FileSize(f); }, 103},
      {"read a file opened for writing only", [](const std::string& d) {
         // FileMode is read when the file is opened, so it has to be set before Reset. The open
         // succeeds and it is the read that fails.
         File f; char b[10]; rt::Assign(f, d + "\\data.dat"); rt::FileMode = 1; rt::Reset(f, 10); rt::BlockRead(f, b, 1); }, 104},
      {"write a file opened for reading only", [](const std::string& d) {
         File f; char b[10] = {}; rt::Assign(f, d + "\\data.dat"); rt::FileMode = 0; rt::Reset(f, 10); rt::BlockWrite(f, b, 1); }, 105},
      {"erase a missing file", [](const std::string& d) { File f; rt::Assign(f, d + "\\missing.dat"); rt::Erase(f); }, 2},
      {"erase a directory", [](const std::string& d) { File f; rt::Assign(f, d + "\\adir"); rt::Erase(f); }, 5},
      {"erase a read-only file", [](const std::string& d) { File f; rt::Assign(f, d + "\\ro.dat"); rt::Erase(f); }, 5},
      {"erase refused", [](const std::string& d) {
         // data.dat exists and is writable, so the 5 can only come from the injected fault.
         File f; rt::Assign(f, d + "\\data.dat"); platform::InjectFault(FaultOp::Delete, 1, 5); rt::Erase(f); }, 5},
      {"erase not assigned", [](const std::string&) { File f; rt::Erase(f); }, 102},
      {"rename a missing file", [](const std::string& d) { File f; rt::Assign(f, d + "\\missing.dat"); rt::Rename(f, d + "\\x.dat"); }, 2},
      {"rename onto another file", [](const std::string& d) { File f; rt::Assign(f, d + "\\data.dat"); rt::Rename(f, d + "\\OTHER.DAT"); }, 5},
      {"rename to another drive", [](const std::string& d) { File f; rt::Assign(f, d + "\\data.dat"); rt::Rename(f, "Z:\\DATA.DAT"); }, 17},
      {"rename refused", [](const std::string& d) {
         File f; rt::Assign(f, d + "\\data.dat"); platform::InjectFault(FaultOp::Rename, 1, 5); rt::Rename(f, d + "\\x.dat"); }, 5},
      {"change to a missing directory", [](const std::string& d) { rt::ChDir(d + "\\nodir"); }, 3},
      {"change to another drive", [](const std::string&) { rt::ChDir("D:\\"); }, 15},
      {"make an existing directory", [](const std::string& d) { rt::MkDir(d + "\\ADIR"); }, 5},
      {"remove a missing directory", [](const std::string& d) { rt::RmDir(d + "\\nodir"); }, 3},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    // The same op must give the same number whether it is thrown or left for IOResult.
    EXPECT_EQ(RaisedBy(c.op, false), c.number) << "raised";
    EXPECT_EQ(RaisedBy(c.op, true), c.number) << "checked mode";
  }
}

// Two call sites of Reset; the side effects keep the compiler from folding them.
volatile int sitesRun = 0;

// Returns the address that a failing Reset reports, or 0 if nothing was raised. It must not be
// inlined: the test calls it twice and expects the same address, while two inlined copies would be
// two places in the program.
__attribute__((noinline)) uint32_t FailingResetHere() {
  rt::File f;
  rt::Assign(f, "C:\\no\\such\\dir\\x.dat");
  sitesRun = sitesRun + 1;
  try {
    rt::Reset(f);
  } catch (const rt::ProgramEnd& end) { return end.address; }
  return 0;
}

// A second place that fails in the same way, so the number is the same and only the address can
// tell it from the first.
__attribute__((noinline)) uint32_t FailingResetThere() {
  rt::File f;
  rt::Assign(f, "C:\\no\\such\\dir\\y.dat");
  sitesRun = sitesRun * 3;
  try {
    rt::Reset(f);
  } catch (const rt::ProgramEnd& end) { return end.address; }
  return 0;
}

// The reported address must belong to the caller. An address taken inside the run time would be
// the same for both functions, and the last check would fail.
TEST_F(Files, TheErrorAddressIsWhereTheProgramCalledTheRunTime) {
  uint32_t first = FailingResetHere(), again = FailingResetHere(), second = FailingResetThere();
  EXPECT_NE(first, 0u);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, second);
}

TEST_F(Files, AfterAFailureInCheckedModeNothingHappensUntilIOResult) {
  rt::IOChecking = false;
  rt::File missing, fresh;
  rt::Assign(missing, "missing.dat");
  rt::Assign(fresh, "fresh.dat");
  rt::Reset(missing);
  // Error 2 from the Reset is still waiting, so this Rewrite does nothing, and the file is not on
  // the disk two lines further down.
  rt::Rewrite(fresh);
  // Eof answers true while an error waits, so a loop that reads until Eof comes to an end instead
  // of running on.
  EXPECT_TRUE(rt::Eof(fresh));
  EXPECT_FALSE(std::filesystem::exists(dir.hostFile("fresh.dat")));
  EXPECT_EQ(rt::IOResult(), 2);
  // Reading the number also clears it, so a second call gives 0 and the same Rewrite now goes
  // through.
  EXPECT_EQ(rt::IOResult(), 0);
  rt::Rewrite(fresh);
  EXPECT_EQ(rt::IOResult(), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.hostFile("fresh.dat")));
  rt::Close(fresh);

  // An error left unread is raised by the next operation once checking is on.
  rt::Reset(missing);
  rt::IOChecking = true;
  // Stands outside the try block: Assign does not raise the waiting error, and the test would fail
  // here if it did.
  rt::Assign(fresh, "second.dat");
  try {
    // Raises 2, the number left by the missing file, although this file could be created. Its own
    // work is not done, so second.dat does not appear.
    rt::Rewrite(fresh);
    ADD_FAILURE() << "no error raised";
  } catch (const rt::ProgramEnd& end) { EXPECT_EQ(end.code, 2); }
  EXPECT_FALSE(std::filesystem::exists(dir.hostFile("second.dat")));
  // Raising the error used it up; nothing is left to be reported a second time.
  EXPECT_EQ(rt::IOResult(), 0);
}

// One record of a typed file. All members are single bytes, so there is no padding and a record
// takes exactly 5 bytes, which the byte strings in the test below depend on.
struct Rec {
  uint8_t number;
  char text[4];
};

TEST_F(Files, TypedFilesReadAndWriteWholeRecords) {
  rt::TypedFile<Rec> f;
  rt::Assign(f, "Records.Dat");
  rt::Rewrite(f);
  for (uint8_t i = 0; i < 3; ++i) {
    Rec r{i, {char('a' + i), 'x', 'y', 'z'}};
    rt::file::Write(f, r);
  }
  EXPECT_EQ(rt::FileSize(f), 3);
  // Sizes and positions count records, not bytes: after three writes both are 3, and their being
  // equal means end of file.
  EXPECT_EQ(rt::FilePos(f), 3);
  EXPECT_TRUE(rt::Eof(f));
  // Record 1 starts at byte 5. Reading it moves the position to 2, with one record still ahead.
  rt::Seek(f, 1);
  Rec r{};
  rt::file::Read(f, r);
  EXPECT_EQ(r.number, 1);
  EXPECT_EQ(std::string(r.text, 4), "bxyz");
  EXPECT_EQ(rt::FilePos(f), 2);
  EXPECT_FALSE(rt::Eof(f));
  rt::Close(f);
  // The length is given because the text starts with a zero byte, at which a plain C string would
  // end. Three records of 5 bytes make 15.
  EXPECT_EQ(testsupport::ReadHostFile(dir.hostFile("Records.Dat")), std::string("\0axyz\1bxyz\2cxyz", 15));

  // A partial record at the end is neither counted nor read.
  testsupport::WriteHostFile(dir.hostFile("Records.Dat"), std::string("\0axyz\1bxyz\2cxyzPQ", 17));
  rt::Reset(f);
  // 17 bytes hold three records of 5, and the 2 left over do not count.
  EXPECT_EQ(rt::FileSize(f), 3);
  rt::Seek(f, 3);
  // Position 3 is byte 15 of 17, so bytes are left and Eof is false, although the position equals
  // FileSize. A loop that goes by Eof alone therefore ends in error 100 on such a file.
  EXPECT_FALSE(rt::Eof(f));
  try {
    rt::file::Read(f, r);
    ADD_FAILURE() << "partial record read";
  } catch (const rt::ProgramEnd& end) { EXPECT_EQ(end.code, 100); }
  // The failed read left the file open; closing a file that is not open would raise 103.
  rt::Close(f);
}

TEST_F(Files, BlockTransfersWithACountReportWhatWasDone) {
  testsupport::WriteHostFile(dir.hostFile("blocks.dat"), "AAAABBBBCCCCDD");
  rt::File f;
  rt::Assign(f, "BLOCKS.DAT");
  rt::Reset(f, 4);
  char buf[40] = {};
  // A value that no transfer here gives, so a count that was never stored would show.
  uint16_t done = 99;
  // Ten records of 4 are asked for and 14 bytes are there: three whole records are reported, yet
  // the two odd bytes reach the buffer as well. As the caller passes a count, the shortfall is not
  // an error.
  rt::BlockRead(f, buf, 10, &done);
  EXPECT_EQ(done, 3);
  EXPECT_EQ(std::string(buf, 14), "AAAABBBBCCCCDD");
  rt::BlockRead(f, buf, 1, &done);
  EXPECT_EQ(done, 0);

  rt::Seek(f, 1);
  // The write starts at byte 4 and has room for 6 bytes, so "xxxxyy" replaces bytes 4 to 9 and the
  // old "CCDD" stays behind it. The partial record is on the disk but is not counted.
  platform::InjectDiskFull(1, 6);
  rt::BlockWrite(f, "xxxxyyyyzzzz", 3, &done);
  EXPECT_EQ(done, 1);  // six bytes fit: one whole record
  platform::ClearFaults();
  EXPECT_EQ(testsupport::ReadHostFile(dir.hostFile("blocks.dat")), "AAAAxxxxyyCCDD");
  // For DOS a write of zero bytes means cutting the file at the position, so a count of 0 must not
  // be passed on as such a write.
  rt::BlockWrite(f, buf, 0, &done);  // writes nothing and cuts nothing
  EXPECT_EQ(testsupport::ReadHostFile(dir.hostFile("blocks.dat")).size(), 14u);
  rt::Close(f);
}

TEST_F(Files, LargeTransfersGoThroughInPieces) {
  // 1085 times 100 is 108500 bytes, more than the 65535 that a 16-bit DOS byte count can express,
  // so one call here cannot be one DOS transfer.
  constexpr uint16_t Size = 1085, Count = 100;
  std::string data(std::size_t(Size) * Count, '\0');
  // The first term alone repeats every 256 bytes, so the second shifts it by one every 251. Byte
  // 65536 thus holds 5 where byte 0 holds 0, and a piece put 64K away from its place is noticed.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7 + i / 251);
  rt::File f;
  rt::Assign(f, "big.dat");
  rt::Rewrite(f, Size);
  rt::BlockWrite(f, data.data(), Count);
  EXPECT_EQ(rt::FileSize(f), Count);
  rt::Seek(f, 0);
  std::string back(data.size(), '\0');
  rt::BlockRead(f, back.data(), Count);
  // Compared as a plain truth value, so a failure does not print both long strings.
  EXPECT_TRUE(back == data);
  rt::Flush(f);
  rt::Close(f);
  EXPECT_TRUE(testsupport::ReadHostFile(dir.hostFile("big.dat")) == data);
}

// With records of 2 bytes, position 1 is byte 2, so of "aabbcc" only "aa" is kept. FileSize must
// show the cut at once, before the file is closed.
TEST_F(Files, TruncateCutsAtThePosition) {
  rt::File f;
  rt::Assign(f, "cut.dat");
  rt::Rewrite(f, 2);
  rt::BlockWrite(f, "aabbcc", 3);
  rt::Seek(f, 1);
  rt::Truncate(f);
  EXPECT_EQ(rt::FileSize(f), 1);
  rt::Close(f);
  EXPECT_EQ(testsupport::ReadHostFile(dir.hostFile("cut.dat")), "aa");
}

TEST_F(Files, ResetOfAnOpenFileClosesItFirst) {
  testsupport::WriteHostFile(dir.hostFile("twice.dat"), "x");
  rt::File f;
  rt::Assign(f, "twice.dat");
  rt::Reset(f);
  int first = f.handle;
  rt::Reset(f);
  // DOS hands out the lowest free handle, so getting the same number again shows that the old one
  // was given back before the new open.
  EXPECT_EQ(f.handle, first);
  uint8_t index = platform::JobFileTable()[f.handle];
  // The job file table leads from the handle to the system's entry for the open file; a count of 1
  // means that no earlier open still holds it.
  EXPECT_EQ(platform::SftReferenceCount(index), 1);
  rt::Close(f);
  EXPECT_EQ(f.state, rt::FileState::Closed);
}

TEST_F(Files, SharingBitsInFileModeAreAccepted) {
  testsupport::WriteHostFile(dir.hostFile("shared.dat"), "0123456789");
  rt::File f;
  rt::Assign(f, "shared.dat");
  rt::FileMode = 0x42;  // read and write, deny none
  rt::Reset(f, 1);
  // The value is 0x40 for sharing plus 2 for access, and the state must follow from the access
  // part alone.
  EXPECT_EQ(f.state, rt::FileState::InOut);
  rt::BlockWrite(f, "A", 1);
  rt::Close(f);
  EXPECT_EQ(testsupport::ReadHostFile(dir.hostFile("shared.dat")), "A123456789");
}

// Replaces a file on the host while the run time has it open. A file marked writesUnderItsName
// must then refuse with error 32, as its data would go to a file that the name no longer reaches.
// A hard link, old.dat, keeps the first file readable after its name is gone, so the test can see
// what was still written to it.
TEST_F(Files, AFileThatWritesUnderItsNameWritesNothingOnceAnotherFileTookTheName) {
  struct Case {
    const char* name;
    bool underItsName;
    void (*before)(rt::File&);  // while the name still leads to the file
    void (*after)(rt::File&);   // once another file has taken it
    int error;
    // In the second row the first write has reached the file and the second waits in the buffer.
    // Close then fails to write it, so the file has "A" at the front but still "1" behind it.
    std::string old;  // what the file renamed away then holds
  } cases[] = {
      {"a write", true, [](rt::File&) {}, [](rt::File& f) { rt::BlockWrite(f, "A", 1); }, 32, "0123456789"},
      {"a write that waited in the buffer", true,
       [](rt::File& f) {
         rt::BlockWrite(f, "A", 1);
         rt::BlockWrite(f, "B", 1);
       },
       [](rt::File& f) { rt::Close(f); }, 32, "A123456789"},
      {"a cut", true, [](rt::File& f) { rt::Seek(f, 4); }, [](rt::File& f) { rt::Truncate(f); }, 32, "0123456789"},
      {"a file not bound to its name writes into the file it holds", false, [](rt::File&) {},
       [](rt::File& f) { rt::BlockWrite(f, "A", 1); }, 0, "A123456789"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteHostFile(dir.hostFile("events.dat"), "0123456789");
    // Making a hard link fails if the name exists, and the round before left one. Removing a file
    // that is not there is no error, so the first round passes too.
    std::filesystem::remove(dir.hostFile("old.dat"));
    std::filesystem::create_hard_link(dir.hostFile("events.dat"), dir.hostFile("old.dat"));
    rt::File f;
    rt::Assign(f, "EVENTS.DAT");
    f.writesUnderItsName = c.underItsName;
    rt::Reset(f, 1);
    c.before(f);
    // Another program copies the file and renames the copy over it.
    testsupport::WriteHostFile(dir.hostFile("copy.dat"), "copied");
    // Only the name moves to the new file; the open handle keeps the old one.
    std::filesystem::rename(dir.hostFile("copy.dat"), dir.hostFile("events.dat"));
    // Off just for the step under test, so its error lands in IOResult rather than ending the loop
    // with an exception.
    rt::IOChecking = false;
    c.after(f);
    EXPECT_EQ(rt::IOResult(), c.error);
    rt::IOChecking = true;
    // One row closes the file itself, and a second Close would raise 103.
    if (f.state != rt::FileState::Closed) rt::Close(f);
    EXPECT_EQ(testsupport::ReadHostFile(dir.hostFile("events.dat")), "copied");
    EXPECT_EQ(testsupport::ReadHostFile(dir.hostFile("old.dat")), c.old);
  }
  // Opened through a link, the file is still the one its name opens.
  std::filesystem::create_symlink(dir.hostFile("events.dat"), dir.hostFile("link.dat"));
  rt::File f;
  rt::Assign(f, "LINK.DAT");
  f.writesUnderItsName = true;
  rt::Reset(f, 1);
  rt::BlockWrite(f, "L", 1);
  rt::Close(f);
  // The last round left "copied" in events.dat, and the one byte written through the link replaces
  // its first letter.
  EXPECT_EQ(testsupport::ReadHostFile(dir.hostFile("events.dat")), "Lopied");
}

TEST_F(Files, AFileResetUnsharedIsReadBesideAnyOpenAndStandsAgainstNone) {
  testsupport::WriteHostFile(dir.hostFile("held.dat"), "0123456789");
  rt::File held, reader;
  rt::Assign(held, "held.dat");
  // Deny all would normally turn away any further open of the file, which is what makes the
  // reader's open below worth testing.
  rt::FileMode = platform::ShareDenyAll | platform::OpenReadWrite;
  rt::Reset(held, 1);
  rt::FileMode = platform::OpenReadWrite;
  rt::Assign(reader, "held.dat");
  rt::ResetUnshared(reader, 1);
  // FileMode asks for reading and writing at this point, but ResetUnshared opens for reading all
  // the same.
  EXPECT_EQ(reader.state, rt::FileState::Input);
  char bytes[10];
  rt::BlockRead(reader, bytes, 10);
  EXPECT_EQ(std::string(bytes, 10), "0123456789");
  rt::IOChecking = false;
  rt::BlockWrite(reader, "x", 1);
  EXPECT_EQ(rt::IOResult(), 105) << "for reading only";
  rt::IOChecking = true;
  rt::Close(held);
  // Held by the reader, the file opens in compatibility mode and deny all.
  rt::FileMode = platform::ShareDenyAll | platform::OpenReadWrite;
  // Checking is on again, so a refusal because of the reader, which is still open, would be thrown
  // and fail the test.
  rt::Reset(held, 1);
  rt::Close(held);
  rt::Close(reader);
}

TEST_F(Files, EraseAndRenameWorkOnTheAssignedName) {
  std::filesystem::create_directory(dir.hostFile("Archive"));
  testsupport::WriteHostFile(dir.hostFile("move.dat"), "payload");
  rt::File f;
  rt::Assign(f, "MOVE.DAT");
  // The directory is given as "archive" but stands on the host as "Archive": names are matched
  // without regard to case, while f.name keeps the text as it was given.
  rt::Rename(f, "archive\\Moved.Dat");
  EXPECT_EQ(f.name, "archive\\Moved.Dat");
  EXPECT_EQ(testsupport::ReadHostFile(dir.hostFile("Archive/Moved.Dat")), "payload");
  rt::Reset(f, 1);  // the new name is the file's name now
  // Seven bytes with a record size of 1.
  EXPECT_EQ(rt::FileSize(f), 7);
  rt::Close(f);
  rt::Erase(f);
  EXPECT_FALSE(std::filesystem::exists(dir.hostFile("Archive/Moved.Dat")));
}

TEST_F(Files, DirectoriesAndDrives) {
  std::filesystem::create_directory(dir.hostFile("Work"));
  std::string upper = dir.dos();
  // Converted to uint8_t first, as toupper is undefined for negative values, which a plain char
  // can have.
  for (char& c : upper) c = char(std::toupper(uint8_t(c)));
  rt::ChDir(upper + "\\WORK");
  // Entered in capitals, the directory is given back as it is spelled on the host. Drive 0 means
  // the current one, 3 means C:.
  EXPECT_EQ(rt::GetDir(0), dir.dos() + "\\Work");
  EXPECT_EQ(rt::GetDir(3), dir.dos() + "\\Work");
  rt::ChDir("..");
  EXPECT_EQ(rt::GetDir(0), dir.dos());

  // A bare drive letter changes the drive only.
  rt::ChDir("z:");
  EXPECT_EQ(platform::Int21_19_GetCurrentDrive(), platform::DriveZ);
  EXPECT_EQ(rt::GetDir(0), "Z:\\");
  EXPECT_EQ(rt::GetDir(3), dir.dos());  // C: keeps its directory
  rt::ChDir("C:");
  EXPECT_EQ(rt::GetDir(0), dir.dos());
  // Drive 5 is E:, and asking for its directory gives the root without an error.
  EXPECT_EQ(rt::GetDir(5), "E:\\");

  rt::MkDir("Made");
  EXPECT_TRUE(std::filesystem::is_directory(dir.hostFile("Made")));
  rt::RmDir("MADE");
  EXPECT_FALSE(std::filesystem::exists(dir.hostFile("Made")));
}

}  // namespace
