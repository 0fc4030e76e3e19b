// File sharing: the sharing modes of two opens of one file, in one program
// and in two, the locks going with the close or the end of the process,
// creates and deletes that meet an open file, and the stamp that shows what
// a program without locks did to an open file.
#include "platform/dos/dos_sharing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_faults.h"
#include "platform/dos/dos_files.h"
#include "tests/platform/dos/dos_fixture.h"
#include "tests/support/stopped_process.h"

using namespace platform;

namespace {

constexpr uint8_t kShares[] = {ShareCompatibility, ShareDenyAll, ShareDenyWrite, ShareDenyRead, ShareDenyNone};
constexpr uint8_t kAccesses[] = {OpenRead, OpenWrite, OpenReadWrite};

// DOS's table for two opens of a file by one program: the first open in a
// row, the second in a column, each in the order compatibility, deny all,
// deny write, deny read, deny none and within them read, write, both. Y the
// second open succeeds, N it fails with 5, C it is a sharing violation
// (32), R it succeeds when the file has the read-only attribute and is
// else a sharing violation.
constexpr const char* kTable[15] = {
    "YYY CCC RCC CCC RCC",  // compatibility read
    "YYY CCC CCC CCC CCC",  // compatibility write
    "YYY CCC CCC CCC CCC",  // compatibility read/write
    "CCC NNN NNN NNN NNN",  // deny all read
    "CCC NNN NNN NNN NNN",  // deny all write
    "CCC NNN NNN NNN NNN",  // deny all read/write
    "RCC NNN YNN NNN YNN",  // deny write read
    "CCC NNN NNN YNN YNN",  // deny write write
    "CCC NNN NNN NNN YNN",  // deny write read/write
    "CCC NNN NYN NNN NYN",  // deny read read
    "CCC NNN NNN NYN NYN",  // deny read write
    "CCC NNN NNN NNN NYN",  // deny read read/write
    "RCC NNN YYY NNN YYY",  // deny none read
    "CCC NNN NNN YYY YYY",  // deny none write
    "CCC NNN NNN NNN YYY",  // deny none read/write
};

uint8_t ModeOf(int index) { return uint8_t(kShares[index / 3] | kAccesses[index % 3]); }

char Cell(int first, int second) { return kTable[first][second + second / 3]; }

// An open of the file by another process, held until it is let go.
class OtherProcess {
 public:
  OtherProcess(const std::string& name, uint8_t mode)
      : process_([&](const testsupport::StoppedProcess::Stop& stop) {
          stop(Int21_3D_Open(name, mode).error);
          return 0;
        }),
        error_(process_.WaitUntilStopped().value_or(0xFFFF)) {}
  uint16_t error() const { return uint16_t(error_); }
  void LetGo() { process_.Finish(); }
  void Kill() { process_.Kill(); }

 private:
  testsupport::StoppedProcess process_;
  int error_;
};

class DosSharing : public DosTest {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    MakeFile("shared.dat", "abcdef");
  }
  std::string Shared() const { return dir.dosFile("shared.dat"); }
  uint16_t Open(uint8_t mode) {
    DosResult r = Int21_3D_Open(Shared(), mode);
    return r.error;
  }
  uint16_t OpenAndClose(uint8_t mode) {
    DosResult r = Int21_3D_Open(Shared(), mode);
    if (r.ok()) Int21_3E_Close(uint16_t(r.value));
    return r.error;
  }
};

uint16_t Expected(char cell, bool readOnlyFile) {
  switch (cell) {
    case 'Y': return 0;
    case 'N': return DosError::AccessDenied;
    case 'R': return readOnlyFile ? 0 : SharingViolation;
    default: return SharingViolation;
  }
}

TEST_F(DosSharing, TwoOpensInOneProgramFollowDosTable) {
  for (int first = 0; first < 15; ++first) {
    for (int second = 0; second < 15; ++second) {
      DosResult held = Int21_3D_Open(Shared(), ModeOf(first));
      ASSERT_TRUE(held.ok()) << first;
      EXPECT_EQ(OpenAndClose(ModeOf(second)), Expected(Cell(first, second), false))
          << "first " << std::hex << int(ModeOf(first)) << ", second " << int(ModeOf(second));
      Int21_3E_Close(uint16_t(held.value));
    }
  }
}

