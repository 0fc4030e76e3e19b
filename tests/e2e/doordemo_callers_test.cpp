// doordemo started once per caller, as a BBS on Linux starts a door today:
// by systemd's socket activation (fifty callers at once, each on a node of
// its own), by inetd with the socket on standard input, and with the
// caller on standard input and output through a pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <thread>

#include "tests/e2e/doordemo_session.h"
#include "tests/e2e/terminal_session.h"
#include "tests/support/activated_door.h"
#include "tests/support/loopback.h"
#include "tests/support/support.h"
#include "tests/support/telnet_caller.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr int Callers = 50;

std::string ReadFile(const fs::path& p) { return testsupport::ReadHostFile(p.string()); }
void WriteFile(const fs::path& p, const std::string& bytes) { testsupport::WriteHostFile(p.string(), bytes); }

// A length-prefixed string of a record, as the BBS files hold them.
std::string FieldAt(const std::string& record, std::size_t offset) {
  if (offset >= record.size()) return "";
  std::size_t length = uint8_t(record[offset]);
  return record.substr(offset + 1, std::min(length, record.size() - offset - 1));
}

class DoorDemoPerCaller : public DoorDemoSession {
 protected:
  void SetUp() override {
    CopySamples({"NEWS.ASC"});
    MakeDropFile();
  }
  // The drop file of node n: the sample one with the caller's name "Caller n".
  void DropFileOfNode(int n) {
    std::string drop = ReadFile(dir / "EXITINFO.BBS");
    std::string name = "Caller " + std::to_string(n);
    drop[241] = char(name.size());
    drop.replace(242, name.size(), name);
    WriteFile(dir / ("NODE" + std::to_string(n) + ".BBS"), drop);
  }
  std::string Log(int node) { return ReadFile(dir / ("DOOR" + std::to_string(node) + ".LOG")); }
};

// Pumps until the caller got one of the texts; the one it got, or "".
std::string WaitForEither(testsupport::TelnetCaller& caller, const std::vector<std::string>& texts, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + Millis(timeoutMs);
  for (;;) {
    for (const auto& t : texts)
      if (caller.Data().find(t) != std::string::npos) return t;
    if (std::chrono::steady_clock::now() > deadline || !caller.Pump(20)) {
      for (const auto& t : texts)
        if (caller.Data().find(t) != std::string::npos) return t;
      return "";
    }
  }
}

