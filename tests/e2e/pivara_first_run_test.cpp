// What a new user meets in the first hour, in a real terminal: a window of
// 80 x 24, which shows the notice and lets Ctrl-C out; an installed copy
// started in the game's folder; the line in plain words on standard error
// after an error report; and a machine profile the programs cannot start
// under, for every program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "tests/e2e/pivara_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string kTwoRecords = RecordBytes({"eins"}) + RecordBytes({"zwei"});

bool MainScreen(const Screen& s) { return s.Row(25).find("Löschen") != std::string::npos; }

using FirstRun = PivaraSession;

// The usual size of a new terminal window is one row short: the notice
// says how to get out, keys typed at it do nothing then or later, and
// Ctrl-C ends the program as SIGINT does, with the modes as before.
TEST_F(FirstRun, At80x24TheNoticeLetsCtrlCOutAndNothingElseThrough) {
  Write("EV.DAT", kTwoRecords);
  Options options;
  options.rows = 24;
  options.jobControl = true;
  ASSERT_TRUE(Launch({"EV.DAT"}, options));
  ASSERT_TRUE(Shows("Strg-C beendet das Programm.")) << term->Snapshot().Dump();
  EXPECT_TRUE(term->Snapshot().Contains("Ctrl-C ends the program."));
  EXPECT_TRUE(term->Snapshot().Contains("80 x 25"));
  // Del and J would delete a record once the screen was back. Each rings
  // the bell as it is dropped.
  term->SendKey("Del");
  ASSERT_TRUE(term->WaitFor([&](const Screen&) { return term->Bells() >= 1; })) << "Del was not dropped";
  term->Send("j");
  ASSERT_TRUE(term->WaitFor([&](const Screen&) { return term->Bells() >= 2; })) << "j was not dropped";
  term->Resize(80, 25);
  ASSERT_TRUE(term->WaitFor(MainScreen)) << term->Snapshot().Dump();
  ASSERT_TRUE(term->WaitForQuiet());
  EXPECT_FALSE(term->Snapshot().Contains("wirklich löschen")) << term->Snapshot().Dump();
  term->Resize(80, 24);
  ASSERT_TRUE(Shows("Ctrl-C ends the program.")) << term->Snapshot().Dump();
  term->Send("\x03");
  EXPECT_EQ(JobEndLine(), std::string(kEnded) + " " + std::to_string(128 + SIGINT) + "] " + kModesKept);
  EXPECT_EQ(ExitCode(), 128 + SIGINT);
  EXPECT_EQ(Read("EV.DAT"), kTwoRecords) << "no key acted, and the file is whole";
  EXPECT_FALSE(term->Snapshot().altScreen);
}

// A copy outside the build folder is an installed one: started without a
// name in the game's folder, it makes PIVARA.DAT there, nothing beside
// itself; --help says which it is.
TEST_F(FirstRun, AnInstalledCopyTakesPivaraDatInTheCurrentFolder) {
  fs::create_directories(dir / "bin");
  fs::create_directories(dir / "quarx");
  const fs::path installed = dir / "bin" / "PIVARA";
  fs::copy_file(PIVARA_BINARY, installed);
  Options options;
  options.workDir = (dir / "quarx").string();
  ASSERT_TRUE(Launch({}, options, installed.string()));
  ASSERT_TRUE(term->WaitFor(MainScreen)) << term->Snapshot().Dump();
  Quit();
  EXPECT_EQ(fs::file_size(dir / "quarx" / "PIVARA.DAT"), kRecord);
  EXPECT_FALSE(fs::exists(dir / "bin" / "PIVARA.DAT"));

  struct Case {
    std::string binary;
    const char* says;
  } cases[] = {{installed.string(), "Without a name PIVARA.DAT in the current directory is used."},
               {PIVARA_BINARY, "Without a name PIVARA.DAT beside the program (in its build folder) is used."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.binary);
    Options tall;
    tall.rows = 40;
    tall.workDir = (dir / "quarx").string();
    ASSERT_TRUE(Launch({"--help"}, tall, c.binary));
    EXPECT_EQ(ExitCode(), 0);
    EXPECT_TRUE(term->Snapshot().Contains(c.says)) << term->Snapshot().Dump();
  }
}

