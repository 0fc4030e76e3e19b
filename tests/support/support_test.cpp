// The helpers themselves, where a fault would pass unseen: a scratch
// folder's DOS name must lead back to the folder whatever the host's
// temporary directory is called, and a loopback pair must be one
// connection.
#include "tests/support/support.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/dos/dos_names.h"
#include "platform/machine.h"
#include "tests/support/loopback.h"

namespace {

// TMPDIR set for the life of the object, and set back after it.
class TemporaryDirectoryIn {
 public:
  explicit TemporaryDirectoryIn(const std::string& dir) {
    if (const char* old = getenv("TMPDIR")) old_ = old;
    setenv("TMPDIR", dir.c_str(), 1);
  }
  ~TemporaryDirectoryIn() {
    if (old_) setenv("TMPDIR", old_->c_str(), 1);
    else unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> old_;
};

TEST(ScratchFolder, ItsDosNameLeadsBackToItWhereTheHostsNamesNeedAliases) {
  platform::PowerOn();
  testsupport::TempDir outer;
  const std::string deep(60, 'd');
  struct {
    std::string name;
    bool aliased;
  } cases[] = {
      {"plain", false},
      {"Schnee ☃", true},             // no CP437 form
      {"a*b", true},                  // no DOS name holds it
      {std::string(150, 'l'), true},  // too long for a DOS directory
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string host = outer.hostFile(c.name) + "/" + deep;
    std::filesystem::create_directories(host);
    TemporaryDirectoryIn tmp(host);
    testsupport::TempDir dir;
    EXPECT_EQ(dir.dos().find('~') != std::string::npos, c.aliased) << dir.dos();
    platform::DosPath p = platform::ResolveDosName(dir.dos());
    ASSERT_EQ(p.error, 0) << dir.dos();
    EXPECT_EQ(p.host, dir.host()) << dir.dos();
    EXPECT_TRUE(p.isDir);
    // A file made under the DOS name is the host file of that name.
    dir.write("FILE.TXT", "x");
    platform::DosPath file = platform::ResolveDosName(dir.dosFile("FILE.TXT"));
    EXPECT_TRUE(file.exists);
    EXPECT_EQ(file.host, dir.hostFile("FILE.TXT"));
  }
}

TEST(Loopback, APairIsOneConnectionBothWays) {
  testsupport::SocketPair pair = testsupport::LoopbackPair();
  ASSERT_GE(pair.caller, 0);
  ASSERT_GE(pair.door, 0);
  char got[3] = {};
  ASSERT_EQ(send(pair.caller, "abc", 3, 0), 3);
  ASSERT_EQ(recv(pair.door, got, 3, MSG_WAITALL), 3);
  EXPECT_EQ(std::string(got, 3), "abc");
  ASSERT_EQ(send(pair.door, "xy", 2, 0), 2);
  ASSERT_EQ(recv(pair.caller, got, 2, MSG_WAITALL), 2);
  EXPECT_EQ(std::string(got, 2), "xy");
  close(pair.door);
  EXPECT_EQ(recv(pair.caller, got, 1, 0), 0) << "the door's end closed is the end of the caller's";
  close(pair.caller);

  // A listener keeps its port for pair after pair.
  testsupport::LoopbackListener listener;
  ASSERT_TRUE(listener.ok());
  for (int i = 0; i < 3; ++i) {
    testsupport::SocketPair p = listener.Connect();
    ASSERT_GE(p.caller, 0);
    ASSERT_GE(p.door, 0);
    close(p.caller);
    close(p.door);
  }
}

}  // namespace
