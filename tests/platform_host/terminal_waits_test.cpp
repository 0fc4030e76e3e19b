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

#include "platform/host/headless.h"
#include "platform/host/terminal.h"
#include "platform/host/terminal_plain.h"
#include "platform/bios/keyboard.h"
#include "platform/dos/dos_idle.h"
#include "platform/hardware/presenter.h"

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
    while (read(master, buf, sizeof buf) > 0) {
    }
  }
  // Lets the presenter read what was typed, until the terminal has no
  // byte left for it.
  void ReadTyped() {
    for (int i = 0; i < 200; ++i) {
      int waiting = 0;
      ioctl(slave, FIONREAD, &waiting);
      if (waiting == 0) return;
      CurrentPresenter().PumpInput(10);
      Drain();
    }
    FAIL() << "the presenter did not read the keys";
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

TEST_F(PseudoTerminal, KeysTypedWhileTooSmallActOnlyOnceTheScreenIsBack) {
  ASSERT_TRUE(platform::host::StartTerminalOn(slave, slave, "xterm-256color"));
  Drain();
  ASSERT_EQ(write(master, "ab", 2), 2);
  ReadTyped();
  EXPECT_EQ(platform::KeysBuffered(), 0) << "nobody answers a screen they cannot see";

  Resize(70, 25);  // still too narrow
  ASSERT_EQ(write(master, "c", 1), 1);
  ReadTyped();
  EXPECT_EQ(platform::KeysBuffered(), 0);

  Resize(80, 25);
  alarm(10);  // a wait that is not woken fails the test instead of hanging
  EXPECT_TRUE(CurrentPresenter().PumpInput(-1));
  alarm(0);
  ASSERT_EQ(platform::KeysBuffered(), 3);
  for (char c : std::string("abc")) EXPECT_EQ(platform::Int16_00_ReadKey() & 0xFF, c);
  CurrentPresenter().Shutdown();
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
