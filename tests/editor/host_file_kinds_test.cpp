// The editor on the kinds of files a Linux host has and DOS never had:
// links, pipes, devices, sockets, directories, files longer than a DOS
// length can say, a rebuild file planted by someone else. Each gives the
// right record count or the report with its number, never hangs, and
// changes no file it should not.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "editor/event_file.h"
#include "platform/dos/dos_faults.h"
#include "platform/host/headless.h"
#include "runtime/files.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/key_script.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using editor::EventRecord;

constexpr uint64_t kRecord = sizeof(EventRecord);

// What a directory entry is, as far as anyone could notice: kind, rights,
// owner, link target, size, and the bytes of a small file.
struct Entry {
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  off_t size = 0;
  ino_t inode = 0;
  std::string link;
  std::string bytes;
  bool operator==(const Entry&) const = default;
};

std::map<std::string, Entry> Snapshot(const std::string& dir) {
  std::map<std::string, Entry> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    struct stat st;
    std::string path = e.path().string();
    if (lstat(path.c_str(), &st) != 0) continue;
    Entry& x = out[e.path().filename().string()];
    x.mode = st.st_mode;
    x.uid = st.st_uid;
    x.gid = st.st_gid;
    x.size = S_ISREG(st.st_mode) ? st.st_size : 0;
    x.inode = st.st_ino;
    if (S_ISLNK(st.st_mode)) x.link = fs::read_symlink(e.path()).string();
    if (S_ISREG(st.st_mode) && st.st_size < (1 << 20)) x.bytes = testsupport::ReadHostFile(path);
  }
  return out;
}

// Everything but the named entries is as it was.
void ExpectUnchangedBut(const std::map<std::string, Entry>& before, const std::map<std::string, Entry>& after,
                        const std::vector<std::string>& changed) {
  auto skip = [&](const std::string& name) {
    for (const auto& c : changed)
      if (c == name) return true;
    return false;
  };
  for (const auto& [name, entry] : before)
    if (!skip(name)) {
      auto it = after.find(name);
      ASSERT_NE(it, after.end()) << name << " is gone";
      EXPECT_TRUE(it->second == entry) << name << " changed";
    }
  for (const auto& [name, entry] : after)
    if (!skip(name)) { EXPECT_TRUE(before.count(name)) << name << " appeared"; }
}

void MakeSparse(const std::string& path, uint64_t length) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, off_t(length)), 0);
  close(fd);
}

void MakeSocket(const std::string& path) {
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  path.copy(addr.sun_path, path.size());
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(s);  // the entry stays
}

// A device node like the system's /dev/zero, where the process may make
// one; false where it may not.
bool MakeZeroDevice(const std::string& path) { return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0; }

class HostFileKinds : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    home = fs::current_path();
    rt::ChDir(dir.dos());  // the import file's name is typed relative to it
    testsupport::WriteHostFile(dir.hostFile("OTHER.DAT"), Bytes(Numbered(2)));
    chmod(dir.hostFile("OTHER.DAT").c_str(), 0600);
  }
  void TearDown() override {
    fs::current_path(home);
    EditorTest::TearDown();
  }

  // PIVARA started on the name: the records it counts, or the exit code
  // of its report.
  struct Outcome {
    std::optional<int32_t> count;  // shown as "1/count"
    std::optional<int> exitCode;
  };
  Outcome Start(const std::string& name, const std::vector<Keys>& keys = {}) {
    Script(keys);
    editor::EventFileName = name;
    std::optional<int> code = RunPivara({name});
    Outcome o;
    if (code) {
      o.exitCode = *code;
      return o;
    }
    std::string position = Text(18, 15, 20);
    std::size_t slash = position.find('/');
    if (position.rfind("1/", 0) == 0 && slash != std::string::npos) o.count = std::stoi(position.substr(slash + 1));
    return o;
  }

  fs::path home;
};

