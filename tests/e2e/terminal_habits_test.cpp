// What users of terminal programs expect of PIVARA and promo: an end with
// a message where no terminal can serve them, keys from /dev/tty, Ctrl-Z
// and fg, NO_COLOR, and the terminal's modes as they were after every way
// of ending, also when the terminal is closed under nohup.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "tests/e2e/job_shell.h"
#include "tests/e2e/pivara_session.h"

namespace e2e {
namespace {

const std::string kOneRecord = RecordBytes({"Ein Ereignis"});

// A fault ends the program through whoever handled it before: the
// sanitizer, when it is there, reports and exits with 1.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kFaultCode = 1;
#else
constexpr int kFaultCode = 128 + SIGSEGV;
#endif

bool MainScreen(const Screen& s) { return s.Row(25).find("Löschen") != std::string::npos; }
bool HalfBlocks(const Screen& s) { return s.altScreen && s.Contains("▀"); }

struct Detached {
  int code = -1;  // -1: did not end in time
  std::string out, err;
};

// The program without any terminal: a session of its own, no controlling
// terminal, standard input from /dev/null, the output into files.
Detached RunWithoutTerminal(const std::filesystem::path& dir, const std::vector<std::string>& args) {
  std::string outFile = (dir / "stdout.txt").string(), errFile = (dir / "stderr.txt").string();
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (chdir(dir.c_str()) != 0) _exit(126);
    int in = open("/dev/null", O_RDONLY);
    int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv{const_cast<char*>(PIVARA_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    setenv("TERM", "xterm-256color", 1);
    execv(PIVARA_BINARY, argv.data());
    _exit(127);
  }
  Detached result;
  auto deadline = std::chrono::steady_clock::now() + DefaultTimeout;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return result;
    }
    poll(nullptr, 0, 20);
  }
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = testsupport::ReadHostFile(outFile);
  result.err = testsupport::ReadHostFile(errFile);
  return result;
}

class TerminalHabits : public PivaraSession {
 protected:
  // promo in the terminal presenter (no display).
  bool StartPromo(Options options = {}) {
    options.unset.insert(options.unset.end(), {"DISPLAY", "WAYLAND_DISPLAY"});
    if (!Launch({}, options, PROMO_BINARY)) return false;
    return term->WaitFor(HalfBlocks);
  }
  bool StartPivaraAsJob() {
    Write("EV.DAT", kOneRecord);
    Options options;
    options.jobControl = true;
    return Launch({"EV.DAT"}, options) && term->WaitFor(MainScreen);
  }
};

TEST_F(TerminalHabits, WithoutAnyTerminalAKeyWaitEndsWithOneLine) {
  Write("EV.DAT", kOneRecord);
  Detached run = RunWithoutTerminal(dir, {"EV.DAT"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "PIVARA: standard output is no terminal: cannot show the screen\n");
  EXPECT_EQ(run.out, "") << "no piece of the screen as text";
  EXPECT_EQ(Read("EV.DAT"), kOneRecord);

  // A file the program could never show is not made either.
  run = RunWithoutTerminal(dir, {"NEU.DAT"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "PIVARA: standard output is no terminal: cannot show the screen\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "NEU.DAT"));

  // What needs no key still works: the help goes out as text lines.
  run = RunWithoutTerminal(dir, {"/?"});
  EXPECT_EQ(run.code, 0);
  EXPECT_NE(run.out.find("SYNTAX    : PIVARA.EXE"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
  run = RunWithoutTerminal(dir, {"--help"});
  EXPECT_EQ(run.code, 0);
  std::size_t dos = run.out.find("SYNTAX    : PIVARA.EXE"), linux = run.out.find("  --import-text EVENTS.TOML");
  EXPECT_TRUE(dos != std::string::npos && linux != std::string::npos && dos < linux) << run.out;
  EXPECT_EQ(run.err, "");
}

// On a terminal the user would see garbage or nothing: one line instead.
TEST_F(TerminalHabits, TerminalsThatCannotShowTheScreenGetOneLine) {
  Write("EV.DAT", kOneRecord);
  struct Case {
    const char* what;
    std::string binary;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string line;
  } cases[] = {
      // clang-format off
      {"TERM=dumb", PIVARA_BINARY, {"EV.DAT"}, {{"TERM", "dumb"}},
       "PIVARA: TERM=dumb: unknown terminal, or one without cursor movement"},
      {"an unknown TERM", PIVARA_BINARY, {"EV.DAT"}, {{"TERM", "no-such-terminal"}},
       "PIVARA: TERM=no-such-terminal: unknown terminal, or one without cursor movement"},
      {"TERM=dumb, no standard input", "/bin/sh", {"-c", "exec \"$0\" EV.DAT </dev/null", PIVARA_BINARY},
       {{"TERM", "dumb"}}, "PIVARA: TERM=dumb: unknown terminal, or one without cursor movement"},
      {"output into a file", "/bin/sh", {"-c", "exec \"$0\" EV.DAT >out.txt", PIVARA_BINARY}, {},
       "PIVARA: standard output is no terminal: cannot show the screen"},
      {"promo on TERM=dumb", PROMO_BINARY, {}, {{"TERM", "dumb"}},
       "promo: no display and no terminal to show the intro on"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Options options;
    options.env = c.env;
    options.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    ASSERT_TRUE(Launch(c.args, options, c.binary));
    EXPECT_EQ(ExitCode(), 1);
    const Screen& s = term->Snapshot();
    EXPECT_EQ(s.Lines(), std::vector<std::string>{c.line}) << s.Dump();
    EXPECT_FALSE(s.altScreen);
    EXPECT_EQ(Read("EV.DAT"), kOneRecord);
  }
}

TEST_F(TerminalHabits, KeysComeFromTheTerminalWhenStandardInputIsNone) {
  Write("EV.DAT", kOneRecord);
  ASSERT_TRUE(Launch({"-c", "exec \"$0\" EV.DAT </dev/null", PIVARA_BINARY}, {}, "/bin/sh"));
  ASSERT_TRUE(term->WaitFor(MainScreen)) << term->Snapshot().Dump();
  Quit();
}

TEST_F(TerminalHabits, NoColourGivesBoldAndReverse) {
  Write("EV.DAT", kOneRecord);
  for (const char* value : {"1", ""}) {
    SCOPED_TRACE(std::string("NO_COLOR=") + value);
    Options options;
    options.env = {{"NO_COLOR", value}};
    ASSERT_TRUE(Launch({"EV.DAT"}, options));
    ASSERT_TRUE(term->WaitFor(MainScreen));
    auto check = [](const Screen& s, const char* when, bool styled) {
      int reverse = 0, bold = 0;
      for (const Cell& c : s.cells) {
        EXPECT_EQ(c.fg, Colour{}) << when << ": a colour on " << Describe(c.fg);
        EXPECT_EQ(c.bg, Colour{}) << when;
        if (c.fg != Colour{} || c.bg != Colour{}) return;
        reverse += c.reverse;
        bold += c.bold;
      }
      if (!styled) return;
      EXPECT_GT(reverse, 0) << when << ": the coloured bars are reverse";
      EXPECT_GT(bold, 0) << when << ": bright text is bold";
    };
    check(term->Snapshot(), "main screen", true);
    Quit();
    check(term->Snapshot(), "the screen left behind", false);
  }
  // Without it, the same screen is in colour.
  ASSERT_TRUE(StartPivara({"EV.DAT"}));
  EXPECT_EQ(term->Snapshot().At(1, 25).bg.kind, Colour::Indexed);
  Quit();
}

TEST_F(TerminalHabits, CtrlZStopsPivaraWithTheTerminalGivenBackAndFgRedraws) {
  ASSERT_TRUE(StartPivaraAsJob());
  term->Send("\x1a");
  ASSERT_TRUE(term->WaitForText(kStopped)) << term->Snapshot().Dump();
  {
    const Screen& s = term->Snapshot();
    EXPECT_TRUE(s.Contains(std::string(kStopped) + " " + kModesKept)) << s.Dump();
    EXPECT_FALSE(s.altScreen);
    EXPECT_TRUE(s.cursorVisible);
  }
  term->Send("fg\r");
  ASSERT_TRUE(term->WaitFor([](const Screen& s) { return s.altScreen && MainScreen(s); })) << term->Snapshot().Dump();
  EXPECT_TRUE(term->Snapshot().Contains("Ein Ereignis"));
  // Still at work: a key does what it did before.
  term->SendKey("Alt-X");
  EXPECT_EQ(JobEndLine(), std::string(kEnded) + " 0] " + kModesKept);
  EXPECT_EQ(ExitCode(), 0);
}

TEST_F(TerminalHabits, CtrlZStopsPromoCleanlyAndFgResumesTheIntro) {
  Options options;
  options.jobControl = true;
  ASSERT_TRUE(StartPromo(options)) << term->Snapshot().Dump();
  term->Send("\x1a");
  ASSERT_TRUE(term->WaitForText(kStopped)) << term->Snapshot().Dump();
  {
    const Screen& s = term->Snapshot();
    EXPECT_TRUE(s.Contains(std::string(kStopped) + " " + kModesKept)) << s.Dump();
    EXPECT_FALSE(s.altScreen);
    EXPECT_TRUE(s.cursorVisible);
  }
  term->Send("fg\r");
  ASSERT_TRUE(term->WaitFor(HalfBlocks)) << term->Snapshot().Dump();
  EXPECT_FALSE(term->Snapshot().cursorVisible);
  term->Send("q");  // any key still ends it
  EXPECT_EQ(JobEndLine(), std::string(kEnded) + " 0] " + kModesKept);
  EXPECT_EQ(ExitCode(), 0);
}

// The terminal's modes as they were before, however the program ends.
TEST_F(TerminalHabits, TheTerminalsModesComeBackAfterEveryWayOfEnding) {
  struct Case {
    const char* what;
    bool promo;
    int signal;  // 0: the key that ends it
    int code;
  } cases[] = {
      // clang-format off
      {"PIVARA, Alt-X", false, 0, 0},         {"PIVARA, SIGTERM", false, SIGTERM, 128 + SIGTERM},
      {"PIVARA, SIGHUP", false, SIGHUP, 128 + SIGHUP}, {"PIVARA, SIGSEGV", false, SIGSEGV, kFaultCode},
      {"PIVARA, SIGABRT", false, SIGABRT, 128 + SIGABRT}, {"PIVARA, SIGQUIT", false, SIGQUIT, 128 + SIGQUIT},
      {"promo, a key", true, 0, 0},           {"promo, SIGTERM ends the intro", true, SIGTERM, 0},
      {"promo, SIGHUP ends the intro", true, SIGHUP, 0}, {"promo, SIGSEGV", true, SIGSEGV, kFaultCode},
      {"promo, SIGABRT", true, SIGABRT, 128 + SIGABRT},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.promo) {
      Options options;
      options.jobControl = true;
      ASSERT_TRUE(StartPromo(options)) << term->Snapshot().Dump();
    } else {
      ASSERT_TRUE(StartPivaraAsJob()) << term->Snapshot().Dump();
    }
    if (c.signal != 0) term->SignalForeground(c.signal);
    else if (c.promo) term->Send("q");
    else term->SendKey("Alt-X");
    EXPECT_EQ(JobEndLine(), std::string(kEnded) + " " + std::to_string(c.code) + "] " + kModesKept);
    EXPECT_EQ(ExitCode(), c.code);
    const Screen& s = term->Snapshot();
    EXPECT_FALSE(s.altScreen);
    EXPECT_TRUE(s.cursorVisible);
  }
}

// promo's picture in as many colours as the terminal says it takes.
TEST_F(TerminalHabits, PromoDrawsInTheColoursTheTerminalHas) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    Colour::Kind kind;
    int lowest, highest;  // of the palette entries used
  } cases[] = {
      {"COLORTERM=truecolor", {{"COLORTERM", "truecolor"}}, Colour::Rgb, 0, 0},
      {"COLORTERM=24bit", {{"COLORTERM", "24bit"}}, Colour::Rgb, 0, 0},
      {"a terminal of 256 colours", {}, Colour::Indexed, 16, 255},
      {"a terminal of 8 colours", {{"TERM", "xterm"}}, Colour::Indexed, 0, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Options options;
    options.env = c.env;
    ASSERT_TRUE(StartPromo(options)) << term->Snapshot().Dump();
    // The bars are drawn once the intro runs a while: wait for colours.
    ASSERT_TRUE(term->WaitFor([](const Screen& s) {
      int coloured = 0;
      for (const Cell& cell : s.cells) coloured += cell.ch == U'▀' && cell.fg.kind != Colour::Default;
      return coloured > 20;
    }));
    for (const Cell& cell : term->Snapshot().cells) {
      if (cell.ch != U'▀') continue;
      for (const Colour& colour : {cell.fg, cell.bg}) {
        ASSERT_EQ(colour.kind, c.kind) << Describe(colour);
        if (c.kind == Colour::Indexed) {
          EXPECT_GE(colour.index, c.lowest) << Describe(colour);
          EXPECT_LE(colour.index, c.highest) << Describe(colour);
        }
      }
    }
    term->Send("q");
    EXPECT_EQ(ExitCode(), 0);
  }
}

// A display that cannot be reached (a stale DISPLAY from ssh): SDL would
// draw offscreen, invisibly; the intro is drawn in the terminal instead.
TEST_F(TerminalHabits, PromoWithADisplayItCannotReachDrawsInTheTerminal) {
  const std::map<std::string, std::string> settings[] = {
      {{"DISPLAY", ":7777"}},
      {{"DISPLAY", ":7777"}, {"SDL_VIDEODRIVER", "offscreen"}},
      {{"DISPLAY", ":7777"}, {"SDL_VIDEODRIVER", "dummy"}},
      {{"WAYLAND_DISPLAY", "no-such-wayland-display"}},
  };
  // SDL's start leaves a block of the system's D-Bus library behind, which
  // the leak checker of a sanitizer build would count against promo.
  Write("leaks.supp", "leak:libdbus-1.so\n");
  for (const auto& env : settings) {
    SCOPED_TRACE(env.begin()->second + (env.size() > 1 ? " " + env.rbegin()->second : ""));
    Options options;
    options.env = env;
    options.env["LSAN_OPTIONS"] = "suppressions=" + (dir / "leaks.supp").string();
    options.unset = {env.count("DISPLAY") ? "WAYLAND_DISPLAY" : "DISPLAY"};
    ASSERT_TRUE(Launch({}, options, PROMO_BINARY));
    ASSERT_TRUE(term->WaitFor(HalfBlocks)) << term->Snapshot().Dump();
    term->Send("q");
    EXPECT_EQ(ExitCode(), 0);
  }
}

// Under nohup the hang-up signal is ignored: the key wait finds the
// terminal closed and ends the program as the signal would have.
TEST_F(TerminalHabits, AClosedTerminalEndsTheProgramUnderNohup) {
  Write("EV.DAT", kOneRecord);
  Options options;
  options.ignoreHangUp = true;
  ASSERT_TRUE(Launch({"EV.DAT"}, options));
  ASSERT_TRUE(term->WaitFor(MainScreen));
  term->CloseTerminal();
  EXPECT_EQ(ExitCode(), 128 + SIGHUP);
  EXPECT_EQ(Read("EV.DAT"), kOneRecord);

  options.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
  ASSERT_TRUE(Launch({}, options, PROMO_BINARY));
  ASSERT_TRUE(term->WaitFor(HalfBlocks));
  term->CloseTerminal();
  EXPECT_EQ(ExitCode(), 0) << "the intro ends as on any key";
}

}  // namespace
}  // namespace e2e