TEST_F(DosSharing, AReadOnlyFileOpenedForReadingInCompatibilityModeCountsAsDenyWrite) {
  ASSERT_TRUE(Int21_4301_SetAttributes(Shared(), AttrReadOnly).ok());
  const int reads[] = {0, 6, 12};  // compatibility, deny write and deny none, for reading
  for (int first : reads) {
    for (int second : reads) {
      DosResult held = Int21_3D_Open(Shared(), ModeOf(first));
      ASSERT_TRUE(held.ok());
      EXPECT_EQ(OpenAndClose(ModeOf(second)), Expected(Cell(first, second), true)) << first << " " << second;
      Int21_3E_Close(uint16_t(held.value));
    }
  }
  // Deny read still keeps it out.
  DosResult held = Int21_3D_Open(Shared(), ShareDenyRead | OpenRead);
  ASSERT_TRUE(held.ok());
  EXPECT_EQ(OpenAndClose(OpenRead), SharingViolation);
  Int21_3E_Close(uint16_t(held.value));
}

TEST_F(DosSharing, AnotherProgramMeetsTheSameTableButCompatibilityModeKeepsItOut) {
  struct Case {
    uint8_t theirs, ours;
    uint16_t error;
  };
  const Case cases[] = {
      {ShareCompatibility | OpenReadWrite, ShareCompatibility | OpenReadWrite, SharingViolation},
      {ShareCompatibility | OpenRead, ShareCompatibility | OpenRead, SharingViolation},
      {ShareCompatibility | OpenRead, ShareDenyNone | OpenRead, SharingViolation},
      {ShareDenyNone | OpenRead, ShareCompatibility | OpenRead, SharingViolation},
      {ShareDenyNone | OpenReadWrite, ShareDenyNone | OpenReadWrite, 0},
      {ShareDenyWrite | OpenRead, ShareDenyNone | OpenRead, 0},
      {ShareDenyWrite | OpenRead, ShareDenyNone | OpenWrite, DosError::AccessDenied},
      {ShareDenyAll | OpenRead, ShareDenyNone | OpenRead, DosError::AccessDenied},
      {ShareDenyRead | OpenWrite, ShareDenyNone | OpenWrite, 0},
  };
  for (const Case& c : cases) {
    OtherProcess other(Shared(), c.theirs);
    ASSERT_EQ(other.error(), 0);
    EXPECT_EQ(Open(c.ours), c.error) << std::hex << int(c.theirs) << " then " << int(c.ours);
    InitDosFiles();  // our handle goes, theirs stays
  }
  // A read-only file: both count as deny write for reading.
  ASSERT_TRUE(Int21_4301_SetAttributes(Shared(), AttrReadOnly).ok());
  OtherProcess reader(Shared(), OpenRead);
  ASSERT_EQ(reader.error(), 0);
  EXPECT_EQ(OpenAndClose(OpenRead), 0);
}

TEST_F(DosSharing, TheLocksGoWithTheLastHandleOrTheProcess) {
  DosResult first = Int21_3D_Open(Shared(), ShareDenyAll | OpenReadWrite);
  ASSERT_TRUE(first.ok());
  DosResult dup = Int21_45_Dup(uint16_t(first.value));
  ASSERT_TRUE(dup.ok());
  ASSERT_TRUE(Int21_3E_Close(uint16_t(first.value)).ok());
  EXPECT_EQ(OpenAndClose(ShareDenyNone | OpenRead), DosError::AccessDenied) << "the duplicate still holds it";
  ASSERT_TRUE(Int21_3E_Close(uint16_t(dup.value)).ok());
  EXPECT_EQ(OpenAndClose(ShareDenyNone | OpenRead), 0);

  {
    OtherProcess other(Shared(), ShareCompatibility | OpenReadWrite);
    ASSERT_EQ(other.error(), 0);
    EXPECT_EQ(OpenAndClose(OpenReadWrite), SharingViolation);
    other.Kill();
    EXPECT_EQ(OpenAndClose(OpenReadWrite), 0) << "a process that was killed holds nothing";
  }
  // The refused open took no locks: it keeps out no one.
  DosResult held = Int21_3D_Open(Shared(), ShareDenyWrite | OpenRead);
  ASSERT_TRUE(held.ok());
  EXPECT_EQ(Open(ShareDenyNone | OpenWrite), DosError::AccessDenied);
  Int21_3E_Close(uint16_t(held.value));
  OtherProcess after(Shared(), ShareDenyAll | OpenReadWrite);
  EXPECT_EQ(after.error(), 0);
}