// The event file as each kind of host file: the count shown, or the
// report, and every other file of the directory untouched.
TEST_F(HostFileKinds, EachKindOfEventFileGivesItsCountOrTheReport) {
  struct Case {
    const char* note;
    std::function<bool(const std::string&)> make;  // false: cannot be made here
    std::optional<int32_t> count;
    std::optional<int> exitCode;
  } cases[] = {
      // clang-format off
      {"a file", [](const std::string& p) { testsupport::WriteHostFile(p, Bytes(Numbered(3))); return true; }, 3, {}},
      {"a link to a file",
       [&](const std::string& p) { return symlink((dir.host() + "/OTHER.DAT").c_str(), p.c_str()) == 0; }, 2, {}},
      {"a link that leads nowhere", [](const std::string& p) { return symlink("MISSING.DAT", p.c_str()) == 0; }, {}, 2},
      {"a second name of a file", [&](const std::string& p) { return link(dir.hostFile("OTHER.DAT").c_str(), p.c_str()) == 0; },
       2, {}},
      {"a pipe", [](const std::string& p) { return mkfifo(p.c_str(), 0644) == 0; }, {}, 5},
      {"a device", MakeZeroDevice, {}, 5},
      {"a directory", [](const std::string& p) { return fs::create_directory(p); }, {}, 5},
      {"a socket", [](const std::string& p) { MakeSocket(p); return true; }, {}, 5},
      {"2^31 - 1 bytes", [](const std::string& p) { MakeSparse(p, (1ull << 31) - 1); return true; },
       int32_t(((1ull << 31) - 1) / kRecord), {}},
      {"2^31 bytes", [](const std::string& p) { MakeSparse(p, 1ull << 31); return true; },
       int32_t((1ull << 31) / kRecord), {}},
      {"2^32 - 1 bytes", [](const std::string& p) { MakeSparse(p, (1ull << 32) - 1); return true; },
       int32_t(((1ull << 32) - 1) / kRecord), {}},
      {"2^32 bytes", [](const std::string& p) { MakeSparse(p, 1ull << 32); return true; }, {}, 5},
      {"4,294,970,551 bytes", [](const std::string& p) { MakeSparse(p, 4294970551ull); return true; }, {}, 5},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    std::string host = dir.hostFile("EVENTS.DAT");
    fs::remove_all(host);
    if (!c.make(host)) continue;  // no device nodes for this process
    auto before = Snapshot(dir.host());
    Outcome o = Start(dir.dosFile("EVENTS.DAT"), {KeyEnter});
    EXPECT_EQ(o.count, c.count);
    EXPECT_EQ(o.exitCode, c.exitCode);
    ExpectUnchangedBut(before, Snapshot(dir.host()), {});
    fs::remove_all(host);
  }
}

