// tools/launch in a pseudo-terminal: a command line runs on the virtual PC
// as the editor's DOS shell would run it, the child on the terminal, and
// the launcher's result comes as four hexadecimal digits on a line of its
// own.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/e2e/pivara_session.h"

namespace e2e {
namespace {

// One row of the table below. An @ in line or in a value of env is expanded by Fill; output and
// result are compared as they stand.
struct LaunchCase {
  const char* name;
  std::string line;
  std::map<std::string, std::string> env;
  std::string output;  // what the child writes; empty: nothing at all
  std::string result;
};

// GoogleTest finds this through the namespace of LaunchCase and prints the case's name instead of
// its raw bytes.
void PrintTo(const LaunchCase& c, std::ostream* os) { *os << c.name; }

class LaunchTool : public PivaraSession, public ::testing::WithParamInterface<LaunchCase> {
 protected:
  // Placeholders in a case: @ for the test's directory in DOS form.
  std::string Fill(std::string s) const {
    for (std::size_t at; (at = s.find('@')) != std::string::npos;) s.replace(at, 1, scratch.dos());
    return s;
  }
};

TEST_P(LaunchTool, TheResultOfTheLine) {
  const LaunchCase& c = GetParam();
  Script("shell.sh", "echo \"SHELL($*)\"\nexit 4\n");
  Script("LIST.COM", "echo \"LIST($*)\"\n");
  Script("go.btm", "echo \"GO($*)\"\n");
  Script("bin/SHOW.COM", "echo \"SHOW($*)\"\n");
  Script("RUN.BAT", "echo \"RUN($*)\"\n");
  Script("bin/args", "for a; do printf '[%s]' \"$a\"; done; echo\n");
  Options options;
  options.env["SHELL"] = (dir / "shell.sh").string();
  options.env["TEMP"] = dir.string();
  options.unset = {"TMP", "TEMP4DOS", "TMPARC", "COMSPEC", "DOSPC"};
  for (const auto& [k, v] : c.env) options.env[k] = Fill(v);
  ASSERT_TRUE(Launch({Fill(c.line)}, options, LAUNCH_BINARY));
  std::optional<int> code = term->WaitForExit();
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0);
  const Screen& s = term->Snapshot();
  std::vector<std::string> rows;
  for (int y = 1; y <= s.rows; ++y)
    if (!s.Row(y).empty()) rows.push_back(s.Row(y));
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back(), c.result) << s.Dump();
  rows.pop_back();
  std::string output;
  for (const auto& r : rows) output += r + "\n";
  EXPECT_EQ(output, c.output) << s.Dump();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 5) << "no swap file, no stray file";
}