TEST_F(DosSharing, ACreateMeetingAnOpenFileLeavesItWhole) {
  OtherProcess other(Shared(), ShareDenyNone | OpenRead);
  ASSERT_EQ(other.error(), 0);
  EXPECT_EQ(Int21_3C_Create(Shared()).error, SharingViolation);
  EXPECT_EQ(Content("shared.dat"), "abcdef") << "not cut";
  other.LetGo();
  DosResult made = Int21_3C_Create(Shared());
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(Content("shared.dat"), "");
  // The created file is held in compatibility mode.
  OtherProcess late(Shared(), ShareDenyNone | OpenRead);
  EXPECT_EQ(late.error(), SharingViolation);
}

TEST_F(DosSharing, ARefusalIsTriedAgainAsOftenAs440BSays) {
  OtherProcess other(Shared(), ShareCompatibility | OpenReadWrite);
  ASSERT_EQ(other.error(), 0);
  int tries = 0;
  auto countTries = [&](int most) {
    tries = 0;
    for (int nth = 1; nth <= most; ++nth) InjectBefore(FaultOp::SharingRetry, nth, [&] { ++tries; });
  };
  countTries(10);
  EXPECT_EQ(Open(OpenReadWrite), SharingViolation);
  EXPECT_EQ(tries, DefaultSharingRetries) << "DOS's own count after a power-on";
  for (uint16_t retries : {0, 1, 7}) {
    SCOPED_TRACE(retries);
    ClearFaults();
    ASSERT_TRUE(Int21_440B_SetSharingRetry(0, retries).ok());
    countTries(20);
    EXPECT_EQ(Open(OpenReadWrite), SharingViolation);
    EXPECT_EQ(tries, retries);
    EXPECT_EQ(Int21_3C_Create(Shared()).error, SharingViolation);
    EXPECT_EQ(tries, 2 * retries) << "a create is tried again too";
  }
  EXPECT_EQ(Content("shared.dat"), "abcdef");
  // A fault at a try ends the tries with its error.
  ClearFaults();
  InjectFault(FaultOp::SharingRetry, 1, DosError::AccessDenied);
  EXPECT_EQ(Open(OpenReadWrite), DosError::AccessDenied);
}

