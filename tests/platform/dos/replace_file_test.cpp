// Renaming a file over another in one step, and telling whether two handles
// lead to the same host file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_faults.h"
#include "platform/dos/dos_files.h"
#include "tests/platform/dos/dos_fixture.h"

namespace {

using namespace platform;

// Runs ReplaceFile on files in the fixture's directory and compares the identities of open handles
// with SameFile. The calls under test get DOS paths from Name, while setup and checks reach the
// same files from the host side through dir.hostFile, so a result is not judged only by the code
// that produced it.
class ReplaceFileTest : public DosTest {
 protected:
  std::string Name(const std::string& n) const { return dir.dosFile(n); }
  // A failed open is recorded but does not stop the test, so the value returned is a handle only
  // if that check passed. The caller has to close it.
  uint16_t Open(const std::string& name) {
    DosResult r = Int21_3D_Open(name, OpenRead);
    EXPECT_EQ(r.error, 0) << name;
    return uint16_t(r.value);
  }
};

TEST_F(ReplaceFileTest, TheTargetGetsTheNewDataAndTheSourceIsGone) {
  MakeFile("new.tmp", "new data");
  MakeFile("events.dat", "old data, longer");
  // Set on the source alone, so finding it on events.dat afterwards shows that the attribute came
  // along with the new file.
  Int21_4301_SetAttributes(Name("new.tmp"), AttrHidden);
  ASSERT_EQ(ReplaceFile(Name("NEW.TMP"), Name("EVENTS.DAT")).error, 0);
  EXPECT_EQ(Content("events.dat"), "new data");
  EXPECT_FALSE(HostExists("new.tmp"));
  EXPECT_FALSE(HostExists("EVENTS.DAT")) << "the target keeps its spelling on disk";
  EXPECT_EQ(Int21_4300_GetAttributes(Name("events.dat")).value, AttrHidden);

  // A missing target is simply made, in the spelling asked for.
  ASSERT_EQ(ReplaceFile(Name("events.dat"), Name("Fresh.Dat")).error, 0);
  EXPECT_EQ(Content("Fresh.Dat"), "new data");
  EXPECT_FALSE(HostExists("events.dat"));
}

TEST_F(ReplaceFileTest, TheNewFileKeepsTheAccessRightsOfTheOneItReplaces) {
  MakeFile("new.tmp", "new");
  MakeFile("private.dat", "old");
  // Both modes are set outright, so the umask has no say. Because they differ, 0600 at the end can
  // only come from the file replaced.
  chmod(dir.hostFile("new.tmp").c_str(), 0644);
  chmod(dir.hostFile("private.dat").c_str(), 0600);
  ASSERT_EQ(ReplaceFile(Name("new.tmp"), Name("private.dat")).error, 0);
  struct stat st;
  ASSERT_EQ(stat(dir.hostFile("private.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ReplaceFileTest, FailuresLeaveBothFilesAsTheyWere) {
  MakeFile("new.tmp", "new");
  MakeFile("keep.dat", "keep");
  MakeFile("locked.dat", "locked");
  // A POSIX rename asks for write permission on the directory, not on the target, so the refusal
  // expected for this file needs a check of the target itself.
  chmod(dir.hostFile("locked.dat").c_str(), 0444);
  MakeDir("adir");
  struct Case {
    std::string from, to;
    uint16_t error;
  };
  // The rows share their files: new.tmp is the source in five of them, so a row that wrongly
  // succeeded would upset those after it.
  const Case cases[] = {
      {Name("none.tmp"), Name("keep.dat"), DosError::FileNotFound},
      {Name("nodir\\new.tmp"), Name("keep.dat"), DosError::PathNotFound},
      {Name("new.tmp"), Name("nodir\\keep.dat"), DosError::PathNotFound},
      {Name("new.tmp"), Name("locked.dat"), DosError::AccessDenied},
      {Name("new.tmp"), Name("adir"), DosError::AccessDenied},
      {Name("adir"), Name("keep.dat"), DosError::AccessDenied},
      {Name("new.tmp"), "Z:\\KEEP.DAT", DosError::NotSameDevice},
      {"Z:\\COMMAND.COM", "Z:\\OTHER.COM", DosError::AccessDenied},
      {Name("new.tmp"), "D:\\KEEP.DAT", DosError::InvalidDrive},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.to);
    EXPECT_EQ(ReplaceFile(c.from, c.to).error, c.error);
  }
  // Armed after the table, so that no row can use up the one fault. The names are good ones, which
  // leaves the fault as the only reason to fail.
  InjectFault(FaultOp::Rename, 1, DosError::AccessDenied);
  EXPECT_EQ(ReplaceFile(Name("new.tmp"), Name("keep.dat")).error, DosError::AccessDenied) << "the fault hook";
  EXPECT_EQ(Content("new.tmp"), "new");
  EXPECT_EQ(Content("keep.dat"), "keep");
  EXPECT_EQ(Content("locked.dat"), "locked");
  EXPECT_TRUE(std::filesystem::is_directory(dir.hostFile("adir")));
  // Once the hook has had its call, the same replacement goes through.
  EXPECT_EQ(ReplaceFile(Name("new.tmp"), Name("keep.dat")).error, 0);
  EXPECT_EQ(Content("keep.dat"), "new");
}

TEST_F(ReplaceFileTest, AFileReplacedByItselfStaysAsItIs) {
  MakeFile("same.dat", "same");
  // Two spellings lead to one file here. Removing the target before the rename would lose the
  // data.
  EXPECT_EQ(ReplaceFile(Name("same.dat"), Name("SAME.DAT")).error, 0);
  EXPECT_EQ(Content("same.dat"), "same");
}

TEST_F(ReplaceFileTest, HandlesOfOneFileUnderAnyName) {
  MakeFile("events.dat", "x");
  MakeFile("other.dat", "y");
  // An open follows the link, so the handle gets the identity of events.dat, not of the link.
  ASSERT_EQ(symlink(dir.hostFile("events.dat").c_str(), dir.hostFile("soft.dat").c_str()), 0);
  ASSERT_EQ(link(dir.hostFile("events.dat").c_str(), dir.hostFile("hard.dat").c_str()), 0);
  uint16_t events = Open(Name("events.dat"));
  struct Case {
    std::string name;
    bool same;
  } cases[] = {
      {Name("events.dat"), true}, {Name("EVENTS.DAT"), true}, {Name(".\\Events.Dat"), true},
      {Name("soft.dat"), true},   {Name("hard.dat"), true},   {Name("other.dat"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint16_t h = Open(c.name);
    EXPECT_EQ(SameFile(IdentityOfHandle(events), IdentityOfHandle(h)), c.same);
    // Asked both ways round, since the answer must not depend on the order.
    EXPECT_EQ(SameFile(IdentityOfHandle(h), IdentityOfHandle(events)), c.same);
    Int21_3E_Close(h);
  }
  EXPECT_FALSE(SameFile(IdentityOfHandle(events), IdentityOfHandle(19))) << "a handle not open";
  // Equal arguments are not enough: SameFile holds only between identities of actual files.
  EXPECT_FALSE(SameFile(IdentityOfHandle(0), IdentityOfHandle(0))) << "standard input is no file";
  EXPECT_FALSE(SameFile(IdentityOfHandle(events), IdentityOfHandle(200)));
}

}  // namespace
