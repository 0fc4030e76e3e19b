// doordemo end to end: the door in one terminal (the sysop's screen with
// its status line), a real telnet client in another (the caller's), both
// on a loopback connection.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <regex>

#include "tests/e2e/doordemo_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

using DoorDemo = DoorDemoSession;

TEST_F(DoorDemo, VersionHelpAndRefusalsInOneLineBeforeAnythingElse) {
  ASSERT_TRUE(StartDoor({"--version"}));
  EXPECT_EQ(door.WaitForExit(), 0);
  EXPECT_EQ(door.Snapshot().Row(1), "doordemo 1.0");

  TerminalSession help;
  Options o;
  o.args = {"--help"};
  ASSERT_TRUE(help.Start(DOORDEMO_BINARY, o));
  EXPECT_EQ(help.WaitForExit(), 0);
  EXPECT_TRUE(help.Snapshot().Contains("usage: doordemo [-D DOOR32.SYS | -H N | -P 127.0.0.1:PORT | -C DEVICE | -I]"));

  SampleBbs();
  struct {
    std::vector<std::string> args;
    const char* message;
  } refused[] = {
      {{"-X"}, "doordemo: unknown option \"-X\""},
      {{"-P", "10.0.0.1:23"}, "doordemo: 10.0.0.1 is not a loopback address"},
      {{"-P", "0.0.0.0:2323"}, "doordemo: 0.0.0.0 is not a loopback address"},
      {{"-P", "127.0.0.1"}, "doordemo: -P needs ADDRESS:PORT, not \"127.0.0.1\""},
      {{"-H", "5", "-P", "127.0.0.1:0"}, "doordemo: only one of -D, -H, -P, -C and -I"},
      {{"-I", "-H", "0"}, "doordemo: only one of -D, -H, -P, -C and -I"},
      {{"-P", "nosuch.invalid:2323"}, "doordemo: \"nosuch.invalid\" is no IP address or known host name"},
      {{"-H", "99"}, "doordemo: handle 99 is no socket"},
      {{"-N", "0"}, "doordemo: -N needs a node number from 1 to 255 or auto, not \"0\""},
      {{"-E", "NODE*N.BBS"}, "doordemo: -E NODE*N.BBS: *N needs the node given with -N"},
      {{"-E", "MISSING.BBS"}, "doordemo: no drop file: neither MISSING.BBS nor"},
      {{"stray"}, "doordemo: takes no arguments, but was given \"stray\""},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.message);
    TerminalSession s;
    Options ro;
    ro.args = c.args;
    ro.workDir = dir.string();
    ASSERT_TRUE(s.Start(DOORDEMO_BINARY, ro));
    EXPECT_EQ(s.WaitForExit(), 2);
    const Screen& screen = s.Snapshot();
    // One line, wrapped where a long path makes it wider than the terminal.
    std::string line = screen.Row(1).size() == 80 ? screen.Row(1) + screen.Row(2) : screen.Row(1);
    EXPECT_TRUE(line.starts_with(c.message)) << screen.Dump();
    EXPECT_EQ(screen.Row(line.size() > 80 ? 3 : 2), "") << screen.Dump();
    EXPECT_FALSE(screen.altScreen) << "the screen was taken for a refusal";
  }
  EXPECT_FALSE(scratch.has("DOORDEMO.LOG"));

  // The drop files it looked for by itself are named as the host has
  // them, not in DOS form.
  fs::create_directory(dir / "nodrop");
  TerminalSession s;
  Options no;
  no.workDir = (dir / "nodrop").string();
  ASSERT_TRUE(s.Start(DOORDEMO_BINARY, no));
  EXPECT_EQ(s.WaitForExit(), 2);
  const Screen& screen = s.Snapshot();
  std::string line = screen.Row(1) + screen.Row(2) + screen.Row(3);
  EXPECT_TRUE(line.starts_with("doordemo: no drop file: neither " + (dir / "nodrop" / "EXITINFO.BBS").string() +
                               " nor " + (dir / "nodrop" / "DOOR32.SYS").string() + " exists"))
      << screen.Dump();
}

