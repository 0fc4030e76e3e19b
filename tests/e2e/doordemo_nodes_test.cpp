// Doors of several nodes beside each other, each started per caller: one
// log and one drop file shared by twenty callers at once, a door ended by
// a signal of the host, a node file that someone planted, a drop file that
// another program holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/dos/dos_sharing.h"
#include "tests/e2e/doordemo_session.h"
#include "tests/e2e/terminal_session.h"
#include "tests/support/activated_door.h"
#include "tests/support/support.h"
#include "tests/support/telnet_caller.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) { return testsupport::ReadHostFile(p.string()); }

// The process whose parent is parent and which runs the program named
// comm; -1 when there is none (yet).
pid_t ChildRunning(pid_t parent, const std::string& comm) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state;
    pid_t ppid = -1;
    rest >> state >> ppid;
    if (ppid == parent && stat.substr(open + 1, close - open - 1) == comm) return pid_t(std::stoi(name));
  }
  return -1;
}

pid_t WaitForChild(pid_t parent, const std::string& comm) {
  auto deadline = std::chrono::steady_clock::now() + DefaultTimeout;
  pid_t pid;
  while ((pid = ChildRunning(parent, comm)) < 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(Millis(10));
  return pid;
}

// Reads the log until it holds text, or the deadline passes.
std::string LogOnceItHas(const fs::path& log, const std::string& text) {
  auto deadline = std::chrono::steady_clock::now() + DefaultTimeout;
  std::string now;
  while ((now = ReadFile(log)).find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(Millis(20));
  return now;
}

class DoorDemoNodes : public DoorDemoSession {
 protected:
  void SetUp() override {
    CopySamples({"NEWS.ASC"});
    MakeDropFile();
  }
  fs::path Log() const { return dir / "DOORDEMO.LOG"; }
};

std::string OlderLines(int count) {
  std::string lines;
  for (int i = 1; i <= count; ++i) lines += "> 01-Dec 10:00:00 RA09 an older caller " + std::to_string(i) + "\r\n";
  return lines;
}

TEST_F(DoorDemoNodes, TwentyCallersAtOnceOnOneLogAndOneDropFileLoseNothing) {
  if (!fs::exists(testsupport::SocketActivator)) GTEST_SKIP() << testsupport::NoSocketActivator;
  constexpr int Callers = 20;
  const std::string older = OlderLines(30);
  testsupport::WriteHostFile(Log().string(), older);
  testsupport::ActivatedDoor doors;
  // clang-format off
  ASSERT_TRUE(doors.Start({"--accept"}, DOORDEMO_BINARY, {"-N", "auto", "-S", dir.string()},
                          (dir / "activator.log").string()));
  // clang-format on

  std::vector<std::unique_ptr<testsupport::TelnetCaller>> callers;
  for (int i = 0; i < Callers; ++i) {
    callers.push_back(std::make_unique<testsupport::TelnetCaller>());
    ASSERT_TRUE(doors.Connect(*callers.back())) << ReadFile(dir / "activator.log");
  }
  // Every door found the drop file, though the others read it just then.
  for (int i = 0; i < Callers; ++i)
    ASSERT_TRUE(callers[i]->WaitFor("What is the name of your snack stand?", 30000))
        << "caller " << i << ": " << callers[i]->Data() << "\n"
        << ReadFile(dir / "activator.log");
  for (int i = 0; i < Callers; ++i) callers[i]->SendText("Stand " + std::to_string(i) + "\r");
  for (auto& caller : callers) {
    ASSERT_TRUE(caller->WaitFor("Press any key for today's news", 20000)) << caller->Data();
    caller->SendText(" ");
  }
  // The news are a line longer than the drop file's screen of 24 lines.
  // All of them leave at about the same moment: twenty write-backs of the
  // drop file and twenty log lines at once.
  for (auto& caller : callers) {
    ASSERT_TRUE(caller->WaitFor("Continue? [Yes/no/=]", 20000)) << caller->Data();
    caller->SendText("=");
  }
  for (auto& caller : callers) {
    ASSERT_TRUE(caller->WaitFor("Press any key to return to the BBS", 20000)) << caller->Data();
    caller->SendText("x");
  }
  for (int i = 0; i < Callers; ++i) EXPECT_TRUE(callers[i]->WaitForClose(20000)) << "caller " << i;

  std::string log = ReadFile(Log());
  ASSERT_GE(log.size(), older.size());
  EXPECT_EQ(log.substr(0, older.size()), older) << "every older line stays";
  std::map<std::string, int> seen;
  std::istringstream lines(log.substr(older.size()));
  const std::regex whole("> [0-9]{2}-[A-Z][a-z]{2} [0-9:]{8} RA[0-9]{2} (.*)\r");
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, whole)) << "a torn line: " << line;
    ++seen[m[1]];
  }
  EXPECT_EQ(seen["DOORDEMO entered by Anna Stand"], Callers);
  EXPECT_EQ(seen["DOORDEMO left, back to the BBS"], Callers);
  for (int i = 0; i < Callers; ++i) EXPECT_EQ(seen["Snack stand: Stand " + std::to_string(i)], 1) << "caller " << i;
  EXPECT_EQ(ReadFile(dir / "EXITINFO.BBS").size(), 2363u) << "the drop file whole";
}

