// A node per caller: the lowest node no other door holds, held until the
// door lets go of it (or ends).
#include "door/node_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "platform/machine.h"
#include "tests/support/support.h"

namespace {

// Another door's hold on a node: a lock of its own open file description.
class OtherDoor {
 public:
  explicit OtherDoor(const std::string& file) : fd_(open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {}
  ~OtherDoor() {
    if (fd_ >= 0) close(fd_);
  }
  bool Holds() {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &whole) == 0;
  }

 private:
  int fd_;
};

class NodeLock : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::FreshMachine(); }
  void TearDown() override { door::ReleaseNode(); }
  std::string Lock(int node) const { return dir.hostFile("DoorNode." + std::to_string(node)); }
  uint8_t Take() {
    error.clear();
    passedOver.clear();
    return door::TakeFreeNode(dir.dos(), error, passedOver);
  }

  testsupport::TempDir dir;
  std::string error;
  std::vector<std::string> passedOver;
};

// Another door, a process of its own, that takes its node as every door
// does and holds it until it is let go.
class DoorInAnotherProcess {
 public:
  explicit DoorInAnotherProcess(const std::string& dir) {
    int toParent[2], fromParent[2];
    if (pipe(toParent) != 0 || pipe(fromParent) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(toParent[0]);
      close(fromParent[1]);
      std::string error;
      std::vector<std::string> passedOver;
      uint8_t node = door::TakeFreeNode(dir, error, passedOver);
      (void)!write(toParent[1], &node, 1);
      char end;
      (void)!read(fromParent[0], &end, 1);  // until it is let go
      _exit(0);
    }
    close(toParent[1]);
    close(fromParent[0]);
    letGo_ = fromParent[1];
    if (read(toParent[0], &node_, 1) != 1) node_ = 0;
    close(toParent[0]);
  }
  ~DoorInAnotherProcess() {
    if (letGo_ >= 0) close(letGo_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  uint8_t node() const { return node_; }

 private:
  pid_t pid_ = -1;
  int letGo_ = -1;
  uint8_t node_ = 0;
};

TEST_F(NodeLock, TheLowestFreeNodeIsTakenAndHeldAgainstOtherDoors) {
  auto one = std::make_unique<OtherDoor>(Lock(1));
  OtherDoor two(Lock(2));
  ASSERT_TRUE(one->Holds());
  ASSERT_TRUE(two.Holds());
  EXPECT_EQ(Take(), 3) << error;
  EXPECT_FALSE(OtherDoor(Lock(3)).Holds()) << "node 3 is this door's while it runs";

  // The door on node 1 has gone (its descriptor closed, as at any end).
  one.reset();
  door::ReleaseNode();
  EXPECT_TRUE(OtherDoor(Lock(3)).Holds()) << "let go of";
  EXPECT_EQ(Take(), 1) << error;
}

TEST_F(NodeLock, TwoDoorsNeverShareANode) {
  {
    DoorInAnotherProcess first(dir.dos());
    ASSERT_EQ(first.node(), 1);
    EXPECT_EQ(Take(), 2) << error;
    DoorInAnotherProcess third(dir.dos());
    EXPECT_EQ(third.node(), 3);
    door::ReleaseNode();
  }
  // Both others have ended: this door takes node 1, and holds it against
  // the next.
  EXPECT_EQ(Take(), 1) << error;
  DoorInAnotherProcess next(dir.dos());
  EXPECT_EQ(next.node(), 2);
}

TEST_F(NodeLock, EveryNodeHeldIsRefusedWithItsReason) {
  std::vector<std::unique_ptr<OtherDoor>> others;
  for (int node = door::FirstAutoNode; node <= door::LastAutoNode; ++node) {
    others.push_back(std::make_unique<OtherDoor>(Lock(node)));
    ASSERT_TRUE(others.back()->Holds());
  }
  EXPECT_EQ(Take(), 0);
  EXPECT_EQ(error, "every node from 1 to 250 is in use");
  EXPECT_FALSE(std::filesystem::exists(Lock(251)));
}

TEST_F(NodeLock, ANodeFileThatIsNoPlainFileIsPassedOverAndNamed) {
  std::string victim = dir.hostFile("victim");
  struct {
    const char* what;
    std::function<void(const std::string&)> plant;
    const char* said;
  } cases[] = {
      {"a link to another file", [&](const std::string& at) { std::filesystem::create_symlink(victim, at); },
       "a symbolic link, not followed"},
      {"a link to nothing", [&](const std::string& at) { std::filesystem::create_symlink(dir.hostFile("none"), at); },
       "a symbolic link, not followed"},
      {"a directory", [](const std::string& at) { std::filesystem::create_directory(at); }, "a directory"},
      {"a named pipe", [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0666), 0); }, "no plain file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::WriteHostFile(victim, "keep");
    std::filesystem::remove_all(Lock(1));
    c.plant(Lock(1));
    EXPECT_EQ(Take(), 2) << error;
    ASSERT_EQ(passedOver.size(), 1u);
    EXPECT_EQ(passedOver[0], Lock(1) + " passed over: " + c.said);
    EXPECT_EQ(testsupport::ReadHostFile(victim), "keep");
    EXPECT_FALSE(std::filesystem::exists(dir.hostFile("none")));
    door::ReleaseNode();
  }
}

TEST_F(NodeLock, ADirectoryThatTakesNoLockFileIsRefused) {
  std::vector<std::string> passed;
  EXPECT_EQ(door::TakeFreeNode(dir.dosFile("MISSING"), error, passed), 0);
  EXPECT_NE(error.find("is no directory for the node locks"), std::string::npos) << error;

  std::filesystem::create_directory(dir.hostFile("ro"));
  std::filesystem::permissions(dir.hostFile("ro"),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  if (access(dir.hostFile("ro").c_str(), W_OK) == 0) GTEST_SKIP() << "root writes into any directory";
  error.clear();
  EXPECT_EQ(door::TakeFreeNode(dir.dosFile("ro"), error, passed), 0);
  EXPECT_NE(error.find("cannot make the node lock"), std::string::npos) << error;
  EXPECT_TRUE(passed.empty()) << "not 250 lines of one reason";
}

// A power-on ends the program in this process that held a node: the node
// is free for the next.
TEST_F(NodeLock, PowerOnLetsGoOfTheNodeHeld) {
  EXPECT_EQ(Take(), 1) << error;
  EXPECT_FALSE(OtherDoor(Lock(1)).Holds());
  platform::PowerOn();
  EXPECT_TRUE(OtherDoor(Lock(1)).Holds());
}

}  // namespace