TEST_F(DoorDemoPerCaller, FiftyCallersAtOnceEachOnANodeOfItsOwnWithItsOwnUserOnRecord) {
  if (!fs::exists(testsupport::SocketActivator)) GTEST_SKIP() << testsupport::NoSocketActivator;
  for (int n = 1; n <= Callers + 1; ++n) DropFileOfNode(n);
  WriteFile(dir / "UserOn.BBS", "");  // the BBS's file, every node's record in it
  testsupport::ActivatedDoor doors;
  ASSERT_TRUE(doors.Start(
      {"--accept"}, DOORDEMO_BINARY,
      {"-N", "auto", "-S", dir.string(), "-E", (dir / "NODE*N.BBS").string(), "-L", (dir / "DOOR*N.LOG").string()},
      (dir / "activator.log").string()));

  std::vector<std::unique_ptr<testsupport::TelnetCaller>> callers;
  for (int i = 0; i < Callers; ++i) {
    callers.push_back(std::make_unique<testsupport::TelnetCaller>());
    ASSERT_TRUE(doors.Connect(*callers.back())) << "caller " << i << "\n" << ReadFile(dir / "activator.log");
  }
  // Each caller is greeted with the name from his node's drop file: the
  // node tells which caller he is.
  std::vector<int> nodeOf(Callers);
  std::set<int> nodes;
  for (int i = 0; i < Callers; ++i) {
    testsupport::TelnetCaller& caller = *callers[i];
    ASSERT_TRUE(caller.WaitFor("What is the name of your snack stand?", 30000))
        << "caller " << i << ": " << caller.Data() << "\n"
        << ReadFile(dir / "activator.log");
    std::smatch m;
    std::string data = caller.Data();
    ASSERT_TRUE(std::regex_search(data, m, std::regex("Welcome to DOORDEMO, Caller ([0-9]+)!"))) << data;
    nodeOf[i] = std::stoi(m[1]);
    nodes.insert(nodeOf[i]);
  }
  ASSERT_EQ(nodes.size(), std::size_t(Callers)) << "every caller on a node of his own";
  EXPECT_EQ(*nodes.begin(), 1);
  EXPECT_EQ(*nodes.rbegin(), Callers) << "the lowest free nodes";

  // While all of them are on: UserOn.BBS has each node's caller in its record.
  std::string userOn = ReadFile(dir / "UserOn.BBS");
  ASSERT_GE(userOn.size(), std::size_t(Callers) * 214);
  for (int n = 1; n <= Callers; ++n) {
    std::string record = userOn.substr(std::size_t(n - 1) * 214, 214);
    EXPECT_EQ(FieldAt(record, 0), "Caller " + std::to_string(n)) << "node " << n;
    EXPECT_EQ(FieldAt(record, 36), "Anna") << "node " << n;
    EXPECT_EQ(FieldAt(record, 75), "Bochum") << "node " << n;
  }

  for (int i = 0; i < Callers; ++i) callers[i]->SendText("Stand " + std::to_string(nodeOf[i]) + "\r");
  for (int i = 0; i < Callers; ++i) {
    testsupport::TelnetCaller& caller = *callers[i];
    ASSERT_TRUE(caller.WaitFor("Press any key for today's news", 20000)) << caller.Data();
    caller.SendText(" ");
  }
  for (int i = 0; i < Callers; ++i) {
    testsupport::TelnetCaller& caller = *callers[i];
    std::string seen = WaitForEither(caller, {"Continue? [Yes/no/=]", "Press any key to return to the BBS"}, 20000);
    ASSERT_NE(seen, "") << caller.Data();
    if (seen.starts_with("Continue")) {
      caller.SendText("=");
      ASSERT_TRUE(caller.WaitFor("Press any key to return to the BBS", 20000)) << caller.Data();
    }
    caller.SendText("x");
  }
  for (int i = 0; i < Callers; ++i) EXPECT_TRUE(callers[i]->WaitForClose(20000)) << "caller " << i;

  for (int n = 1; n <= Callers; ++n) {
    SCOPED_TRACE("node " + std::to_string(n));
    std::string log = Log(n);
    EXPECT_NE(log.find(" RA" + std::string(n < 10 ? "0" : "") + std::to_string(n) + " DOORDEMO entered by Caller " +
                       std::to_string(n) + "\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Snack stand: Stand " + std::to_string(n) + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("DOORDEMO left, back to the BBS"), std::string::npos) << log;
    std::string drop = ReadFile(dir / ("NODE" + std::to_string(n) + ".BBS"));
    ASSERT_EQ(drop.size(), 2363u);
    EXPECT_EQ(FieldAt(drop, 241), "Caller " + std::to_string(n));
  }
  EXPECT_FALSE(fs::exists(dir / ("DOOR" + std::to_string(Callers + 1) + ".LOG")));

  // They have all gone: the next caller gets node 1 again.
  testsupport::TelnetCaller next;
  ASSERT_TRUE(doors.Connect(next));
  EXPECT_TRUE(next.WaitFor("Welcome to DOORDEMO, Caller 1!", 20000)) << next.Data();
  next.Close();
  auto deadline = std::chrono::steady_clock::now() + DefaultTimeout;
  while (Log(1).find("Carrier lost.") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(Millis(20));
  EXPECT_NE(Log(1).find("Carrier lost."), std::string::npos) << Log(1);
}

TEST_F(DoorDemoPerCaller, InetdHandsTheSocketOnStandardInputAndTheCallerSeesOnlyTheDoor) {
  if (!fs::exists(testsupport::SocketActivator)) GTEST_SKIP() << testsupport::NoSocketActivator;
  ASSERT_TRUE(fs::exists(TelnetClient)) << "scripts/setup installs inetutils-telnet";
  fs::copy_file(fs::path(DOOR_EXAMPLES_DIR) / "WELCOME.ANS", dir / "WELCOME.ANS");
  testsupport::ActivatedDoor doors;
  ASSERT_TRUE(doors.Start({"--accept", "--inetd"}, DOORDEMO_BINARY, {"-H", "0", "-S", dir.string()},
                          (dir / "activator.log").string()));
  ASSERT_TRUE(doors.WaitUntilListening()) << ReadFile(dir / "activator.log");

  TerminalSession caller;
  Options o;
  o.rows = 60;
  ASSERT_TRUE(Call(caller, "127.0.0.1", std::to_string(doors.Port()), o));
  ASSERT_TRUE(caller.WaitForText("What is the name of your snack stand?")) << caller.Snapshot().Dump();
  caller.Send("Pommes Paradies\r");
  ASSERT_TRUE(caller.WaitForText("Press any key for today's news")) << caller.Snapshot().Dump();
  ASSERT_TRUE(caller.WaitForQuiet());
  // Standard output is the caller's socket: nothing of the sysop's screen
  // (the status bar) reaches it.
  const Screen& seen = caller.Snapshot();
  EXPECT_TRUE(seen.Contains("\"Pommes Paradies\" -- what a fine name for a snack stand!")) << seen.Dump();
  EXPECT_FALSE(seen.Contains("Security: 100")) << seen.Dump();
  EXPECT_FALSE(seen.Contains("Anna Stand of Bochum at")) << seen.Dump();
  caller.SignalForeground(SIGKILL);

  auto deadline = std::chrono::steady_clock::now() + DefaultTimeout;
  std::string log;
  while ((log = ReadFile(dir / "DOORDEMO.LOG")).find("Carrier lost.") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(Millis(20));
  EXPECT_NE(log.find(" RA01 Snack stand: Pommes Paradies\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" RA01 Carrier lost.\r\n"), std::string::npos) << log;
}

TEST_F(DoorDemoPerCaller, TheCallerOnStandardInputAndOutputInAPseudoTerminal) {
  // As a BBS that bridges its caller through a pseudo-terminal: the
  // terminal is the caller's, in raw mode while the door runs and given
  // back afterwards.
  TerminalSession bridge;
  ASSERT_TRUE(StartBridged(bridge));
  ASSERT_TRUE(bridge.WaitForText("What is the name of your snack stand?")) << bridge.Snapshot().Dump();
  EXPECT_TRUE(bridge.Snapshot().Contains("Welcome to DOORDEMO, Anna Stand!")) << bridge.Snapshot().Dump();
  EXPECT_FALSE(bridge.Snapshot().Contains("Security: 100")) << "no sysop's screen on the caller's terminal";
  bridge.Send("Imbiss Ecke\r");
  ASSERT_TRUE(bridge.WaitForText("Press any key for today's news")) << bridge.Snapshot().Dump();
  EXPECT_TRUE(bridge.Snapshot().Contains("\"Imbiss Ecke\" -- what a fine name for a snack stand!"))
      << "the answer stays until the caller goes on\n"
      << bridge.Snapshot().Dump();
  // Ctrl-C is the caller's key (PgDn), not the end of the door.
  bridge.Send("\x03");
  std::string seen;
  ASSERT_TRUE(bridge.WaitFor([&](const Screen& s) {
    seen = s.Contains("Continue? [Yes/no/=]") ? "more" : s.Contains("Press any key to return to the BBS") ? "end" : "";
    return !seen.empty();
  })) << bridge.Snapshot().Dump();
  if (seen == "more") {
    bridge.Send("=");
    ASSERT_TRUE(bridge.WaitForText("Press any key to return to the BBS")) << bridge.Snapshot().Dump();
  }
  EXPECT_TRUE(bridge.Snapshot().Contains("That is all the news for today.")) << bridge.Snapshot().Dump();
  bridge.Send("x");
  ASSERT_TRUE(bridge.WaitForText("exit 0")) << bridge.Snapshot().Dump();
  ASSERT_TRUE(bridge.WaitForExit());
  ExpectModesGivenBack(bridge);
  std::string log = ReadFile(dir / "DOORDEMO.LOG");
  EXPECT_NE(log.find(" RA01 Snack stand: Imbiss Ecke\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("DOORDEMO left, back to the BBS"), std::string::npos) << log;
  EXPECT_EQ(ReadFile(dir / "EXITINFO.BBS").size(), 2363u);
}

// The door with its standard input and output on pipes, as ssh runs a
// forced command without a terminal.
class PipedDoor {
 public:
  ~PipedDoor() {
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Start(const std::vector<std::string>& args) {
    int toDoor[2], fromDoor[2];
    if (pipe2(toDoor, O_CLOEXEC) != 0 || pipe2(fromDoor, O_CLOEXEC) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(toDoor[0], 0);
      dup2(fromDoor[1], 1);
      std::vector<std::string> argv = {DOORDEMO_BINARY};
      argv.insert(argv.end(), args.begin(), args.end());
      std::vector<char*> cargs;
      for (auto& a : argv) cargs.push_back(a.data());
      cargs.push_back(nullptr);
      execv(DOORDEMO_BINARY, cargs.data());
      _exit(127);
    }
    close(toDoor[0]);
    close(fromDoor[1]);
    in_ = toDoor[1];
    out_ = fromDoor[0];
    return pid_ > 0;
  }
  void Send(std::string_view bytes) { (void)!write(in_, bytes.data(), bytes.size()); }
  // Reads until the output holds text (from the mark on), or the deadline.
  bool WaitFor(std::string_view text) {
    auto deadline = std::chrono::steady_clock::now() + DefaultTimeout;
    while (output_.find(text, mark_) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 100) > 0) {
        char buf[4096];
        ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0) return false;
        output_.append(buf, std::size_t(n));
      }
    }
    mark_ = output_.find(text, mark_) + text.size();
    return true;
  }
  void CloseInput() {
    close(in_);
    in_ = -1;
  }
  // Reads what the door still writes until it ends, or the deadline. The
  // end of its output may come before its end: from then on only the
  // process is waited for.
  std::optional<int> WaitForExit() {
    auto deadline = std::chrono::steady_clock::now() + DefaultTimeout;
    bool outputOpen = true;
    while (std::chrono::steady_clock::now() <= deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      pollfd p{outputOpen ? out_ : -1, POLLIN, 0};
      if (poll(&p, 1, 10) > 0) {
        char buf[4096];
        ssize_t n = read(out_, buf, sizeof buf);
        if (n > 0) output_.append(buf, std::size_t(n));
        else outputOpen = false;
      }
    }
    return std::nullopt;
  }
  const std::string& Output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string output_;
  std::size_t mark_ = 0;
};

TEST_F(DoorDemoPerCaller, TheCallerOnPipesAsSshRunsAForcedCommandWithoutATerminal) {
  PipedDoor door;
  ASSERT_TRUE(door.Start({"-I", "-S", dir.string()}));
  ASSERT_TRUE(door.WaitFor("What is the name of your snack stand?")) << door.Output();
  door.Send("Rohr Imbiss\r");
  ASSERT_TRUE(door.WaitFor("\"Rohr Imbiss\" -- what a fine name for a snack stand!")) << door.Output();
  ASSERT_TRUE(door.WaitFor("Press any key for today's news")) << door.Output();
  door.Send(" ");
  ASSERT_TRUE(door.WaitFor("Continue? [Yes/no/=]")) << door.Output();
  // The caller goes: the end of his input is the carrier lost.
  door.CloseInput();
  EXPECT_EQ(door.WaitForExit(), 0) << door.Output();
  std::string log = ReadFile(dir / "DOORDEMO.LOG");
  EXPECT_NE(log.find(" RA01 Snack stand: Rohr Imbiss\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" RA01 Carrier lost.\r\n"), std::string::npos) << log;
}

// A BBS's folder whose name DOS cannot write ("€") is given to the door
// under its alias, and the door works in it.
TEST_F(DoorDemoPerCaller, ASystemFolderWithANameDosCannotWriteIsTheDoorsFolder) {
  fs::path bbs = dir / "\u20acbbs";
  fs::create_directory(bbs);
  fs::rename(dir / "EXITINFO.BBS", bbs / "EXITINFO.BBS");
  PipedDoor door;
  ASSERT_TRUE(door.Start({"-I", "-S", bbs.string()}));
  ASSERT_TRUE(door.WaitFor("What is the name of your snack stand?")) << door.Output();
  door.CloseInput();
  EXPECT_EQ(door.WaitForExit(), 0) << door.Output();
  EXPECT_NE(ReadFile(bbs / "DOORDEMO.LOG").find(" RA01 Carrier lost.\r\n"), std::string::npos);
  EXPECT_EQ(ReadFile(bbs / "EXITINFO.BBS").size(), 2363u);
}

TEST_F(DoorDemoPerCaller, ThePseudoTerminalClosedIsTheCarrierLost) {
  TerminalSession bridge;
  Options o;
  o.args = {"-I", "-S", dir.string()};
  ASSERT_TRUE(bridge.Start(DOORDEMO_BINARY, o)) << bridge.Error();
  ASSERT_TRUE(bridge.WaitForText("What is the name of your snack stand?")) << bridge.Snapshot().Dump();
  bridge.CloseTerminal();
  EXPECT_EQ(bridge.WaitForExit(), 0);
  std::string log = ReadFile(dir / "DOORDEMO.LOG");
  EXPECT_NE(log.find(" RA01 Carrier lost.\r\n"), std::string::npos) << log;
  EXPECT_EQ(ReadFile(dir / "EXITINFO.BBS").size(), 2363u);
}

}  // namespace
}  // namespace e2e
