// The terminal presenter's waits on a pseudo-terminal: keys held while the
// terminal is too small, the caller's descriptors waking a wait, and waits
// that nobody can answer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "platform/bios/keyboard.h"
#include "platform/dos/dos_idle.h"
#include "platform/hardware/presenter.h"
#include "platform/host/headless.h"
#include "platform/host/terminal.h"
#include "platform/host/terminal_modes.h"
#include "platform/host/terminal_plain.h"

namespace {

using platform::CurrentPresenter;

class PseudoTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize size{};
    size.ws_row = 20;
    size.ws_col = 60;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    fcntl(master, F_SETFL, O_NONBLOCK);
    platform::FlushKeyboard();
  }
  void TearDown() override {
    close(master);
    close(slave);
  }
  // What the presenter wrote: read away, so that it never blocks.
  void Drain() {
    char buf[65536];
    while (read(master, buf, sizeof buf) > 0) {}
  }
  // Lets the presenter read keys until it has refused n of them with the
  // bell (the bytes reach the terminal's reader in their own time).
  void RefusedWithTheBell(int n) {
    int bells = 0;
    for (int i = 0; i < 500 && bells < n; ++i) {
      CurrentPresenter().PumpInput(10);
      for (char c : Output()) bells += c == '\a';
    }
    EXPECT_EQ(bells, n) << "keys refused while the notice shows";
  }
  std::string Output() {
    std::string out;
    char buf[65536];
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) out.append(buf, std::size_t(n));
    return out;
  }
  void Resize(int cols, int rows) {
    winsize size{};
    size.ws_row = uint16_t(rows);
    size.ws_col = uint16_t(cols);
    ioctl(master, TIOCSWINSZ, &size);
    raise(SIGWINCH);  // the terminal is not ours to signal us: as it would
  }
  int master = -1, slave = -1;
};

// Keys typed while the notice shows answer nothing unseen, then or later:
// they are dropped. Ctrl-C ends the program there as SIGINT does.
TEST_F(PseudoTerminal, KeysTypedWhileTooSmallAreDroppedAndCtrlCEndsTheProgram) {
  ASSERT_TRUE(platform::host::StartTerminalOn(slave, slave, "xterm-256color"));
  Drain();
  ASSERT_EQ(write(master, "ab", 2), 2);
  RefusedWithTheBell(2);
  EXPECT_EQ(platform::KeysBuffered(), 0) << "nobody answers a screen they cannot see";

  Resize(70, 25);  // still too narrow
  ASSERT_EQ(write(master, "c", 1), 1);
  RefusedWithTheBell(1);
  EXPECT_EQ(platform::KeysBuffered(), 0);

  Resize(80, 25);
  ASSERT_EQ(write(master, "d", 1), 1);
  alarm(10);  // a wait that is not woken fails the test instead of hanging
  EXPECT_TRUE(CurrentPresenter().PumpInput(-1));
  alarm(0);
  ASSERT_EQ(platform::KeysBuffered(), 1) << "only the key typed once the screen was back";
  EXPECT_EQ(platform::Int16_00_ReadKey() & 0xFF, 'd');

  Resize(60, 20);
  CurrentPresenter().PumpInput(0);  // the notice is drawn here, and read away
  Drain();
  EXPECT_EXIT(
      {
        if (write(master, "x\x03", 2) != 2) std::_Exit(3);
        for (;;) CurrentPresenter().PumpInput(1000);
      },
      ::testing::KilledBySignal(SIGINT), "");
  // Where SIGINT is ignored, Ctrl-C there ends the program all the same.
  // (The end gave the terminal its modes back: Ctrl-C is a key again first.)
  ASSERT_TRUE(platform::host::EnterRawMode(slave));
  EXPECT_EXIT(
      {
        signal(SIGINT, SIG_IGN);
        if (write(master, "\x03", 1) != 1) std::_Exit(3);
        for (;;) CurrentPresenter().PumpInput(1000);
      },
      ::testing::ExitedWithCode(128 + SIGINT), "");
  CurrentPresenter().Shutdown();
}

