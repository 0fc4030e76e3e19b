// doordemo's sysop shell end to end: the door in one terminal with a real
// telnet caller in another; the sysop presses Alt-J, a shell runs on the
// sysop's terminal with the door swapped out, exits, and the door goes on
// with its caller.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "tests/e2e/doordemo_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

class DoorDemoShell : public DoorDemoSession {
 protected:
  void SetUp() override {
    fs::create_directory(dir / "temp");
    SampleBbs();
    // The sysop's shell: shows that it runs, notes the swap file and the
    // drop file it finds, and waits for the sysop's line.
    testsupport::WriteScript(scratch.hostFile("shell.sh"),
                             "cd \"$(dirname \"$0\")\"\n"
                             "echo \"sysop shell here\"\n"
                             "ls -A temp > swap-during.txt\n"
                             "wc -c < EXITINFO.BBS > drop-size.txt\n"
                             "read line\n"
                             "echo \"$line\" > marker.txt\n");
  }
};

TEST_F(DoorDemoShell, AltJRunsTheSysopsShellSwappedOutAndTheCallerIsServedAfterIt) {
  ASSERT_TRUE(fs::exists(TelnetClient)) << "scripts/setup installs inetutils-telnet";
  Options o;
  // Neither EMS nor XMS: the door goes out to the hidden file in TEMP.
  // clang-format off
  o.env = {{"SHELL", (dir / "shell.sh").string()}, {"DOSPC", "ems=0,xms=0"}, {"TEMP", (dir / "temp").string()},
           {"TMP", (dir / "temp").string()}};
  // clang-format on
  o.unset = {"COMSPEC"};
  ASSERT_TRUE(StartDoor({"-P", "127.0.0.1:0"}, o));
  std::string port = ListeningPort("127.0.0.1");
  ASSERT_NE(port, "");

  TerminalSession caller;
  Options co;
  co.rows = 60;
  ASSERT_TRUE(Call(caller, "127.0.0.1", port, co));
  ASSERT_TRUE(caller.WaitForText("What is the name of your snack stand?")) << caller.Snapshot().Dump();
  ASSERT_TRUE(door.WaitForText("Security: 100   Time: 60 mins")) << door.Snapshot().Dump();
  // The caller is half way through his answer when the sysop goes.
  caller.Send("Curry");
  ASSERT_TRUE(caller.WaitForText("stand? Curry")) << caller.Snapshot().Dump();
  ASSERT_TRUE(door.WaitForQuiet());
  Screen before = door.Snapshot();

  door.Send("\x1bj");  // Alt-J
  ASSERT_TRUE(door.WaitForText("sysop shell here")) << door.Snapshot().Dump();
  const Screen& shell = door.Snapshot();
  EXPECT_EQ(shell.Row(1), "Type EXIT to return to DOORDEMO and its caller...") << shell.Dump();
  EXPECT_EQ(shell.Row(2), "sysop shell here") << "the shell on the cleared screen below its hint\n" << shell.Dump();
  EXPECT_FALSE(shell.Contains("Security: 100")) << "no status bar while the shell runs";
  ASSERT_TRUE(caller.WaitForText("The sysop has gone to DOS for a moment, please wait ..."))
      << caller.Snapshot().Dump();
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
  EXPECT_EQ(scratch.read("marker.txt"), "done\n");
  std::string swap = scratch.read("swap-during.txt");
  EXPECT_TRUE(std::regex_match(swap, std::regex("[0-9A-F]{8}\n")))
      << "the hidden swap file while the shell ran: " << swap;
  EXPECT_TRUE(fs::is_empty(dir / "temp")) << "and gone afterwards";
  EXPECT_EQ(scratch.read("drop-size.txt"), "2363\n") << "the drop file written for the shell";

  // The caller's field is drawn again below, with what he had typed and
  // in its colour, his cursor behind it.
  ASSERT_TRUE(caller.WaitForQuiet());
  const Screen& seen = caller.Snapshot();
  std::optional<Position> typed = seen.Find("stand? Curry"), said = seen.Find("The sysop is back.");
  ASSERT_TRUE(typed && said) << seen.Dump();
  EXPECT_EQ(seen.Row(said->y + 1), "Curry") << seen.Dump();
  EXPECT_EQ(seen.cursor, (Position{6, said->y + 1})) << seen.Dump();
  const Cell &first = seen.At(typed->x + 7, typed->y), &again = seen.At(1, said->y + 1);
  EXPECT_TRUE(first.fg == again.fg && first.bold == again.bold) << Describe(first.fg) << " / " << Describe(again.fg);

  // The door goes on with its caller.
  caller.Send("wurst\r");
  ASSERT_TRUE(caller.WaitForText("\"Currywurst\" -- what a fine name for a snack stand!")) << caller.Snapshot().Dump();
  ASSERT_TRUE(caller.WaitForText("Press any key for today's news")) << caller.Snapshot().Dump();
  caller.Send(" ");
  ASSERT_TRUE(caller.WaitForText("Press any key to return to the BBS")) << caller.Snapshot().Dump();
  caller.Send("x");
  EXPECT_EQ(door.WaitForExit(), 0);
  std::string log = scratch.read("DOORDEMO.LOG");
  EXPECT_NE(log.find(" RA01 Snack stand: Currywurst\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("launcher result"), std::string::npos) << log;
}

}  // namespace
}  // namespace e2e
