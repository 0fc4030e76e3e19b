// The DOS shell of PIVARA in a pseudo-terminal: ALT-J clears the screen to
// its one line, the user's shell writes from the line below it on a
// terminal in its normal modes, changes the event file, and after EXIT the editor's
// screen is back cell for cell with the changed record -- with the editor
// swapped out to each medium, the swap file in TEMP only while the shell runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/pivara_session.h"

namespace e2e {
namespace {

const char kHint[] = "Bitte EXIT eingeben, um zum EREIGNIS-EDITOR zurueckzukehren...";

// The user's shell: it tells what it got, changes the first text line of
// the event file, waits for the user's EXIT and ends.
const char kShell[] =
    "printf 'ARGS(%s)\\n' \"$*\"\n"
    "for fd in 0 1 2; do [ -t $fd ] && printf 'fd%s:tty ' $fd; done; echo\n"
    "printf 'TEMP:'; ls -A \"$TEMP\" | tr '\\n' ' '; echo\n"
    "printf '\\023Vom Shell geaendert' | dd of=EVENTS.DAT bs=1 conv=notrunc 2>/dev/null\n"
    "n=$(cat runs 2>/dev/null || echo 0); n=$((n + 1)); echo $n > runs\n"
    "echo CHANGED $n\n"
    "read answer\n"
    "echo \"GOT($answer)\"\n";

struct Medium {
  const char* name;
  const char* dospc;  // empty: the default PC with EMS and XMS
  bool swapFile;
};

class PivaraDosShell : public PivaraSession, public ::testing::WithParamInterface<Medium> {};

void PrintTo(const Medium& m, std::ostream* os) { *os << m.name; }

TEST_P(PivaraDosShell, TheShellStartsBelowTheHintAndTheEditorComesBackAsItWas) {
  const Medium& medium = GetParam();
  Write("EVENTS.DAT", RecordBytes({"Erste Zeile", "Zweite Zeile"}));
  Script("shell.sh", kShell);
  std::filesystem::create_directory(dir / "tmp");

  Options options;
  options.args = {"EVENTS.DAT"};
  options.env["SHELL"] = (dir / "shell.sh").string();
  options.env["TEMP"] = (dir / "tmp").string();
  options.unset = {"TMP", "TEMP4DOS", "TMPARC", "COMSPEC"};
  if (*medium.dospc) options.env["DOSPC"] = medium.dospc;
  term = std::make_unique<TerminalSession>();
  options.workDir = dir.string();
  ASSERT_TRUE(term->Start(PIVARA_BINARY, options)) << term->Error();
  ASSERT_TRUE(RowShows(6, 6, "Erste Zeile░")) << term->Snapshot().Dump();
  ASSERT_TRUE(term->WaitForQuiet());
  Screen editor = term->Snapshot();

  term->SendKey("Alt-J");
  ASSERT_TRUE(Shows("CHANGED 1")) << term->Snapshot().Dump();
  const Screen& shell = term->Snapshot();
  EXPECT_EQ(shell.Row(1), kHint) << shell.Dump();
  EXPECT_EQ(shell.Row(2), "ARGS()") << "the shell's first line on a line of its own\n" << shell.Dump();
  EXPECT_EQ(shell.Row(3), "fd0:tty fd1:tty fd2:tty") << shell.Dump();
  std::string temp = shell.Row(4);
  if (medium.swapFile) EXPECT_TRUE(temp.rfind("TEMP:", 0) == 0 && temp.size() > 5) << "the swap file in TEMP: " << temp;
  else EXPECT_EQ(temp, "TEMP:") << "no swap file";
  for (int y = 6; y <= 25; ++y) EXPECT_EQ(shell.Row(y), "") << "the rest of the screen is cleared: row " << y;
  EXPECT_TRUE(shell.cursorVisible);

  // The terminal is in its normal modes: what the user types is echoed,
  // and the line reaches the shell with Enter.
  term->Send("exit");
  ASSERT_TRUE(term->WaitFor([](const Screen& s) { return s.Row(6) == "exit"; })) << term->Snapshot().Dump();
  term->Send("\r");

  // The editor again, showing the record as the shell left it.
  ASSERT_TRUE(RowShows(6, 6, "Vom Shell geaendert░")) << term->Snapshot().Dump();
  ASSERT_TRUE(term->WaitForQuiet());
  const Screen& back = term->Snapshot();
  EXPECT_FALSE(back.cursorVisible);
  for (int y = 1; y <= 25; ++y) {
    if (y == 6) continue;
    for (int x = 1; x <= 80; ++x) {
      const Cell &a = back.At(x, y), &b = editor.At(x, y);
      ASSERT_TRUE(a.ch == b.ch && a.fg == b.fg && a.bg == b.bg && a.blink == b.blink)
          << "cell " << x << "," << y << "\n"
          << back.Dump();
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp")) << "the swap file is gone";

  // The editor goes on as before. (Until the shell's screen is cleared the
  // terminal's own screen still shows the first run.)
  term->SendKey("Alt-J");
  ASSERT_TRUE(Shows("CHANGED 2")) << term->Snapshot().Dump();
  term->Send("exit\r");
  ASSERT_TRUE(RowShows(6, 6, "Vom Shell geaendert░")) << term->Snapshot().Dump();
  Quit();
}

INSTANTIATE_TEST_SUITE_P(Media, PivaraDosShell,
                         ::testing::Values(Medium{"Ems", "", false}, Medium{"Xms", "ems=0", false},
                                           Medium{"SwapFile", "ems=0,xms=0", true}),
                         [](const ::testing::TestParamInfo<Medium>& i) { return std::string(i.param.name); });

TEST_F(PivaraSession, WithoutAShellToRunTheScreenComesBackAtOnce) {
  Write("EVENTS.DAT", RecordBytes({"Erste Zeile"}));
  Options options;
  options.args = {"EVENTS.DAT"};
  options.env["COMSPEC"] = "C:\\no\\such\\COMMAND.COM";
  options.env["PATH"] = (dir / "empty").string();
  term = std::make_unique<TerminalSession>();
  options.workDir = dir.string();
  ASSERT_TRUE(term->Start(PIVARA_BINARY, options)) << term->Error();
  ASSERT_TRUE(RowShows(6, 6, "Erste Zeile░")) << term->Snapshot().Dump();
  ASSERT_TRUE(term->WaitForQuiet());
  std::vector<std::string> before;
  for (int y = 1; y <= 25; ++y) before.push_back(term->Snapshot().Row(y));
  term->SendKey("Alt-J");
  term->SendKey("Alt-D");  // the next command: the editor never left
  ASSERT_TRUE(Shows("Welche Datensatz-Nr. ? ")) << term->Snapshot().Dump();
  term->SendKey("Esc");
  ASSERT_TRUE(term->WaitFor([&](const Screen& s) {
    for (int y = 1; y <= 25; ++y)
      if (s.Row(y) != before[size_t(y - 1)]) return false;
    return !s.cursorVisible;
  })) << term->Snapshot().Dump();
  Quit();
}

}  // namespace
}  // namespace e2e
