// The files that the nodes of a BBS share: the log and the drop file,
// while another node holds them, makes them, or writes them at the same
// moment. Another node is another open of the file through DOS (it meets
// this one's sharing mode as another program's would), or, for many at
// once, processes of their own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "door/door_core.h"
#include "door/door_files.h"
#include "door/drop_files.h"
#include "door/system_log.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_faults.h"
#include "platform/dos/dos_files.h"
#include "platform/drivers/multitasker_probes.h"
#include "platform/hardware/clock.h"
#include "runtime/files.h"
#include "runtime/program_end.h"
#include "tests/support/support.h"

namespace {

using platform::FaultOp;

class SharedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::FreshMachine();
    platform::SetEnvironmentProfile(platform::ProfilePlainDos());
    rt::IOChecking = true;
    door::DoorInit();
    door::TakeTurnsWithOtherNodes();  // as at the start of remote mode
    door::ResetDropFile();
    door::NodeNumber = 7;
    door::LogFileName = dir.dosFile("DOORDEMO.LOG");
    door::ExitInfoPath = dir.dosFile("EXITINFO.BBS");
  }
  void TearDown() override {
    NeighboursDone();
    rt::ResetProgramEnd();
  }
  // The other nodes go about their business: whatever they still hold
  // they let go of.
  void NeighboursDone() {
    platform::ClearFaults();
    for (uint16_t h : held) platform::Int21_3E_Close(h);
    held.clear();
  }

  // Another node opens the file in its mode just before this node's next
  // open, and lets go of it while this node waits for it.
  void HeldAtTheNextOpen(const std::string& name, uint8_t mode) {
    platform::InjectBefore(FaultOp::Open, 1, [this, name, mode] {
      platform::DosResult r = platform::Int21_3D_Open(dir.dosFile(name), mode);
      ASSERT_TRUE(r.ok()) << r.error;
      LetGoWhileRefused(uint16_t(r.value));
    });
  }
  // The file is missing at this node's open; another node makes it with
  // these bytes just before this node's create, and still holds it (deny
  // all) for a moment.
  void MadeByAnotherNode(const std::string& name, const std::string& bytes) {
    platform::InjectBeforeCreate(1, [this, name, bytes](const std::string&) {
      platform::DosResult made = platform::Int21_5B_CreateNew(dir.dosFile(name));
      ASSERT_TRUE(made.ok()) << made.error;
      platform::Int21_40_Write(uint16_t(made.value), bytes.data(), uint16_t(bytes.size()));
      platform::Int21_3E_Close(uint16_t(made.value));
      platform::DosResult r = platform::Int21_3D_Open(dir.dosFile(name), door::ReadWriteDenyAll);
      ASSERT_TRUE(r.ok()) << r.error;
      LetGoWhileRefused(uint16_t(r.value));
    });
  }
  void LetGoWhileRefused(uint16_t handle) {
    held.push_back(handle);
    platform::InjectBefore(FaultOp::SharingRetry, 1, [this, handle] {
      platform::Int21_3E_Close(handle);
      std::erase(held, handle);
    });
  }
  std::string Read(const std::string& name) { return testsupport::ReadHostFile(dir.hostFile(name)); }

  testsupport::TempDir dir;
  std::vector<uint16_t> held;
};

std::string OlderLines(int count) {
  std::string lines;
  for (int i = 1; i <= count; ++i) lines += "> 01-Dec 10:00:00 RA02 older line " + std::to_string(i) + "\r\n";
  return lines;
}

