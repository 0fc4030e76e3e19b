// A child of PIVARA's DOS shell that ends the wrong way, in a
// pseudo-terminal: a shell that took the terminal for a process group of
// its own and was killed, stopped and then killed, or killed with a group
// of its own still holding the terminal; a child ended by Ctrl-C; SIGTERM
// and SIGHUP sent to PIVARA while the child runs. Afterwards the editor
// has the terminal again and goes on, or it ends as it would at a key
// wait -- never with the swap file left in TEMP.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "tests/e2e/job_shell.h"
#include "tests/e2e/pivara_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const char kHint[] = "Bitte EXIT eingeben, um zum EREIGNIS-EDITOR zurueckzukehren...";
// The hint on the first row, the shell's first words on the row below it.
auto ShellBelowTheHint(const std::string& start) {
  return [start](const Screen& s) { return s.Row(1) == kHint && s.Row(2).rfind(start, 0) == 0; };
}

// Polls until the condition holds (a process's state, not the screen).
bool Eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + DefaultTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The state letter of /proc/<pid>/stat (R, S, T, Z, ...), 0 when gone.
char ProcessState(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return 0;
  std::size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}

// The name of the program a process runs (/proc/<pid>/comm), "" when gone.
std::string ProgramName(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

class ChildEnds : public PivaraSession {
 protected:
  void SetUp() override {
    PivaraSession::SetUp();
    Write("EVENTS.DAT", RecordBytes({"Erste Zeile"}) + RecordBytes({"Zweite Zeile"}));
    fs::create_directory(dir / "tmp");
  }
  // PIVARA on EVENTS.DAT with this user's shell, swapped out to a file in
  // TEMP; true once the first record shows.
  bool StartWithShell(const std::string& script, bool jobControl = false) {
    Script("shell.sh", script);
    Options options;
    options.env["SHELL"] = (dir / "shell.sh").string();
    options.env["TEMP"] = (dir / "tmp").string();
    options.env["DOSPC"] = "ems=0,xms=0";
    options.env["HOME"] = dir.string();
    options.env["PS1"] = "READY> ";
    options.unset = {"TMP", "TEMP4DOS", "TMPARC", "COMSPEC", "ENV", "BASH_ENV"};
    options.jobControl = jobControl;
    return Launch({"EVENTS.DAT"}, options) && RowShows(6, 6, "Erste Zeile░") && term->WaitForQuiet();
  }
  bool SwapFileThere() { return !fs::is_empty(dir / "tmp"); }
  // After the child: the editor shows the first record, reads the next key
  // (the second record), and ends normally.
  void ExpectTheEditorGoesOn(pid_t programGroup) {
    ASSERT_TRUE(RowShows(6, 6, "Erste Zeile░")) << term->Snapshot().Dump();
    EXPECT_EQ(term->ForegroundGroup(), programGroup) << "the terminal is the editor's again";
    EXPECT_FALSE(SwapFileThere()) << "the swap file is gone";
    term->Send("+");
    ASSERT_TRUE(RowShows(6, 6, "Zweite Zeile░")) << term->Snapshot().Dump();
    Quit();
  }
};

// An interactive shell that takes the terminal for its own process group,
// as bash does; READY> is its prompt.
const char kInteractiveShell[] = "exec /bin/bash --norc --noprofile -i\n";

// Whether the screen shows the shell's prompt at the start of n rows.
auto PromptsShown(int n) {
  return [n](const Screen& s) {
    int found = 0;
    for (int y = 1; y <= s.rows; ++y) found += s.Row(y).rfind("READY>", 0) == 0;
    return found >= n;
  };
}

// The shell stopped from within (kill -STOP $$, as a user might try): it is
// the editor's foreground job, so the editor gives it the terminal and
// continues it, as a shell's fg would; the user types on, and EXIT returns
// to the editor. Before, the editor waited for ever.
TEST_F(ChildEnds, AShellThatStopsIsContinuedWithTheTerminal) {
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no /bin/bash";
  for (bool twice : {false, true}) {
    SCOPED_TRACE(twice ? "stopped twice" : "stopped once");
    ASSERT_TRUE(StartWithShell(kInteractiveShell)) << term->Snapshot().Dump();
    const pid_t program = term->Pid();
    term->SendKey("Alt-J");
    ASSERT_TRUE(term->WaitFor(ShellBelowTheHint("READY>"))) << term->Snapshot().Dump();
    term->Send(twice ? "kill -STOP $$; kill -STOP $$\r" : "kill -STOP $$\r");
    ASSERT_TRUE(term->WaitFor(PromptsShown(2))) << "its prompt comes again\n" << term->Snapshot().Dump();
    term->Send("echo weiter-$((40+2))\r");
    ASSERT_TRUE(Shows("weiter-42")) << "the keys reach the shell\n" << term->Snapshot().Dump();
    term->Send("exit\r");
    ExpectTheEditorGoesOn(program);
  }
}

TEST_F(ChildEnds, AShellThatTookTheTerminalAndEndedTheWrongWayGivesItBack) {
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no /bin/bash";
  struct Case {
    const char* name;
    const char* typed;
    // What the test does then, from outside: kill the shell, given its pid.
    bool stopFirst, leaveAGroup;
  } cases[] = {
      {"killed with SIGKILL", "kill -9 $$\r", false, false},
      {"stopped (and so continued), then killed", "echo $$ > shell.pid; kill -STOP $$\r", true, false},
      {"killed, its job's group left holding the terminal", "echo $$ > shell.pid; sleep 1000\r", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / "shell.pid");
    ASSERT_TRUE(StartWithShell(kInteractiveShell)) << term->Snapshot().Dump();
    const pid_t program = term->Pid();
    term->SendKey("Alt-J");
    ASSERT_TRUE(term->WaitFor(ShellBelowTheHint("READY>"))) << term->Snapshot().Dump();
    EXPECT_TRUE(SwapFileThere());
    term->Send(c.typed);
    pid_t left = -1;
    if (c.stopFirst || c.leaveAGroup) {
      ASSERT_TRUE(Eventually([&] { return !Read("shell.pid").empty() && Read("shell.pid").back() == '\n'; }));
      pid_t shell = std::stoi(Read("shell.pid"));
      if (c.stopFirst) {
        ASSERT_TRUE(term->WaitFor(PromptsShown(2))) << "the shell goes on\n" << term->Snapshot().Dump();
        EXPECT_NE(ProcessState(shell), 'T');
      } else {
        ASSERT_TRUE(Eventually([&] {
          pid_t g = term->ForegroundGroup();
          return g > 0 && g != program && g != shell;
        })) << "the shell's job holds the terminal";
        left = term->ForegroundGroup();
        // The job gives itself the terminal too, between its fork and its
        // exec: once it runs sleep, that is behind it and cannot come after
        // the editor took the terminal back.
        ASSERT_TRUE(Eventually([&] { return ProgramName(left) == "sleep"; })) << "the job runs sleep";
      }
      kill(shell, SIGKILL);
    }
    ExpectTheEditorGoesOn(program);
    if (left > 0) kill(-left, SIGKILL);
  }
}

// Ctrl-C while a child shares the editor's process group: the child ends,
// the editor does not.
TEST_F(ChildEnds, CtrlCInTheChildEndsOnlyTheChild) {
  ASSERT_TRUE(StartWithShell("echo READY\nread answer\necho \"GOT($answer)\"\n"));
  term->SendKey("Alt-J");
  ASSERT_TRUE(term->WaitFor(ShellBelowTheHint("READY"))) << term->Snapshot().Dump();
  term->Send("\x03");
  ExpectTheEditorGoesOn(term->Pid());
}

// SIGTERM and SIGHUP sent to the editor alone while its child runs: they go
// on to the child, and once it has ended the editor ends as it would at a
// key wait (128 + the signal, the terminal's modes as before), with the
// swap file removed. A child that ignores the signal is waited for.
TEST_F(ChildEnds, AnEndingSignalDuringTheChildGoesToItAndEndsTheEditorAfterIt) {
  for (int sig : {SIGTERM, SIGHUP}) {
    for (bool childIgnoresIt : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(sig)) + (childIgnoresIt ? ", the child ignores it" : ""));
      std::string script;
      if (childIgnoresIt) script += std::string("trap '' ") + (sig == SIGTERM ? "TERM" : "HUP") + "\n";
      script += "echo READY\nread answer\necho \"GOT($answer)\"\n";
      ASSERT_TRUE(StartWithShell(script, true)) << term->Snapshot().Dump();
      term->SendKey("Alt-J");
      ASSERT_TRUE(term->WaitFor(ShellBelowTheHint("READY"))) << term->Snapshot().Dump();
      ASSERT_TRUE(SwapFileThere());
      // The child has no terminal group of its own: the foreground group
      // is the editor's, and its number the editor's process id.
      pid_t editor = term->ForegroundGroup();
      ASSERT_GT(editor, 0);
      kill(editor, sig);
      if (childIgnoresIt) {
        term->Send("weiter\r");
        EXPECT_TRUE(Shows("GOT(weiter)")) << "the child still has the terminal\n" << term->Snapshot().Dump();
      }
      ASSERT_TRUE(term->WaitForText(kEnded)) << term->Snapshot().Dump();
      const Screen& s = term->Snapshot();
      EXPECT_EQ(s.Row(s.Find(kEnded)->y), std::string(kEnded) + " " + std::to_string(128 + sig) + "] " + kModesKept);
      EXPECT_EQ(ExitCode(), 128 + sig);
      EXPECT_FALSE(SwapFileThere()) << "the swap file is gone";
      EXPECT_EQ(Read("EVENTS.DAT"), RecordBytes({"Erste Zeile"}) + RecordBytes({"Zweite Zeile"}));
    }
  }
}

}  // namespace
}  // namespace e2e
