// A node per caller: the lowest node no other door holds, held until the
// door lets go of it (or ends).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "door/node_lock.h"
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
    return door::TakeFreeNode(dir.dos(), error);
  }

  testsupport::TempDir dir;
  std::string error;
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

TEST_F(NodeLock, ALinkPlantedAsALockFileIsNotFollowed) {
  std::string victim = dir.hostFile("victim");
  testsupport::WriteHostFile(victim, "keep");
  std::filesystem::create_symlink(victim, Lock(1));
  EXPECT_EQ(Take(), 0);
  EXPECT_NE(error.find("cannot make the node lock"), std::string::npos) << error;
  EXPECT_EQ(testsupport::ReadHostFile(victim), "keep");

  error.clear();
  EXPECT_EQ(door::TakeFreeNode(dir.dosFile("MISSING"), error), 0);
  EXPECT_NE(error.find("is no directory for the node locks"), std::string::npos) << error;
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
