// The DOS services on the host's own kinds of files: what DOS could not
// have is refused with error 5, without opening, truncating or waiting on
// it; lengths stay within 32 bits.
#include "platform/dos/dos_file_kinds.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/bios/keyboard.h"
#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_idle.h"
#include "platform/hardware/presenter.h"
#include "platform/host/headless.h"
#include "tests/platform/dos/dos_fixture.h"

using namespace platform;

namespace {

namespace fs = std::filesystem;

class DosFileKinds : public DosTest {
 protected:
  std::string Host(const std::string& n) const { return dir.hostFile(n); }
  std::string Name(const std::string& n) const { return dir.dosFile(n); }
};

void MakeSparse(const std::string& path, uint64_t length) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, off_t(length)), 0);
  close(fd);
}

TEST_F(DosFileKinds, OnlyFilesDosCouldHaveOpen) {
  MakeFile("file.dat", "abc");
  ASSERT_EQ(symlink("file.dat", Host("link.dat").c_str()), 0);
  ASSERT_EQ(symlink("missing.dat", Host("dangling.dat").c_str()), 0);
  ASSERT_EQ(mkfifo(Host("pipe").c_str(), 0644), 0);
  MakeSparse(Host("big.dat"), 1ull << 32);
  MakeSparse(Host("edge.dat"), (1ull << 32) - 1);
  struct Case {
    const char* name;
    uint16_t open, create;  // the errors of 3Dh and 3Ch, 0 = opened
  } cases[] = {
      {"file.dat", 0, 0},
      {"link.dat", 0, 0},
      {"dangling.dat", DosError::FileNotFound, DosError::AccessDenied},
      {"pipe", DosError::AccessDenied, DosError::AccessDenied},
      {"big.dat", DosError::AccessDenied, DosError::AccessDenied},
      {"edge.dat", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct stat before;
    ASSERT_EQ(lstat(Host(c.name).c_str(), &before), 0);
    DosResult r = Int21_3D_Open(Name(c.name), OpenReadWrite);
    EXPECT_EQ(r.error, c.open);
    if (r.ok()) Int21_3E_Close(uint16_t(r.value));
    if (std::string(c.name) == "edge.dat") continue;  // a create would cut it
    r = Int21_3C_Create(Name(c.name));
    EXPECT_EQ(r.error, c.create);
    if (r.ok()) Int21_3E_Close(uint16_t(r.value));
  }
  EXPECT_FALSE(fs::exists(Host("missing.dat"))) << "a create went through the dangling link";
  EXPECT_EQ(fs::file_size(Host("big.dat")), 1ull << 32) << "the long file was cut";
  EXPECT_TRUE(fs::is_fifo(Host("pipe")));
  DosResult r = Int21_3D_Open("C:\\dev\\null", OpenRead);
  EXPECT_EQ(r.error, DosError::AccessDenied);
}

TEST_F(DosFileKinds, NothingIsWrittenPastTheLastPositionDosCanReach) {
  MakeSparse(Host("edge.dat"), (1ull << 32) - 100);
  DosResult h = Int21_3D_Open(Name("edge.dat"), OpenReadWrite);
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(Int21_42_Seek(uint16_t(h.value), SeekEnd, 0).value, 0xFFFFFFFFu - 99);
  std::string bytes(1085, 'x');
  DosResult w = Int21_40_Write(uint16_t(h.value), bytes.data(), uint16_t(bytes.size()));
  EXPECT_EQ(w.error, 0);
  EXPECT_EQ(w.value, 99u);
  w = Int21_40_Write(uint16_t(h.value), bytes.data(), 1);
  EXPECT_EQ(w.value, 0u);
  Int21_3E_Close(uint16_t(h.value));
  EXPECT_EQ(fs::file_size(Host("edge.dat")), 0xFFFFFFFFull);
}

TEST_F(DosFileKinds, ACreateOfANewFileNeverFollowsALink) {
  MakeFile("victim.txt", "private");
  ASSERT_EQ(symlink("victim.txt", Host("link.tmp").c_str()), 0);
  ASSERT_EQ(symlink("created.txt", Host("dangling.tmp").c_str()), 0);
  EXPECT_EQ(Int21_5B_CreateNew(Name("link.tmp")).error, DosError::FileExists);
  EXPECT_EQ(Int21_5B_CreateNew(Name("dangling.tmp")).error, DosError::FileExists);
  EXPECT_EQ(Content("victim.txt"), "private");
  EXPECT_FALSE(fs::exists(Host("created.txt")));
}

// Deleting, renaming and replacing touch only plain files: a link is never
// removed in its file's place, nor a file renamed over a link or a device.
TEST_F(DosFileKinds, MovesAndDeletionsTakeOnlyPlainFiles) {
  MakeFile("file.dat", "abc");
  MakeFile("new.dat", "new");
  ASSERT_EQ(symlink("file.dat", Host("link.dat").c_str()), 0);
  ASSERT_EQ(mkfifo(Host("pipe").c_str(), 0644), 0);
  EXPECT_EQ(Int21_41_Delete(Name("link.dat")).error, DosError::AccessDenied);
  EXPECT_EQ(Int21_41_Delete(Name("pipe")).error, DosError::AccessDenied);
  EXPECT_EQ(Int21_56_Rename(Name("pipe"), Name("pipe2")).error, DosError::AccessDenied);
  EXPECT_EQ(ReplaceFile(Name("new.dat"), Name("link.dat")).error, DosError::AccessDenied);
  EXPECT_EQ(ReplaceFile(Name("new.dat"), Name("pipe")).error, DosError::AccessDenied);
  EXPECT_EQ(ReplaceFile(Name("link.dat"), Name("other.dat")).error, DosError::AccessDenied);
  EXPECT_TRUE(fs::is_symlink(Host("link.dat")));
  EXPECT_TRUE(fs::is_fifo(Host("pipe")));
  EXPECT_EQ(Content("file.dat"), "abc");
  EXPECT_EQ(Content("new.dat"), "new");
}

TEST_F(DosFileKinds, TheTrueNameOfALinkIsTheFileItLeadsTo) {
  MakeDir("data");
  MakeFile("data/real.dat", "abc");
  ASSERT_EQ(symlink("data/real.dat", Host("link.dat").c_str()), 0);
  std::string full;
  ASSERT_TRUE(Int21_60_Truename(Name("link.dat"), full).ok());
  std::string real;
  ASSERT_TRUE(Int21_60_Truename(Name("data\\real.dat"), real).ok());
  EXPECT_EQ(full, real);
  ASSERT_TRUE(Int21_60_Truename(Name("data\\real.dat"), full).ok());
  EXPECT_EQ(full, Name("data\\real.dat"));
}

}  // namespace