TEST_F(DosSharing, AFileLetGoOfWhileTheRefusalIsTriedAgainOpens) {
  ASSERT_TRUE(Int21_440B_SetSharingRetry(1, 5).ok());
  struct Case {
    const char* name;
    std::function<uint16_t()> open;
    std::string after;
  } cases[] = {
      {"open", [&] { return OpenAndClose(OpenReadWrite); }, "abcdef"},
      {"create",
       [&] {
         DosResult r = Int21_3C_Create(Shared());
         if (r.ok()) Int21_3E_Close(uint16_t(r.value));
         return r.error;
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OtherProcess other(Shared(), ShareDenyNone | OpenRead);
    ASSERT_EQ(other.error(), 0);
    InjectBefore(FaultOp::SharingRetry, 2, [&] { other.LetGo(); });
    EXPECT_EQ(c.open(), 0);
    EXPECT_EQ(Content("shared.dat"), c.after);
  }
}

TEST_F(DosSharing, AnUnsharedReaderStandsAgainstNoOpenAndNoOpenAgainstIt) {
  {
    OtherProcess other(Shared(), ShareDenyAll | OpenReadWrite);
    ASSERT_EQ(other.error(), 0);
    DosResult r = OpenUnshared(Shared());
    ASSERT_TRUE(r.ok()) << r.error;
    char bytes[8] = {};
    EXPECT_EQ(Int21_3F_Read(uint16_t(r.value), bytes, 8).value, 6u);
    EXPECT_EQ(std::string(bytes), "abcdef");
    EXPECT_EQ(Int21_40_Write(uint16_t(r.value), "x", 1).error, DosError::AccessDenied) << "for reading only";
    Int21_3E_Close(uint16_t(r.value));
  }
  DosResult held = OpenUnshared(Shared());
  ASSERT_TRUE(held.ok());
  for (uint8_t mode : {uint8_t(ShareCompatibility | OpenReadWrite), uint8_t(ShareDenyAll | OpenReadWrite)}) {
    OtherProcess other(Shared(), mode);
    EXPECT_EQ(other.error(), 0) << std::hex << int(mode);
  }
  EXPECT_EQ(OpenAndClose(ShareDenyAll | OpenReadWrite), 0) << "nor in this program";
  EXPECT_EQ(OpenUnshared(dir.dosFile("missing.dat")).error, DosError::FileNotFound);
}

TEST_F(DosSharing, DeleteIfUnusedLeavesAFileAnotherProgramHolds) {
  {
    OtherProcess other(Shared(), ShareDenyNone | OpenRead);
    ASSERT_EQ(other.error(), 0);
    EXPECT_EQ(DeleteIfUnused(Shared()), SharingViolation);
    EXPECT_TRUE(HostExists("shared.dat"));
  }
  EXPECT_EQ(DeleteIfUnused(Shared()), 0);
  EXPECT_FALSE(HostExists("shared.dat"));
  EXPECT_EQ(DeleteIfUnused(Shared()), DosError::FileNotFound);
  // No link is followed or removed, nor anything else that is no file.
  MakeFile("target.dat", "keep");
  ASSERT_EQ(symlink(dir.hostFile("target.dat").c_str(), dir.hostFile("link.dat").c_str()), 0);
  EXPECT_EQ(DeleteIfUnused(dir.dosFile("link.dat")), DosError::AccessDenied);
  EXPECT_TRUE(HostExists("link.dat"));
  EXPECT_EQ(Content("target.dat"), "keep");
  MakeDir("adir");
  EXPECT_EQ(DeleteIfUnused(dir.dosFile("adir")), DosError::AccessDenied);
}

// The holder waited for ends its rebuild: its file takes another name, then
// it lets go. The name is free then, and the file under its new name stays.
TEST_F(DosSharing, DeleteIfUnusedWaitsForAHolderThatTakesTheFileAway) {
  ASSERT_TRUE(Int21_440B_SetSharingRetry(1, 50).ok());
  struct Case {
    const char* name;
    std::function<void()> meanwhile;
    uint16_t result;
    bool named;  // whether shared.dat is there afterwards
  } cases[] = {
      // clang-format off
      {"let go", [] {}, 0, false},
      {"renamed away", [&] { ASSERT_EQ(rename(dir.hostFile("shared.dat").c_str(), dir.hostFile("moved.dat").c_str()), 0); },
       0, false},
      {"another file put there", [&] {
         ASSERT_EQ(rename(dir.hostFile("shared.dat").c_str(), dir.hostFile("moved.dat").c_str()), 0);
         // clang-format on
         MakeFile("shared.dat", "theirs");
       },
       SharingViolation, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFile("shared.dat", "abcdef");
    std::remove(dir.hostFile("moved.dat").c_str());
    OtherProcess other(Shared(), ShareDenyNone | OpenRead);
    ASSERT_EQ(other.error(), 0);
    InjectBefore(FaultOp::SharingRetry, 2, [&] {
      c.meanwhile();
      other.LetGo();
    });
    EXPECT_EQ(DeleteIfUnused(Shared()), c.result);
    EXPECT_EQ(HostExists("shared.dat"), c.named);
    if (HostExists("moved.dat")) { EXPECT_EQ(Content("moved.dat"), "abcdef"); }
    ClearFaults();
  }
}

// Another program at the name while the deletion holds the file, before
// it looks at the name and between that look and the deletion: only the
// file held is ever deleted, and a file of another program under the name
// is left with 32.
TEST_F(DosSharing, DeleteIfUnusedDeletesOnlyTheFileItHolds) {
  struct Case {
    const char* name;
    std::function<void()> meanwhile;
    uint16_t result;
    const char* named;  // what shared.dat holds afterwards; null: gone
    bool moved;         // whether moved.dat holds the file held
  } cases[] = {
      // clang-format off
      {"nothing", [] {}, 0, nullptr, false},
      {"removed", [&] { ASSERT_EQ(unlink(dir.hostFile("shared.dat").c_str()), 0); }, 0, nullptr, false},
      {"renamed away", [&] { ASSERT_EQ(rename(dir.hostFile("shared.dat").c_str(), dir.hostFile("moved.dat").c_str()), 0); },
       0, nullptr, true},
      {"another file renamed over it", [&] {
         MakeFile("theirs.dat", "theirs");
         // clang-format on
         ASSERT_EQ(rename(dir.hostFile("theirs.dat").c_str(), dir.hostFile("shared.dat").c_str()), 0);
         // clang-format off
       }, SharingViolation, "theirs", false},
      {"renamed away and another file made there", [&] {
         ASSERT_EQ(rename(dir.hostFile("shared.dat").c_str(), dir.hostFile("moved.dat").c_str()), 0);
         // clang-format on
         MakeFile("shared.dat", "theirs");
         // clang-format off
       }, SharingViolation, "theirs", true},
      {"removed and another file made there", [&] {
         ASSERT_EQ(unlink(dir.hostFile("shared.dat").c_str()), 0);
         // clang-format on
         MakeFile("shared.dat", "theirs");
         // clang-format off
       }, SharingViolation, "theirs", false},
      {"opened by another program", [&] {
         OtherProcess other(Shared(), ShareDenyNone | OpenReadWrite);
         // clang-format on
         EXPECT_EQ(other.error(), SharingViolation) << "the file held is no longer shared";
       },
       0, nullptr, false},
  };
  for (FaultOp at : {FaultOp::DeleteHeld, FaultOp::Delete}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (at == FaultOp::Delete ? ", after the look" : ", before the look"));
      MakeFile("shared.dat", "abcdef");
      std::remove(dir.hostFile("moved.dat").c_str());
      bool reached = false;
      InjectBefore(at, 1, [&] {
        reached = true;
        c.meanwhile();
      });
      EXPECT_EQ(DeleteIfUnused(Shared()), c.result);
      EXPECT_TRUE(reached);
      EXPECT_EQ(HostExists("shared.dat"), c.named != nullptr);
      if (c.named) { EXPECT_EQ(Content("shared.dat"), c.named); }
      EXPECT_EQ(HostExists("moved.dat"), c.moved);
      if (c.moved) { EXPECT_EQ(Content("moved.dat"), "abcdef"); }
      // Nothing else is left in the directory.
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.host()), {}),
                (c.named ? 1 : 0) + (c.moved ? 1 : 0));
      ClearFaults();
    }
  }
  // A fault there ends the deletion with its error, the file left.
  MakeFile("shared.dat", "abcdef");
  InjectFault(FaultOp::DeleteHeld, 1, DosError::AccessDenied);
  EXPECT_EQ(DeleteIfUnused(Shared()), DosError::AccessDenied);
  EXPECT_EQ(Content("shared.dat"), "abcdef");
  EXPECT_EQ(DeleteIfUnused(Shared()), 0);
  EXPECT_FALSE(HostExists("shared.dat"));
}

TEST_F(DosSharing, TheStampShowsWhatAProgramWithoutLocksDid) {
  DosResult held = Int21_3D_Open(Shared(), OpenRead);
  ASSERT_TRUE(held.ok());
  uint16_t h = uint16_t(held.value);
  FileStamp before = StampOf(h);
  EXPECT_EQ(before.size, 6);
  EXPECT_TRUE(StampOf(h) == before);
  EXPECT_TRUE(NameLeadsTo(Shared(), h));
  int fd = open(dir.hostFile("shared.dat").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "gh", 2), 2);
  close(fd);
  FileStamp after = StampOf(h);
  EXPECT_EQ(after.size, 8);
  EXPECT_FALSE(after == before);
  // Another file put in its place: the name leads elsewhere now.
  MakeFile("other.dat", "x");
  ASSERT_EQ(rename(dir.hostFile("other.dat").c_str(), dir.hostFile("shared.dat").c_str()), 0);
  EXPECT_FALSE(NameLeadsTo(Shared(), h));
  EXPECT_EQ(StampOf(h).size, 8) << "the stamp is of the file held";
  EXPECT_EQ(StampOf(99).size, -1);
}

}  // namespace
