// Which file a handle or a name is, and the stamp that tells a rewrite by a
// program without locks from a change that leaves the data as it was.
#include "platform/dos/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "platform/dos/dos_files.h"
#include "tests/platform/dos/dos_fixture.h"

using namespace platform;

namespace {

class FileIdentityTest : public DosTest {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    MakeFile("e.dat", "abcdefgh");
  }
  std::string Host() const { return dir.hostFile("e.dat"); }
  uint16_t Open() {
    DosResult r = Int21_3D_Open(dir.dosFile("e.dat"), OpenReadWrite);
    EXPECT_TRUE(r.ok());
    return uint16_t(r.value);
  }
  // A write by a program that takes no locks, at a place of the file.
  void WriteAt(off_t at, const std::string& bytes) {
    int fd = open(Host().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), at), ssize_t(bytes.size()));
    close(fd);
  }
};

TEST_F(FileIdentityTest, AChangeOfWhatTheHostKeepsOfTheFileIsNoRewrite) {
  struct stat st;
  ASSERT_EQ(stat(Host().c_str(), &st), 0);
  struct Case {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"chmod", [&] { ASSERT_EQ(chmod(Host().c_str(), 0640), 0); }},
      {"chown to its owner", [&] { ASSERT_EQ(chown(Host().c_str(), st.st_uid, st.st_gid), 0); }},
      {"a new access time",
       [&] {
         timespec times[2] = {{12345, 0}, {0, UTIME_OMIT}};
         ASSERT_EQ(utimensat(AT_FDCWD, Host().c_str(), times, 0), 0);
       }},
      {"a second link", [&] { ASSERT_EQ(link(Host().c_str(), dir.hostFile("second.dat").c_str()), 0); }},
      {"the second link removed", [&] { ASSERT_EQ(unlink(dir.hostFile("second.dat").c_str()), 0); }},
  };
  uint16_t h = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileStamp before = SettledStampOf(h);
    ASSERT_EQ(before.size, 8);
    c.change();
    EXPECT_TRUE(StampOf(h) == before);
  }
  Int21_3E_Close(h);
}

TEST_F(FileIdentityTest, EveryRewriteShowsInTheStampAtOnce) {
  struct Case {
    const char* name;
    std::function<void()> rewrite;
  } cases[] = {
      {"the same length, in place", [&] { WriteAt(2, "XY"); }},
      {"the same bytes again", [&] { WriteAt(2, "XY"); }},
      {"appended", [&] { WriteAt(8, "ij"); }},
      {"cut", [&] { ASSERT_EQ(truncate(Host().c_str(), 4), 0); }},
      {"cut and written to its old length (cp over it)",
       [&] {
         ASSERT_EQ(truncate(Host().c_str(), 0), 0);
         WriteAt(0, "abcd");
       }},
  };
  uint16_t h = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken right after the rewrite before it: a write in the same tick of
    // the host's clock must show all the same.
    FileStamp before = SettledStampOf(h);
    c.rewrite();
    EXPECT_FALSE(StampOf(h) == before);
  }
  // A write through DOS, and one right after it.
  FileStamp before = SettledStampOf(h);
  ASSERT_EQ(Int21_40_Write(h, "1", 1).value, 1u);
  FileStamp between = SettledStampOf(h);
  EXPECT_FALSE(between == before);
  ASSERT_EQ(Int21_40_Write(h, "2", 1).value, 1u);
  EXPECT_FALSE(StampOf(h) == between);
  Int21_3E_Close(h);
}

TEST_F(FileIdentityTest, OneFileUnderEveryNameAndHandleAndNoOtherFile) {
  uint16_t a = Open(), b = Open();
  ASSERT_EQ(link(Host().c_str(), dir.hostFile("hard.dat").c_str()), 0);
  ASSERT_EQ(symlink(Host().c_str(), dir.hostFile("soft.dat").c_str()), 0);
  MakeFile("other.dat", "abcdefgh");
  EXPECT_TRUE(SameFile(IdentityOfHandle(a), IdentityOfHandle(b)));
  EXPECT_TRUE(SameFile(IdentityOfHandle(a), IdentityOfHostName(Host())));
  EXPECT_TRUE(SameFile(IdentityOfHandle(a), IdentityOfHostName(dir.hostFile("hard.dat"))));
  EXPECT_FALSE(SameFile(IdentityOfHandle(a), IdentityOfHostName(dir.hostFile("soft.dat"))))
      << "a link is a name of its own, not followed";
  EXPECT_FALSE(SameFile(IdentityOfHandle(a), IdentityOfHostName(dir.hostFile("other.dat"))));
  // What is no file is nobody's, not even its own.
  EXPECT_FALSE(IdentityOfHostName(dir.hostFile("missing.dat")).known);
  EXPECT_FALSE(SameFile(IdentityOfHostName(dir.hostFile("missing.dat")), IdentityOfHostName(dir.hostFile("gone.dat"))));
  EXPECT_FALSE(SameFile(IdentityOfHandle(0), IdentityOfHandle(0))) << "standard input";
  EXPECT_FALSE(SameFile(IdentityOfHandle(a), IdentityOfHandle(19))) << "no handle open";

  // The name leads to the handle's file until another file takes its place.
  EXPECT_TRUE(NameLeadsTo(dir.dosFile("E.DAT"), a));
  EXPECT_FALSE(NameLeadsTo(dir.dosFile("soft.dat"), a));
  // An open of the name would open it, through the link too.
  EXPECT_TRUE(NameOpens(dir.dosFile("E.DAT"), a));
  EXPECT_TRUE(NameOpens(dir.dosFile("soft.dat"), a));
  EXPECT_FALSE(NameOpens(dir.dosFile("other.dat"), a));
  ASSERT_EQ(rename(dir.hostFile("other.dat").c_str(), Host().c_str()), 0);
  EXPECT_FALSE(NameLeadsTo(dir.dosFile("e.dat"), a));
  EXPECT_FALSE(NameOpens(dir.dosFile("e.dat"), a));
  EXPECT_FALSE(NameOpens(dir.dosFile("soft.dat"), a)) << "the link leads to the new file";
  EXPECT_TRUE(SameFile(IdentityOfHandle(a), IdentityOfHandle(b))) << "both hold the file renamed away";
  Int21_3E_Close(a);
  Int21_3E_Close(b);
}

}  // namespace