// SIGHUP and SIGTERM from the host, to a door started for its caller: the
// caller is let go as when he hangs up himself, the log says so, and the
// door ends with exit code 0.
class DoorDemoSignal : public DoorDemoNodes, public ::testing::WithParamInterface<int> {
 protected:
  std::string SignalName() const { return GetParam() == SIGTERM ? "SIGTERM" : "SIGHUP"; }
  void ExpectLoggedEnd() {
    std::string log = LogOnceItHas(Log(), "DOORDEMO left on ");
    EXPECT_NE(log.find(" RA01 Carrier lost.\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" RA01 DOORDEMO left on " + SignalName() + ", back to the BBS\r\n"), std::string::npos) << log;
    EXPECT_EQ(ReadFile(dir / "EXITINFO.BBS").size(), 2363u);
  }
};

TEST_P(DoorDemoSignal, OnTheInetdSocket) {
  testsupport::TelnetCaller caller;
  int socket = caller.ConnectPair();
  ASSERT_GE(socket, 0);
  std::string binary = DOORDEMO_BINARY, sysDir = dir.string();
  pid_t door = fork();
  if (door == 0) {
    dup2(socket, 0);
    dup2(socket, 1);
    execl(binary.c_str(), binary.c_str(), "-H", "0", "-S", sysDir.c_str(), nullptr);
    _exit(127);
  }
  close(socket);
  ASSERT_TRUE(caller.WaitFor("What is the name of your snack stand?", 20000)) << caller.Data();
  kill(door, GetParam());
  EXPECT_TRUE(caller.WaitForClose(20000)) << "the caller let go";
  int status = 0;
  ASSERT_EQ(waitpid(door, &status, 0), door);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ExpectLoggedEnd();
}

TEST_P(DoorDemoSignal, OnAPseudoTerminal) {
  TerminalSession bridge;
  ASSERT_TRUE(StartBridged(bridge));
  ASSERT_TRUE(bridge.WaitForText("What is the name of your snack stand?")) << bridge.Snapshot().Dump();
  pid_t door = WaitForChild(bridge.Pid(), "doordemo");
  ASSERT_GT(door, 0);
  kill(door, GetParam());
  ASSERT_TRUE(bridge.WaitForText("exit 0")) << bridge.Snapshot().Dump();
  ASSERT_TRUE(bridge.WaitForExit());
  ExpectModesGivenBack(bridge);
  ExpectLoggedEnd();
}

INSTANTIATE_TEST_SUITE_P(HostSignals, DoorDemoSignal, ::testing::Values(SIGHUP, SIGTERM),
                         [](const auto& info) { return info.param == SIGTERM ? "Sigterm" : "Sighup"; });

TEST_F(DoorDemoNodes, ANodeFilePlantedAsALinkOrADirectoryIsPassedOver) {
  const fs::path victim = dir / "victim";
  struct {
    const char* what;
    void (*plant)(const fs::path& at, const fs::path& victim);
    const char* said;
  } cases[] = {
      {"a link", [](const fs::path& at, const fs::path& v) { fs::create_symlink(v, at); },
       "a symbolic link, not followed"},
      {"a directory", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }, "a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(Log());
    fs::remove_all(dir / "DoorNode.1");
    testsupport::WriteHostFile(victim.string(), "keep");
    c.plant(dir / "DoorNode.1", victim);
    TerminalSession bridge;
    Options o;
    o.args = {"-I", "-N", "auto", "-S", dir.string()};
    ASSERT_TRUE(bridge.Start(DOORDEMO_BINARY, o)) << bridge.Error();
    ASSERT_TRUE(bridge.WaitForText("What is the name of your snack stand?")) << bridge.Snapshot().Dump();
    bridge.CloseTerminal();
    EXPECT_EQ(bridge.WaitForExit(), 0);
    std::string log = ReadFile(Log());
    EXPECT_NE(log.find(" RA02 " + (dir / "DoorNode.1").string() + " passed over: " + c.said + "\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(" RA02 DOORDEMO entered by Anna Stand\r\n"), std::string::npos) << log;
    EXPECT_EQ(ReadFile(victim), "keep");
  }
}

// Another program holds the drop file for itself all the while: the door
// waits for it a moment and then says it cannot read it, as for a file it
// cannot open; it never calls it missing.
TEST_F(DoorDemoNodes, ADropFileHeldByAnotherProgramIsNoMissingDropFile) {
  int other = open((dir / "EXITINFO.BBS").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(platform::TakeSharingLocks(other, 0x12, false), 0);  // read/write, deny all
  ASSERT_TRUE(StartDoor({"-S", dir.string()}));
  ASSERT_TRUE(door.WaitForText("Error opening EXITINFO.BBS! (READ)")) << door.Snapshot().Dump();
  EXPECT_EQ(door.WaitForExit(), 0);
  EXPECT_FALSE(door.Snapshot().Contains("no drop file")) << door.Snapshot().Dump();
  close(other);
  // The sysop reads in the log why the door went back at once.
  std::string log = ReadFile(Log());
  EXPECT_NE(log.find(" RA01 Error opening EXITINFO.BBS! (READ)\r\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace e2e