TEST_F(SharedFiles, ALineReachesTheLogBehindEveryOlderLineWhateverAnotherNodeDoes) {
  const std::string older = OlderLines(30);
  struct Case {
    const char* what;
    bool logThere;
    std::function<void()> neighbour;
    std::string before;  // what the log holds in front of the new line
  } cases[] = {
      {"nobody else", true, [] {}, older},
      {"another node writes the log (read/write, deny write)", true,
       [&] { HeldAtTheNextOpen("DOORDEMO.LOG", door::ReadWriteDenyWrite); }, older},
      {"another node reads the log, denying writes", true,
       [&] { HeldAtTheNextOpen("DOORDEMO.LOG", door::ReadDenyWrite); }, older},
      {"another node holds it for itself (deny all)", true,
       [&] { HeldAtTheNextOpen("DOORDEMO.LOG", door::ReadWriteDenyAll); }, older},
      {"a new log: nobody else", false, [] {}, ""},
      {"a new log that another node makes at the same moment", false,
       [&] { MadeByAnotherNode("DOORDEMO.LOG", "> 02-Dec 11:00:00 RA03 the other node's line\r\n"); },
       "> 02-Dec 11:00:00 RA03 the other node's line\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir.hostFile("DOORDEMO.LOG"));
    if (c.logThere) testsupport::WriteHostFile(dir.hostFile("DOORDEMO.LOG"), older);
    c.neighbour();
    EXPECT_EQ(door::LogLine("Snack stand: Pommes Paradies"), 0);
    NeighboursDone();
    std::string log = Read("DOORDEMO.LOG");
    ASSERT_GE(log.size(), c.before.size());
    EXPECT_EQ(log.substr(0, c.before.size()), c.before);
    EXPECT_TRUE(
        std::regex_match(log.substr(c.before.size()),
                         std::regex("> [0-9]{2}-[A-Z][a-z]{2} [0-9:]{8} RA07 Snack stand: Pommes Paradies\r\n")))
        << log.substr(c.before.size());
  }
}

// The tries again of an open that another open refuses.
class CountedRetries {
 public:
  CountedRetries() { Arm(count_); }
  int count() const { return *count_; }

 private:
  static void Arm(std::shared_ptr<int> count) {
    platform::InjectBefore(FaultOp::SharingRetry, 1, [count] {
      ++*count;
      Arm(count);
    });
  }
  std::shared_ptr<int> count_ = std::make_shared<int>(0);
};

TEST_F(SharedFiles, ALogHeldForLongerIsGivenUpAfterAFewSecondsAndLeftAsItWas) {
  const std::string older = OlderLines(3);
  testsupport::WriteHostFile(dir.hostFile("DOORDEMO.LOG"), older);
  platform::DosResult other = platform::Int21_3D_Open(dir.dosFile("DOORDEMO.LOG"), door::ReadWriteDenyAll);
  ASSERT_TRUE(other.ok());
  held.push_back(uint16_t(other.value));  // for the whole wait
  {
    CountedRetries retries;
    EXPECT_EQ(door::LogLine("lost"), platform::DosError::AccessDenied);
    EXPECT_EQ(retries.count(), door::NodeSharingRetries) << "tried again, as often as set and no more";
  }
  NeighboursDone();
  EXPECT_EQ(Read("DOORDEMO.LOG"), older);

  // What no other node explains is not waited for.
  std::filesystem::create_directory(dir.hostFile("LOGDIR"));
  door::LogFileName = dir.dosFile("LOGDIR");
  CountedRetries retries;
  EXPECT_EQ(door::LogLine("x"), platform::DosError::AccessDenied);
  EXPECT_EQ(retries.count(), 0);
}

std::string DropImage(const std::string& name) {
  std::string bytes(door::DropFileSize, '\0');
  bytes[door::drop::UserName] = char(name.size());
  bytes.replace(door::drop::UserName + 1, name.size(), name);
  bytes[door::drop::TimeLeft] = 30;
  return bytes;
}

TEST_F(SharedFiles, TheDropFileIsReadAndWrittenBackWhileAnotherNodeHoldsIt) {
  auto writesIt = [&] { HeldAtTheNextOpen("EXITINFO.BBS", door::ReadWriteDenyAll); };
  auto readsIt = [&] { HeldAtTheNextOpen("EXITINFO.BBS", door::ReadDenyWrite); };
  struct Case {
    const char* what;
    std::function<void()> atRead, atWriteBack;
  } cases[] = {
      {"another node writes it back (deny all)", writesIt, writesIt},
      {"another node reads it (deny write)", readsIt, readsIt},
      {"another node makes it at the same moment", [] {},
       [&] {
         std::filesystem::remove(dir.hostFile("EXITINFO.BBS"));
         MadeByAnotherNode("EXITINFO.BBS", DropImage("Berta"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    door::ResetDropFile();
    door::ExitInfoPath = dir.dosFile("EXITINFO.BBS");
    testsupport::WriteHostFile(dir.hostFile("EXITINFO.BBS"), DropImage("Anna"));
    c.atRead();
    door::ReadDropFile();
    NeighboursDone();
    EXPECT_EQ(door::ImageString(door::drop::UserName, door::drop::UserNameLen), "Anna");

    c.atWriteBack();
    door::SetImageString(door::drop::UserName, door::drop::UserNameLen, "Anna Stand");
    door::WriteDropFile();
    NeighboursDone();
    EXPECT_TRUE(door::DropFileWritten);
    std::string after = Read("EXITINFO.BBS");
    EXPECT_EQ(after, std::string(door::DropFile.begin(), door::DropFile.end())) << "this node's image, whole";
  }
}

// ---- Many nodes at once, each a process of its own ------------------------

// Each child logs its lines as the door of its node; its exit code counts
// the lines that did not go in.
void NodesLogAtOnce(int nodes, int linesEach) {
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> children;
  for (int node = 1; node <= nodes; ++node) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(start[1]);
      char go;
      (void)!read(start[0], &go, 1);  // all of them at the same moment
      door::NodeNumber = uint8_t(node);
      int failed = 0;
      for (int i = 1; i <= linesEach; ++i)
        if (door::LogLine("Snack stand: node " + std::to_string(node) + " line " + std::to_string(i)) != 0) ++failed;
      _exit(failed);
    }
    children.push_back(pid);
  }
  close(start[0]);
  close(start[1]);  // go
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a node lost lines: " << status;
  }
}

class ManyNodes : public SharedFiles, public ::testing::WithParamInterface<int> {};

TEST_P(ManyNodes, EveryLineOfEveryNodeIsInTheSharedLogWholeAndOnceBehindTheOlderOnes) {
  const int nodes = GetParam(), linesEach = 10;
  const std::string older = OlderLines(100);
  testsupport::WriteHostFile(dir.hostFile("DOORDEMO.LOG"), older);
  NodesLogAtOnce(nodes, linesEach);

  std::string log = Read("DOORDEMO.LOG");
  ASSERT_GE(log.size(), older.size());
  EXPECT_EQ(log.substr(0, older.size()), older) << "every older line stays";
  std::map<std::string, int> seen;
  std::istringstream lines(log.substr(older.size()));
  const std::regex whole(
      "> [0-9]{2}-[A-Z][a-z]{2} [0-9:]{8} RA([0-9]{2,3}) (Snack stand: node ([0-9]+) line [0-9]+)\r");
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, whole)) << "a torn line: " << line;
    EXPECT_EQ(std::stoi(m[1]), std::stoi(m[3])) << line;
    ++seen[m[2]];
  }
  EXPECT_EQ(seen.size(), std::size_t(nodes * linesEach));
  for (int node = 1; node <= nodes; ++node)
    for (int i = 1; i <= linesEach; ++i) {
      std::string text = "Snack stand: node " + std::to_string(node) + " line " + std::to_string(i);
      EXPECT_EQ(seen[text], 1) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Doors, ManyNodes, ::testing::Values(20, 50));

}  // namespace
