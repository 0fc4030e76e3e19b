// doordemo with today's caller: the real telnet client in a UTF-8
// terminal (xterm-256color, as a Linux terminal or PuTTY is). What his
// screen shows of code page 437 art and umlauts, what his keys do in the
// door's question, and how the size of his window pages the news.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/doordemo_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

class TodaysCaller : public DoorDemoSession {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(TelnetClient)) << "scripts/setup installs inetutils-telnet";
    CopySamples({"NEWS.ASC"});
    // A welcome in code page 437: a double box with an umlaut and a shade.
    scratch.write("WELCOME.ANS",
                  "\x1b[0;1;33m\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB\r\n"
                  "\xBA M\x81ller \xBA\r\n"
                  "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC \xB0\xB1\xB2\x1b[0m\r\n");
    MakeDropFile("ansi");
  }
  // The door waiting on loopback, and the caller's telnet in a terminal
  // of the size given.
  void Call(int cols, int rows) {
    ASSERT_TRUE(StartDoor({"-P", "127.0.0.1:0"}));
    std::string port = ListeningPort("127.0.0.1");
    ASSERT_NE(port, "");
    Options c;
    c.cols = cols;
    c.rows = rows;
    ASSERT_TRUE(DoorDemoSession::Call(caller, "127.0.0.1", port, c));
  }

  TerminalSession caller;
};

TEST_F(TodaysCaller, SeesTheGlyphsAndHisKeysEditTheAnswer) {
  Call(80, 40);
  ASSERT_TRUE(caller.WaitForText("snack stand?")) << caller.Snapshot().Dump();
  const Screen& welcome = caller.Snapshot();
  EXPECT_TRUE(welcome.Contains("╔════════╗")) << welcome.Dump();
  EXPECT_TRUE(welcome.Contains("║ Müller ║")) << welcome.Dump();
  EXPECT_TRUE(welcome.Contains("╚════════╝ ░▒▓")) << welcome.Dump();
  // Nothing of the probe is left on his screen.
  EXPECT_FALSE(welcome.Contains("ä")) << welcome.Dump();
  // The sysop's screen shows the same box.
  ASSERT_TRUE(door.WaitForText("║ Müller ║")) << door.Snapshot().Dump();

  // "ller", Home, "Mü", End, "xy", Backspace (127) twice, Del at the end
  // (nothing), Left, Left, Del (the e), Enter: "Müllr".
  caller.Send("ller");
  caller.SendKey("Home");
  caller.Send("Mü");
  caller.SendKey("End");
  caller.Send("xy\x7f\x7f");
  caller.SendKey("Del");
  caller.SendKey("Left");
  caller.SendKey("Left");
  caller.SendKey("Del");
  caller.Send("\r");
  ASSERT_TRUE(caller.WaitForText("\"Müllr\" -- what a fine name")) << caller.Snapshot().Dump();
  // The log holds code page 437.
  ASSERT_TRUE(door.WaitForText("\"Müllr\" -- what a fine name")) << door.Snapshot().Dump();
  std::string log = scratch.read("DOORDEMO.LOG");
  EXPECT_NE(log.find("Snack stand: M\x81llr\r\n"), std::string::npos) << log;
  caller.CloseTerminal();
  EXPECT_EQ(door.WaitForExit(), 0);
}

TEST_F(TodaysCaller, TheMorePromptComesWhenHisWindowIsFull) {
  Call(80, 12);
  ASSERT_TRUE(caller.WaitForText("snack stand?")) << caller.Snapshot().Dump();
  caller.Send("Wurstbude\r");
  ASSERT_TRUE(caller.WaitForText("Wurstbude")) << caller.Snapshot().Dump();
  // A key when the door asks for one, until the news starts.
  for (int i = 0; i < 3 && !caller.Snapshot().Contains("News from the snack stands"); ++i) {
    caller.Send(" ");
    caller.WaitForText("News from the snack stands", std::chrono::milliseconds(2000));
  }
  ASSERT_TRUE(caller.WaitForText("Continue? [Yes/no/=]")) << caller.Snapshot().Dump();
  // Twelve rows: the page's first line has not scrolled away under the
  // prompt, as it would with the drop file's 24 lines.
  const Screen& page = caller.Snapshot();
  EXPECT_TRUE(page.Contains("News from the snack stands")) << page.Dump();

  // A smaller window during the call: the next page is as short, where
  // the drop file's 24 lines would have shown the rest without a prompt.
  int last = 0;
  for (int n = 1; n <= 30; ++n)
    if (page.Contains((n < 10 ? " " : "") + std::to_string(n) + ". ")) last = n;
  ASSERT_GT(last, 5) << page.Dump();
  caller.Resize(80, 6);
  caller.Send("y");
  std::string next = std::to_string(last + 1) + ". ";
  ASSERT_TRUE(caller.WaitFor([&](const Screen& s) {
    return s.Contains(next) && s.Contains("Continue? [Yes/no/=]") && !s.Contains("That is all");
  })) << caller.Snapshot().Dump();
  caller.CloseTerminal();
  EXPECT_EQ(door.WaitForExit(), 0);
}

}  // namespace
}  // namespace e2e