// After the report and its key, the line in plain words on standard error,
// with the file as the user typed it.
TEST_F(FirstRun, AfterAReportOneLineInPlainWordsOnStandardError) {
  const std::string address = "\\(run-time error 100 at [0-9A-F]{4}:[0-9A-F]{4}\\)";
  struct Case {
    const char* what;
    std::string arg;
    std::string report;  // on the report's screen
    int code;
    std::string line;  // a regular expression
    // Done to the files while the editor shows the first record; End then
    // opens the event file again.
    void (*meanwhile)(const fs::path& dir);
  } cases[] = {
      {"a file without a whole record", "EMPTY.DAT", "Dateifehler #100", 100,
       "PIVARA: EMPTY\\.DAT: no whole record in the file " + address, nullptr},
      {"a directory", "quarx", "DOS-Error #5", 5, "PIVARA: quarx: is a directory, not an event file \\(DOS error 5\\)",
       nullptr},
      {"the file gone meanwhile", "EV.DAT", "DOS-Error #2", 2, "PIVARA: EV\\.DAT: no such file \\(DOS error 2\\)",
       [](const fs::path& d) { fs::remove(d / "EV.DAT"); }},
      {"its directory gone meanwhile", "spiel/EV.DAT", "DOS-Error #3", 3,
       "PIVARA: spiel/EV\\.DAT: a directory on its path does not exist \\(DOS error 3\\)",
       [](const fs::path& d) { fs::rename(d / "spiel", d / "weg"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    fs::create_directories(dir / "quarx");
    fs::create_directories(dir / "spiel");
    Write("EMPTY.DAT", "");
    Write("EV.DAT", kTwoRecords);
    Write("spiel/EV.DAT", kTwoRecords);
    Options options;
    options.stderrPath = (dir / "stderr.txt").string();
    ASSERT_TRUE(Launch({c.arg}, options));
    if (c.meanwhile) {
      ASSERT_TRUE(term->WaitFor(MainScreen)) << term->Snapshot().Dump();
      c.meanwhile(dir);
      term->SendKey("End");
    }
    ASSERT_TRUE(Shows(c.report)) << term->Snapshot().Dump();
    EXPECT_EQ(Read("stderr.txt"), "") << "nothing before the key";
    term->SendKey("Enter");
    EXPECT_EQ(ExitCode(), c.code);
    std::string err = Read("stderr.txt");
    EXPECT_TRUE(std::regex_match(err, std::regex(c.line + "\n"))) << err;
    EXPECT_FALSE(term->Snapshot().altScreen);
  }

  // On the terminal itself the line comes below the report left there.
  fs::create_directories(dir / "quarx");
  ASSERT_TRUE(Launch({"quarx"}));
  ASSERT_TRUE(Shows("DOS-Error #5")) << term->Snapshot().Dump();
  term->SendKey("Enter");
  EXPECT_EQ(ExitCode(), 5);
  std::vector<std::string> lines = term->Snapshot().Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "PIVARA: quarx: is a directory, not an event file (DOS error 5)") << term->Snapshot().Dump();
  EXPECT_TRUE(term->Snapshot().Contains("DOS-Error #5")) << "the report stays above it";
}

// Every way out of the report's wait leaves the line too: Ctrl-C at the
// notice of a window grown too small, an ending signal, the terminal
// closed. A device typed as the import's name is named as typed.
TEST_F(FirstRun, EveryWayOutAfterAReportStillLeavesTheLine) {
  const std::string empty = "PIVARA: EMPTY.DAT: no whole record in the file (run-time error 100 at ";
  struct Case {
    const char* what;
    std::string line;  // its start
    int code;
    void (*out)(TerminalSession& term);
  } cases[] = {
      {"Ctrl-C at the notice of a window too small", empty, 130,
       [](TerminalSession& t) {
         t.Resize(80, 24);
         ASSERT_TRUE(t.WaitForText("80 x 25")) << t.Snapshot().Dump();
         t.Send("\x03");
       }},
      {"SIGTERM", empty, 143, [](TerminalSession& t) { kill(t.Pid(), SIGTERM); }},
      {"SIGHUP", empty, 129, [](TerminalSession& t) { kill(t.Pid(), SIGHUP); }},
      {"the terminal closed", empty, 129, [](TerminalSession& t) { t.CloseTerminal(); }},
      {"Enter, after Alt-I of NUL", "PIVARA: nul: no whole record in the file (run-time error 100 at ", 100,
       [](TerminalSession& t) { t.SendKey("Enter"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("EMPTY.DAT", "");
    Write("EV.DAT", kTwoRecords);
    fs::remove(dir / "stderr.txt");
    Options options;
    options.stderrPath = (dir / "stderr.txt").string();
    bool import = c.code == 100;
    ASSERT_TRUE(Launch({import ? "EV.DAT" : "EMPTY.DAT"}, options));
    if (import) {
      ASSERT_TRUE(term->WaitFor(MainScreen)) << term->Snapshot().Dump();
      term->SendKey("Alt-I");
      ASSERT_TRUE(Shows("Dateiname der Import-Datei")) << term->Snapshot().Dump();
      term->Send("nul\r");
      ASSERT_TRUE(Shows("importiert werden (A/M)")) << term->Snapshot().Dump();
      term->Send("a");
    }
    ASSERT_TRUE(Shows("Dateifehler #100")) << term->Snapshot().Dump();
    c.out(*term);
    EXPECT_EQ(ExitCode(), c.code);
    std::string err = Read("stderr.txt");
    EXPECT_EQ(err.rfind(c.line, 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "once: " << err;
  }
}

// Every program refuses a profile it cannot start under with one line that
// names the entry, and takes the least one it can.
TEST_F(FirstRun, EveryProgramRefusesAProfileItCannotStartUnder) {
  const std::string least = std::to_string(platform::LeastConventionalKb);
  const std::string below = std::to_string(platform::LeastConventionalKb - 1);
  struct Profile {
    std::string dospc;
    std::string line;
  } profiles[] = {
      {"conventional=64", "DOSPC: entry \"conventional=64\": conventional memory is " + least + " to 640 KB"},
      {"conventional=" + below,
       "DOSPC: entry \"conventional=" + below + "\": conventional memory is " + least + " to 640 KB"},
      {"ems=4096,ems=0", "DOSPC: entry \"ems=0\": ems is given twice"},
      {"xms=65536", "DOSPC: entry \"xms=65536\": extended memory is 0 to 65535 KB"},
  };
  struct Program {
    std::string binary;
    std::vector<std::string> args;
    // clang-format off
  } programs[] = {{PIVARA_BINARY, {"EV.DAT"}}, {PIVARA_BINARY, {"--export", "EV.DAT"}}, {PROMO_BINARY, {}},
                  {DOORDEMO_BINARY, {}},       {LAUNCH_BINARY, {"exit"}},               {SMOKE_BINARY, {}}};
  // clang-format on
  Write("EV.DAT", kTwoRecords);
  for (const Program& p : programs) {
    for (const Profile& profile : profiles) {
      SCOPED_TRACE(p.binary + " with DOSPC=" + profile.dospc);
      Options options;
      options.env["DOSPC"] = profile.dospc;
      options.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
      ASSERT_TRUE(Launch(p.args, options, p.binary));
      EXPECT_EQ(ExitCode(), 2);
      const Screen& s = term->Snapshot();
      EXPECT_EQ(s.Lines(), std::vector<std::string>{profile.line}) << s.Dump();
      EXPECT_FALSE(s.altScreen);
    }
  }
  // At the limit, beside the largest environment DOS allows, the editor runs.
  Options options;
  options.env["DOSPC"] = "conventional=" + least;
  options.env["PIVARA_FILLER"] = std::string(32000, 'x');
  ASSERT_TRUE(Launch({"EV.DAT"}, options));
  ASSERT_TRUE(term->WaitFor(MainScreen)) << term->Snapshot().Dump();
  Quit();
  EXPECT_EQ(Read("EV.DAT"), kTwoRecords);
}

}  // namespace
}  // namespace e2e