// Where the terminal may take it, it is asked once, at the start, for the
// screen's size; it says on the notice how to get out.
TEST_F(PseudoTerminal, ATerminalTooSmallAtTheStartIsAskedOnceForTheScreensSize) {
  const std::string request = "\x1b[8;25;80t";
  struct Case {
    const char* term;
    int cols, rows;
    bool asked;
    // clang-format off
  } cases[] = {{"xterm-256color", 60, 20, true}, {"xterm", 80, 24, true}, {"xterm-256color", 80, 25, false},
               {"linux", 60, 20, false}};
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + std::to_string(c.cols) + "x" + std::to_string(c.rows));
    Resize(c.cols, c.rows);
    ASSERT_TRUE(platform::host::StartTerminalOn(slave, slave, c.term));
    CurrentPresenter().PumpInput(0);
    std::string shown = Output();
    EXPECT_EQ(shown.find(request) != std::string::npos, c.asked) << shown;
    if (c.cols < 80 || c.rows < 25) {
      EXPECT_NE(shown.find("Strg-C beendet das Programm."), std::string::npos);
      EXPECT_NE(shown.find("Ctrl-C ends the program."), std::string::npos);
    }
    Resize(c.cols - 1, c.rows);
    CurrentPresenter().PumpInput(0);
    EXPECT_EQ(Output().find(request), std::string::npos) << "asked only once";
    CurrentPresenter().Shutdown();
    Drain();
  }
}

TEST_F(PseudoTerminal, TheCallersDescriptorEndsTheWait) {
  Resize(80, 25);
  ASSERT_TRUE(platform::host::StartTerminalOn(slave, slave, "xterm-256color"));
  Drain();
  int line[2];
  ASSERT_EQ(pipe(line), 0);
  platform::AddWaitDescriptor(line[0]);
  ASSERT_EQ(write(line[1], "x", 1), 1);
  alarm(10);
  platform::IdleUntilInput(-1);
  EXPECT_FALSE(CurrentPresenter().PumpInput(-1)) << "no key, but the wait is over";
  alarm(0);
  char c = 0;
  EXPECT_EQ(read(line[0], &c, 1), 1) << "the data is left for the caller";

  // Gone again: only a key ends the wait now.
  platform::RemoveWaitDescriptor(line[0]);
  ASSERT_EQ(write(line[1], "y", 1), 1);
  ASSERT_EQ(write(master, "k", 1), 1);
  alarm(10);
  EXPECT_TRUE(CurrentPresenter().PumpInput(-1));
  alarm(0);
  EXPECT_EQ(platform::Int16_00_ReadKey() & 0xFF, 'k');
  close(line[0]);
  close(line[1]);
  CurrentPresenter().Shutdown();
}

TEST(UnanswerableWait, EndsTheProgramWithItsOneLine) {
  EXPECT_EXIT(
      {
        platform::host::StartPlainText("no terminal here");
        platform::Int16_00_ReadKey();
      },
      ::testing::ExitedWithCode(1), "^test_platform_host: no terminal here\n$");
  // Looking for a key without waiting is no wait.
  platform::host::StartPlainText("no terminal here");
  uint16_t key;
  EXPECT_FALSE(platform::Int16_01_KeyAvailable(key));
  // A serial line to wait for makes the wait one that can end.
  int line[2];
  ASSERT_EQ(pipe(line), 0);
  platform::AddWaitDescriptor(line[0]);
  ASSERT_EQ(write(line[1], "x", 1), 1);
  EXPECT_FALSE(CurrentPresenter().PumpInput(-1));
  platform::RemoveWaitDescriptor(line[0]);
  close(line[0]);
  close(line[1]);
  CurrentPresenter().Shutdown();
}

TEST(HeadlessWait, TheCallersDescriptorEndsAWaitAfterTheScript) {
  platform::host::StartHeadless();
  int line[2];
  ASSERT_EQ(pipe(line), 0);
  platform::AddWaitDescriptor(line[0]);
  ASSERT_EQ(write(line[1], "x", 1), 1);
  EXPECT_NO_THROW(platform::IdleUntilInput(-1));
  EXPECT_NO_THROW(platform::IdleUntilInput(-1));
  char c = 0;
  ASSERT_EQ(read(line[0], &c, 1), 1);
  // Nothing on the line and no key left: the script has run out.
  EXPECT_THROW(
      {
        platform::IdleUntilInput(20);
        platform::IdleUntilInput(20);
      },
      platform::host::ScriptExhausted);
  platform::RemoveWaitDescriptor(line[0]);
  close(line[0]);
  close(line[1]);
}

}  // namespace