// The system's own device by its full name: refused at the start, so no
// deletion can ever rename a file over it.
TEST_F(HostFileKinds, ASystemDeviceIsNoEventFile) {
  struct stat before, after;
  ASSERT_EQ(stat("/dev/zero", &before), 0);
  Outcome o = Start("C:\\dev\\zero", {KeyEnter});
  EXPECT_EQ(o.exitCode, 5);
  ASSERT_EQ(stat("/dev/zero", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_ino, before.st_ino);
}

// A deletion through a link rebuilds the file it leads to, beside that
// file; the link stays a link.
TEST_F(HostFileKinds, ADeletionThroughALinkReplacesTheFileItLeadsTo) {
  fs::create_directory(dir.hostFile("DATA"));
  testsupport::WriteHostFile(dir.hostFile("DATA/REAL.DAT"), Bytes(Numbered(3)));
  ASSERT_EQ(symlink("DATA/REAL.DAT", dir.hostFile("EVENTS.DAT").c_str()), 0);
  auto before = Snapshot(dir.host());
  Outcome o = Start(dir.dosFile("EVENTS.DAT"), {KeyDel, "j"});
  EXPECT_EQ(o.count, 2);
  EXPECT_TRUE(testsupport::ReadHostFile(dir.hostFile("DATA/REAL.DAT")) == Bytes({Numbered(3)[1], Numbered(3)[2]}));
  EXPECT_TRUE(fs::is_symlink(dir.hostFile("EVENTS.DAT")));
  EXPECT_EQ(fs::read_symlink(dir.hostFile("EVENTS.DAT")), "DATA/REAL.DAT");
  EXPECT_FALSE(fs::exists(dir.hostFile("DATA/PIVARA.TMP")));
  EXPECT_FALSE(fs::exists(dir.hostFile("PIVARA.TMP")));
  ExpectUnchangedBut(before, Snapshot(dir.host()), {"DATA"});
}

// The rebuild gives the event file a copy of its own: its other name keeps
// the old records.
TEST_F(HostFileKinds, ADeletionGivesAFileWithTwoNamesACopyOfItsOwn) {
  testsupport::WriteHostFile(dir.hostFile("EVENTS.DAT"), Bytes(Numbered(3)));
  ASSERT_EQ(link(dir.hostFile("EVENTS.DAT").c_str(), dir.hostFile("SECOND.DAT").c_str()), 0);
  Outcome o = Start(dir.dosFile("EVENTS.DAT"), {KeyDel, "j"});
  EXPECT_EQ(o.count, 2);
  EXPECT_TRUE(EventFileBytes() == Bytes({Numbered(3)[1], Numbered(3)[2]}));
  EXPECT_TRUE(EventFileBytes("SECOND.DAT") == Bytes(Numbered(3)));
}

// A PIVARA.TMP put there before a deletion: a plain file is removed and the
// deletion goes on; anything else ends it with the report before a byte is
// written, and nothing changes, above all not the file a link leads to.
TEST_F(HostFileKinds, APlantedRebuildFileIsNeverFollowed) {
  std::string victim = dir.hostFile("victim.txt");
  struct Case {
    const char* note;
    std::function<bool(const std::string&)> plant;
    std::optional<int> exitCode;  // none: the deletion went through
  } cases[] = {
      // clang-format off
      {"a stale plain file", [](const std::string& p) { testsupport::WriteHostFile(p, "stale"); return true; }, {}},
      {"a second name of another file", [&](const std::string& p) { return link(victim.c_str(), p.c_str()) == 0; }, {}},
      {"a link to another file", [&](const std::string& p) { return symlink(victim.c_str(), p.c_str()) == 0; }, 5},
      {"a link that leads nowhere",
       [&](const std::string& p) { return symlink(dir.hostFile("created.txt").c_str(), p.c_str()) == 0; }, 5},
      {"a directory", [](const std::string& p) { return fs::create_directory(p); }, 5},
      {"a pipe", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; }, 5},
      {"a device", MakeZeroDevice, 5},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    testsupport::WriteHostFile(victim, "private");
    chmod(victim.c_str(), 0600);
    testsupport::WriteHostFile(dir.hostFile("EVENTS.DAT"), Bytes(Numbered(3)));
    std::string planted = dir.hostFile("PIVARA.TMP");
    if (!c.plant(planted)) {
      fs::remove_all(planted);
      continue;
    }
    auto before = Snapshot(dir.host());
    Outcome o = Start(dir.dosFile("EVENTS.DAT"), {KeyDel, "j", KeyEnter});
    auto after = Snapshot(dir.host());
    EXPECT_EQ(o.exitCode, c.exitCode);
    if (c.exitCode) {
      EXPECT_TRUE(EventFileBytes() == Bytes(Numbered(3)));
      ExpectUnchangedBut(before, after, {});
    } else {
      EXPECT_EQ(o.count, 2);
      EXPECT_TRUE(EventFileBytes() == Bytes({Numbered(3)[1], Numbered(3)[2]}));
      EXPECT_FALSE(after.count("PIVARA.TMP"));
      ExpectUnchangedBut(before, after, {"EVENTS.DAT", "PIVARA.TMP"});
    }
    EXPECT_EQ(testsupport::ReadHostFile(victim), "private");
    EXPECT_FALSE(fs::exists(dir.hostFile("created.txt")));
    fs::remove_all(planted);
  }
}

