// doordemo's sysop shell end to end: the door in one terminal with a real
// telnet caller in another; the sysop presses Alt-J, a shell runs on the
// sysop's terminal with the door swapped out, exits, and the door goes on
// with its caller.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/e2e/terminal_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* TelnetClient = "/usr/bin/telnet";

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class DoorDemoShell : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "doordemo-shell-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    fs::create_directory(dir / "temp");
    for (const char* name : {"WELCOME.ANS", "WELCOME.ASC", "NEWS.ASC"})
      fs::copy_file(fs::path(DOOR_EXAMPLES_DIR) / name, dir / name);
    std::string command = std::string(DOOR_EXAMPLES_DIR) + "/make_exitinfo.sh '" + (dir / "EXITINFO.BBS").string() + "'";
    ASSERT_EQ(system(command.c_str()), 0);
    // The sysop's shell: shows that it runs, notes the swap file and the
    // drop file it finds, and waits for the sysop's line.
    std::ofstream shell(dir / "shell.sh");
    shell << "#!/bin/sh\n"
             "cd \"$(dirname \"$0\")\"\n"
             "echo \"sysop shell here\"\n"
             "ls -A temp > swap-during.txt\n"
             "wc -c < EXITINFO.BBS > drop-size.txt\n"
             "read line\n"
             "echo \"$line\" > marker.txt\n";
    shell.close();
    chmod((dir / "shell.sh").c_str(), 0755);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  fs::path dir;
};

TEST_F(DoorDemoShell, AltJRunsTheSysopsShellSwappedOutAndTheCallerIsServedAfterIt) {
  ASSERT_TRUE(fs::exists(TelnetClient)) << "scripts/setup installs inetutils-telnet";
  TerminalSession door;
  Options o;
  o.args = {"-P", "127.0.0.1:0"};
  o.workDir = dir.string();
  // Neither EMS nor XMS: the door goes out to the hidden file in TEMP.
  o.env = {{"SHELL", (dir / "shell.sh").string()}, {"DOSPC", "ems=0,xms=0"}, {"TEMP", (dir / "temp").string()},
           {"TMP", (dir / "temp").string()}};
  o.unset = {"COMSPEC"};
  ASSERT_TRUE(door.Start(DOORDEMO_BINARY, o)) << door.Error();
  ASSERT_TRUE(door.WaitForText("waiting for a telnet caller on 127.0.0.1:")) << door.Snapshot().Dump();
  std::smatch port;
  std::string waiting = door.Snapshot().Row(1);
  ASSERT_TRUE(std::regex_search(waiting, port, std::regex("127\\.0\\.0\\.1:([0-9]+)")));

  TerminalSession caller;
  Options co;
  co.args = {"127.0.0.1", port[1].str()};
  co.rows = 60;
  ASSERT_TRUE(caller.Start(TelnetClient, co)) << caller.Error();
  ASSERT_TRUE(caller.WaitForText("What is the name of your snack stand?")) << caller.Snapshot().Dump();
  ASSERT_TRUE(door.WaitForText("Security: 100   Time: 60 mins")) << door.Snapshot().Dump();
  ASSERT_TRUE(door.WaitForQuiet());
  Screen before = door.Snapshot();

  door.Send("\x1bj");  // Alt-J
  ASSERT_TRUE(door.WaitForText("sysop shell here")) << door.Snapshot().Dump();
  const Screen& shell = door.Snapshot();
  EXPECT_EQ(shell.Row(1), "Type EXIT to return to DOORDEMO and its caller...") << shell.Dump();
  EXPECT_EQ(shell.Row(2), "sysop shell here") << "the shell on the cleared screen below its hint\n" << shell.Dump();
  EXPECT_FALSE(shell.Contains("Security: 100")) << "no status bar while the shell runs";
  ASSERT_TRUE(caller.WaitForText("The sysop has gone to DOS for a moment, please wait ...")) << caller.Snapshot().Dump();
  EXPECT_FALSE(caller.Snapshot().Contains("sysop shell here")) << "the shell is the sysop's alone";
  EXPECT_FALSE(caller.Snapshot().Contains("Type EXIT")) << "and so is its hint";

  door.Send("done\r");
  ASSERT_TRUE(caller.WaitForText("The sysop is back.")) << caller.Snapshot().Dump();
  ASSERT_TRUE(door.WaitForText("The sysop is back.")) << door.Snapshot().Dump();
  ASSERT_TRUE(door.WaitForQuiet());
  const Screen& back = door.Snapshot();
  EXPECT_EQ(back.Row(24), before.Row(24)) << back.Dump();
  EXPECT_EQ(back.Row(25), before.Row(25)) << back.Dump();
  EXPECT_EQ(back.Row(1), before.Row(1)) << back.Dump();
  EXPECT_EQ(ReadFile(dir / "marker.txt"), "done\n");
  std::string swap = ReadFile(dir / "swap-during.txt");
  EXPECT_TRUE(std::regex_match(swap, std::regex("[0-9A-F]{8}\n"))) << "the hidden swap file while the shell ran: " << swap;
  EXPECT_TRUE(fs::is_empty(dir / "temp")) << "and gone afterwards";
  EXPECT_EQ(ReadFile(dir / "drop-size.txt"), "2363\n") << "the drop file written for the shell";

  // The door goes on with its caller.
  caller.Send("Currywurst\r");
  ASSERT_TRUE(caller.WaitForText("\"Currywurst\" -- what a fine name for a snack stand!")) << caller.Snapshot().Dump();
  ASSERT_TRUE(caller.WaitForText("Press any key for today's news")) << caller.Snapshot().Dump();
  caller.Send(" ");
  ASSERT_TRUE(caller.WaitForText("Press any key to return to the BBS")) << caller.Snapshot().Dump();
  caller.Send("x");
  EXPECT_EQ(door.WaitForExit(), 0);
  std::string log = ReadFile(dir / "DOORDEMO.LOG");
  EXPECT_NE(log.find(" RA01 Snack stand: Currywurst\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("launcher result"), std::string::npos) << log;
}

}  // namespace
}  // namespace e2e