namespace {

// A file made by create unique is a scratch file, often in a shared
// temporary directory: only its owner may read it, whatever the umask.
TEST_F(DosFileKinds, AUniqueFileIsItsOwnersAlone) {
  mode_t old = umask(0);
  std::string path = dir.dos();
  DosResult r = Int21_5A_CreateUnique(path);
  umask(old);
  ASSERT_TRUE(r.ok());
  Int21_3E_Close(uint16_t(r.value));
  std::string host = dir.host() + path.substr(path.rfind('\\'));
  host[dir.host().size()] = '/';
  struct stat st;
  ASSERT_EQ(stat(host.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace

namespace {

// Whether the process still holds a file that no name leads to any more.
bool HoldsARemovedFile() {
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    std::string target = std::filesystem::read_symlink(e.path(), ec).string();
    if (!ec && target.find("old.dat (deleted)") != std::string::npos) return true;
  }
  return false;
}

// The replaced file is freed at the program's next wait for input, not
// inside the replacement; its name leads to the new file at once. Both
// waits do it: DOS's idle call and the BIOS key read, whose busy hook DOS
// took over at power-on.
TEST_F(DosFileKinds, AReplacedFileIsLetGoOfAtTheNextWait) {
  struct {
    const char* wait;
    std::function<void()> run;
  } waits[] = {
      {"the idle call", [] { platform::IdleUntilInput(0); }},
      {"the key read",
       [] {
         platform::host::StartHeadless();
         platform::host::ScriptKey('a');
         EXPECT_EQ(platform::Int16_00_ReadKey() & 0xFF, 'a');
       }},
  };
  for (const auto& w : waits) {
    SCOPED_TRACE(w.wait);
    MakeFile("old.dat", std::string(4096, 'o'));
    MakeFile("new.dat", "new");
    ASSERT_TRUE(ReplaceFile(Name("new.dat"), Name("old.dat")).ok());
    EXPECT_EQ(Content("old.dat"), "new");
    EXPECT_TRUE(HoldsARemovedFile());
    w.run();
    EXPECT_FALSE(HoldsARemovedFile());
  }
}

}  // namespace