// Importing from each kind of file: a file or a link to one is copied;
// what DOS could not have is a file that is not there.
TEST_F(HostFileKinds, ImportFromEachKindOfFile) {
  struct Case {
    const char* note;
    std::function<bool(const std::string&)> make;
    bool copied;
  } cases[] = {
      // clang-format off
      {"a file", [](const std::string& p) { testsupport::WriteHostFile(p, Bytes(Numbered(2))); return true; }, true},
      {"a link to a file", [&](const std::string& p) { return symlink("OTHER.DAT", p.c_str()) == 0; }, true},
      {"a link that leads nowhere", [](const std::string& p) { return symlink("MISSING.DAT", p.c_str()) == 0; }, false},
      {"a pipe", [](const std::string& p) { return mkfifo(p.c_str(), 0644) == 0; }, false},
      {"a device", MakeZeroDevice, false},
      {"a directory", [](const std::string& p) { return fs::create_directory(p); }, false},
      {"a socket", [](const std::string& p) { MakeSocket(p); return true; }, false},
      {"2^32 bytes", [](const std::string& p) { MakeSparse(p, 1ull << 32); return true; }, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    std::string host = dir.hostFile("IMPORT.DAT");
    fs::remove_all(host);
    if (!c.make(host)) continue;
    testsupport::WriteHostFile(dir.hostFile("EVENTS.DAT"), Bytes(Numbered(3)));
    auto before = Snapshot(dir.host());
    // Alt-I, the name, all records; a key for the closing wait or the notice.
    Outcome o = Start(dir.dosFile("EVENTS.DAT"), {Ext(23), "import.dat", KeyEnter, "a", KeyEnter});
    EXPECT_EQ(o.count, c.copied ? 5 : 3);
    if (!c.copied) { EXPECT_TRUE(EventFileBytes() == Bytes(Numbered(3))); }
    ExpectUnchangedBut(before, Snapshot(dir.host()), {"EVENTS.DAT"});
    fs::remove_all(host);
  }
}

// A deletion that root runs on another user's file leaves it theirs, with
// its rights.
TEST_F(HostFileKinds, TheReplacedFileKeepsItsOwnerGroupAndRights) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  std::string host = dir.hostFile("EVENTS.DAT");
  testsupport::WriteHostFile(host, Bytes(Numbered(3)));
  const uid_t nobody = 65534;
  const gid_t nogroup = 65534;
  ASSERT_EQ(chown(host.c_str(), nobody, nogroup), 0);
  ASSERT_EQ(chmod(host.c_str(), 0640), 0);
  Outcome o = Start(dir.dosFile("EVENTS.DAT"), {KeyDel, "j"});
  EXPECT_EQ(o.count, 2);
  struct stat st;
  ASSERT_EQ(stat(host.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, nobody);
  EXPECT_EQ(st.st_gid, nogroup);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A new event file on a full disk: no file of less than a record is left,
// so the next start creates it again.
TEST_F(HostFileKinds, ANewEventFileAppearsOnlyWhole) {
  struct Case {
    const char* note;
    std::function<void()> inject;
    int exitCode;
  } cases[] = {
      {"the disk is full", [] { platform::InjectDiskFull(1, 100); }, 101},
      {"the write fails", [] { platform::InjectFault(platform::FaultOp::Write, 1, 29); }, 29},
      {"the rename fails", [] { platform::InjectFault(platform::FaultOp::Rename, 1, 5); }, 5},
  };
  // A name DOS cannot hold fails only at the rename.
  EXPECT_EQ(Start(dir.dosFile("A<B.DAT"), {KeyEnter}).exitCode, 3);
  EXPECT_FALSE(fs::exists(dir.hostFile("PIVARA.TMP")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    fs::remove(dir.hostFile("NEW.DAT"));
    c.inject();
    Outcome o = Start(dir.dosFile("NEW.DAT"), {KeyEnter});
    platform::ClearFaults();
    EXPECT_EQ(o.exitCode, c.exitCode);
    EXPECT_FALSE(fs::exists(dir.hostFile("NEW.DAT")));
    EXPECT_FALSE(fs::exists(dir.hostFile("PIVARA.TMP"))) << "the file it was made in is left";
    Outcome again = Start(dir.dosFile("NEW.DAT"));
    EXPECT_EQ(again.count, 1);
    EXPECT_EQ(fs::file_size(dir.hostFile("NEW.DAT")), kRecord);
  }
}

}  // namespace
}  // namespace editortest