const std::string kTooLong = "echo " + std::string(122, 'x');  // 127 characters

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Lines, LaunchTool,
    ::testing::Values(
        LaunchCase{"EmptyLineRunsTheInterpreter", "", {}, "SHELL()\n", "0004"},
        LaunchCase{"InternalCommandThroughTheInterpreter", "echo hi", {}, "hi\n", "0000"},
        LaunchCase{"ExitCode3", "exit 3", {}, "", "0003"},
        LaunchCase{"CtrlC", "kill -INT $$", {}, "", "0100"},
        LaunchCase{"ComWithPathRunsDirectly", "@\\LIST.COM README.TXT", {}, "LIST(README.TXT)\n", "0000"},
        LaunchCase{"AlongPathPastAMissingDirectory", "show.com a b", {{"PATH", "C:\\no\\such;@\\bin"}},
                   "SHOW(a b)\n", "0000"},
        LaunchCase{"BtmInAnyCase", "GO.BTM x", {}, "GO(x)\n", "0000"},
        LaunchCase{"BatWithPath", "@\\RUN.BAT one", {}, "RUN(one)\n", "0000"},
        LaunchCase{"APipeGivesTheExecResult", "exit 5 | exit 6", {}, "", "0000"},
        LaunchCase{"RedirectionIntoAMissingDirectory", "echo x >nodir\\x.txt", {}, "", "0603"},
        LaunchCase{"TwoOutputRedirections", "echo x >a.txt >b.txt", {}, "", "0600"},
        LaunchCase{"NoMemoryForTheChild", "echo hi", {{"DOSPC", "exec-min=640"}}, "", "0308"},
        LaunchCase{"NoInterpreterKnown", "", {{"COMSPEC", "C:\\no\\COMMAND.COM"}}, "", "0202"},
        LaunchCase{"TooLongForDos", kTooLong, {}, "", "0700"},
        LaunchCase{"EveryMediumGivesTheSameRun", "echo swapped", {{"DOSPC", "ems=0,xms=0"}}, "swapped\n",
                   "0000"},
        // The result on a line of its own also after a child that did not
        // end its last line.
        LaunchCase{"AfterAnUnendedLine", "printf partial", {}, "partial\n", "0000"},
        LaunchCase{"ComspecWithOptions", "", {{"COMSPEC", "Z:\\COMMAND.COM /E:1024"}}, "SHELL()\n", "0004"},
        LaunchCase{"ComspecOfOptionsAlone", "", {{"COMSPEC", "/E:1024"}}, "", "0207"},
        LaunchCase{"ComspecOfBlanks", "", {{"COMSPEC", "   "}}, "", "0207"},
        LaunchCase{"APipeThatRedirectsToo", "echo piped <shell.sh | cat", {}, "piped\n", "0000"},
        // DOS's devices: no file of their names is made.
        LaunchCase{"OutputThrownAwayToNul", "echo gone >NUL", {}, "", "0000"},
        LaunchCase{"NulInAnyFolderAndCase", "echo gone >bin\\nul.txt", {}, "", "0000"},
        LaunchCase{"OutputToConIsOnTheTerminal", "echo shown >con:", {}, "shown\n", "0000"},
        LaunchCase{"OutputToThePrinterIsDropped", "echo printed >PRN", {}, "", "0000"},
        LaunchCase{"OutputToASerialPortIsDropped", "echo sent >COM1", {}, "", "0000"},
        LaunchCase{"AHostProgramGetsEveryCharacter", "@\\bin\\args C:\\TMP\\IN.TXT \"a  b\" $HOME", {},
                   "[C:\\TMP\\IN.TXT][a  b][$HOME]\n", "0000"}),
    [](const ::testing::TestParamInfo<LaunchCase>& i) { return std::string(i.param.name); });
// clang-format on

// In a redirection / ends the file name, as DOS reads it there, and what
// follows goes to the program; \ separates the folders. The help says so.
TEST_F(PivaraSession, LaunchEndsARedirectionsNameAtASlashAndItsHelpSaysSo) {
  std::filesystem::create_directory(dir / "sub");
  Options options;
  options.unset = {"COMSPEC", "DOSPC"};
  struct {
    const char* line;
    const char* result;
  } cases[] = {
      {"echo x >nodir/y.txt", "0000"},
      {"echo z >sub\\y.txt", "0000"},
      {"echo w >sub/z.txt", "0605"},  // the folder sub itself, which cannot be written
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_TRUE(Launch({c.line}, options, LAUNCH_BINARY));
    ASSERT_EQ(ExitCode(), 0);
    EXPECT_TRUE(term->Snapshot().Contains(c.result)) << term->Snapshot().Dump();
  }
  EXPECT_EQ(Read("nodir"), "x /y.txt\n");
  EXPECT_EQ(Read("sub/y.txt"), "z\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "sub" / "z.txt"));

  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    Options tall;
    tall.rows = 40;
    ASSERT_TRUE(Launch({option}, tall, LAUNCH_BINARY));
    ASSERT_EQ(ExitCode(), 0);
    const Screen& s = term->Snapshot();
    EXPECT_TRUE(s.Contains("Usage: launch COMMAND LINE...")) << s.Dump();
    EXPECT_TRUE(s.Contains("launch 'echo x >nodir/y.txt' writes \"x /y.txt\" into")) << s.Dump();
    EXPECT_FALSE(s.Contains("0000")) << "nothing ran\n" << s.Dump();
  }
}

// Here the launcher's own exit code is 2, unlike the 0 of the cases above. The line would echo
// "ran", so its absence shows that nothing was run; the message must name the bad value and cannot
// contain "ran" itself.
TEST_F(PivaraSession, LaunchRefusesABadMachineProfileBeforeRunningAnything) {
  Options options;
  options.env["DOSPC"] = "ems=lots";
  ASSERT_TRUE(Launch({"echo ran"}, options, LAUNCH_BINARY));
  std::optional<int> code = term->WaitForExit();
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 2);
  EXPECT_FALSE(term->Snapshot().Contains("ran")) << term->Snapshot().Dump();
  EXPECT_TRUE(term->Snapshot().Contains("ems=lots")) << term->Snapshot().Dump();
}

}  // namespace
}  // namespace e2e