// The sysop's screen cannot be shown: the door ends with its line before
// it writes the log or any file of the BBS, as PIVARA does.
TEST_F(DoorDemo, WithoutATerminalForItsScreenItEndsBeforeWritingAnything) {
  SampleBbs();
  TerminalSession s;
  Options o;
  o.args = {"-c", "exec \"$0\" >out.txt", DOORDEMO_BINARY};
  o.workDir = dir.string();
  ASSERT_TRUE(s.Start("/bin/sh", o));
  EXPECT_EQ(s.WaitForExit(), 1);
  EXPECT_EQ(s.Snapshot().Lines(),
            std::vector<std::string>{"doordemo: standard output is no terminal: cannot show the screen"})
      << s.Snapshot().Dump();
  EXPECT_FALSE(scratch.has("DOORDEMO.LOG"));
}

TEST_F(DoorDemo, ATelnetCallerIsServedAndLosingHimIsLogged) {
  ASSERT_TRUE(fs::exists(TelnetClient)) << "scripts/setup installs inetutils-telnet";
  SampleBbs();
  ASSERT_TRUE(StartDoor({"-P", "127.0.0.1:0"}));
  std::string port = ListeningPort("127.0.0.1");
  ASSERT_NE(port, "");

  // A tall terminal: the caller's screen keeps everything the door sent.
  TerminalSession caller;
  Options o;
  o.rows = 60;
  ASSERT_TRUE(Call(caller, "127.0.0.1", port, o));

  ASSERT_TRUE(caller.WaitForText("snack stand!")) << caller.Snapshot().Dump();
  const Screen& welcome = caller.Snapshot();
  std::optional<Position> name = welcome.Find("DOORDEMO");
  ASSERT_TRUE(name);
  const Cell& cell = welcome.At(name->x, name->y);
  bool yellow = cell.fg == Colour::Palette(11) || (cell.fg == Colour::Palette(3) && cell.bold);
  EXPECT_TRUE(yellow) << Describe(cell.fg) << (cell.bold ? " bold" : "");

  // The sysop's screen: the same text, and the status line below it.
  ASSERT_TRUE(door.WaitForText("Anna Stand of Bochum at 38400 bps")) << door.Snapshot().Dump();
  EXPECT_TRUE(door.Snapshot().Row(24).starts_with("Anna Stand of Bochum at 38400 bps"));
  EXPECT_TRUE(door.Snapshot().Row(25).starts_with("Security: 100   Time: 60 mins"));
  EXPECT_TRUE(door.WaitForText("Welcome to the DOORDEMO snack stand!")) << door.Snapshot().Dump();
  // Alt-N: the sysop-next flag shows on the bar; the caller sees nothing of it.
  door.Send("\x1bn");
  EXPECT_TRUE(door.WaitFor([](const Screen& s) { return s.Text(39, 25, 4) == "[SN]"; })) << door.Snapshot().Dump();

  ASSERT_TRUE(caller.WaitForText("What is the name of your snack stand?"));
  caller.Send("Pommes Paradies\r");
  ASSERT_TRUE(caller.WaitForText("\"Pommes Paradies\" -- what a fine name for a snack stand!"))
      << caller.Snapshot().Dump();
  ASSERT_TRUE(caller.WaitForText("Press any key for today's news")) << caller.Snapshot().Dump();
  // F9: the sysop's help names the keys the door serves, and no others.
  door.SendKey("F9");
  ASSERT_TRUE(door.WaitFor([](const Screen& s) { return s.Row(24).starts_with("ALT: [J]Dos shell"); }))
      << door.Snapshot().Dump();
  EXPECT_EQ(door.Snapshot().Row(24), "ALT: [J]Dos shell [H]angup [L]ockOut [N]extOn [G]Line noise [Q]uit to BBS");
  EXPECT_EQ(door.Snapshot().Row(25), "     [S]ecurity [O]verride Paging  ↑-Inc Time ↓-Dec Time  [F1]-[F5]=Stats");
  // The news on a page of its own; the caller's window is tall enough for
  // all of it.
  caller.Send(" ");
  ASSERT_TRUE(caller.WaitForText("Press any key to return to the BBS")) << caller.Snapshot().Dump();
  EXPECT_FALSE(caller.Snapshot().Contains("Pommes Paradies")) << caller.Snapshot().Dump();
  EXPECT_FALSE(caller.Snapshot().Contains("[SN]"));

  caller.SignalForeground(SIGKILL);
  EXPECT_EQ(door.WaitForExit(), 0);
  std::string log = scratch.read("DOORDEMO.LOG");
  EXPECT_NE(log.find(" RA01 Snack stand: Pommes Paradies\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" RA01 Carrier lost.\r\n"), std::string::npos) << log;
  std::string drop = scratch.read("EXITINFO.BBS");
  ASSERT_EQ(drop.size(), 2363u);
  EXPECT_EQ(drop[1972], 1);  // the sysop-next flag went back to the BBS
  EXPECT_TRUE(std::regex_match(drop.substr(1307, 6), std::regex("\x05[0-2][0-9]:[0-5][0-9]")));
}

TEST_F(DoorDemo, ListensOnLocalhostByName) {
  ASSERT_TRUE(fs::exists(TelnetClient)) << "scripts/setup installs inetutils-telnet";
  SampleBbs();
  ASSERT_TRUE(StartDoor({"-P", "localhost:0"}));
  std::string port = ListeningPort("localhost");
  ASSERT_NE(port, "");
  TerminalSession caller;
  ASSERT_TRUE(Call(caller, "localhost", port));
  EXPECT_TRUE(caller.WaitForText("What is the name of your snack stand?")) << caller.Snapshot().Dump();
  caller.SignalForeground(SIGKILL);
  EXPECT_EQ(door.WaitForExit(), 0);
}

// Also where an EXITINFO.BBS lies there empty, as another node's door
// leaves it for a moment while it writes back the one it made.
class DoorDemoFromDoor32 : public DoorDemoSession, public testing::WithParamInterface<bool> {};

TEST_P(DoorDemoFromDoor32, AtTheKeyboardWithADoor32SysAlone) {
  CopySamples({"WELCOME.ASC", "NEWS.ASC", "DOOR32.SYS"});
  if (GetParam()) testsupport::WriteHostFile(scratch.hostFile("EXITINFO.BBS"), "");
  ASSERT_TRUE(StartDoor({"-D", "DOOR32.SYS", "-L", "door*N.log"}));
  ASSERT_TRUE(door.WaitForText("What is the name of your snack stand?")) << door.Snapshot().Dump();
  door.Send("Wurstbude\r");
  ASSERT_TRUE(door.WaitForText("Press any key for today's news")) << door.Snapshot().Dump();
  door.Send(" ");
  ASSERT_TRUE(door.WaitForText("Continue? [Yes/no/=]")) << door.Snapshot().Dump();
  door.Send("=");
  ASSERT_TRUE(door.WaitForText("Press any key to return to the BBS"));
  door.Send("x");
  EXPECT_EQ(door.WaitForExit(), 0);
  // The BBS wrote only DOOR32.SYS: the door made an EXITINFO.BBS of it.
  std::string drop = scratch.read("EXITINFO.BBS");
  ASSERT_EQ(drop.size(), 2363u);
  // clang-format off
  EXPECT_EQ(drop.substr(241, 11), "\x0a" "Anna Stand");
  // clang-format on
  std::string log = scratch.read("DOOR1.LOG");
  EXPECT_NE(log.find("Snack stand: Wurstbude"), std::string::npos) << log;
  EXPECT_NE(log.find("DOORDEMO left, back to the BBS"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(DropFile, DoorDemoFromDoor32, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "LeftEmpty" : "Missing"; });

}  // namespace
}  // namespace e2e
