// doordemo with today's caller: the real telnet client in a UTF-8
// terminal (xterm-256color, as a Linux terminal or PuTTY is). What his
// screen shows of code page 437 art and umlauts, what his keys do in the
// door's question, and how the size of his window pages the news.
#include <gtest/gtest.h>
#include <stdlib.h>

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

class TodaysCaller : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(TelnetClient)) << "scripts/setup installs inetutils-telnet";
    std::string pattern = (fs::temp_directory_path() / "doordemo-callers-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    fs::copy_file(fs::path(DOOR_EXAMPLES_DIR) / "NEWS.ASC", dir / "NEWS.ASC");
    // A welcome in code page 437: a double box with an umlaut and a shade.
    std::ofstream(dir / "WELCOME.ANS", std::ios::binary)
        << "\x1b[0;1;33m\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB\r\n"
           "\xBA M\x81ller \xBA\r\n"
           "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC \xB0\xB1\xB2\x1b[0m\r\n";
    std::string command = std::string(DOOR_EXAMPLES_DIR) + "/make_exitinfo.sh '" + (dir / "EXITINFO.BBS").string() + "' ansi";
    ASSERT_EQ(system(command.c_str()), 0);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // The door waiting on loopback, and the caller's telnet in a terminal
  // of the size given.
  void Call(int cols, int rows) {
    Options o;
    o.args = {"-P", "127.0.0.1:0"};
    o.workDir = dir.string();
    ASSERT_TRUE(door.Start(DOORDEMO_BINARY, o)) << door.Error();
    ASSERT_TRUE(door.WaitForText("waiting for a telnet caller on 127.0.0.1:")) << door.Snapshot().Dump();
    std::smatch port;
    std::string waiting = door.Snapshot().Row(1);
    ASSERT_TRUE(std::regex_search(waiting, port, std::regex("127\\.0\\.0\\.1:([0-9]+)")));
    Options c;
    c.args = {"127.0.0.1", port[1].str()};
    c.cols = cols;
    c.rows = rows;
    ASSERT_TRUE(caller.Start(TelnetClient, c)) << caller.Error();
  }

  fs::path dir;
  TerminalSession door, caller;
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
  std::string log = ReadFile(dir / "DOORDEMO.LOG");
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
