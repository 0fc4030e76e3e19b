// ALT-J: the editor clears the screen to its one line for the shell, and
// after the shell its screen is back with the record as the file now holds
// it and the cursor hidden.
#include "editor/dos_shell.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>

#include "editor/main_loop.h"
#include "editor/main_screen.h"
#include "editor/record_view.h"
#include "platform/dos/dos_env.h"
#include "platform/hardware/presenter.h"
#include "platform/hardware/video.h"
#include "tests/editor/editor_fixture.h"

namespace editortest {
namespace {

// Called from the Suspend hook while the shell has the screen; left empty, the hook does nothing.
// A test's lambda may capture locals by reference, so TearDown empties it before they could be
// used after their end.
std::function<void()> whileShellRuns;
// Lives outside the fixture because SetPresenter receives its address. SetUp copies the current
// presenter into it first, so just Suspend differs from the usual behaviour.
platform::Presenter hooked;
void ShellStarts() {
  if (whileShellRuns) whileShellRuns();
}

class DosShell : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    hooked = platform::CurrentPresenter();
    hooked.Suspend = ShellStarts;
    platform::SetPresenter(&hooked);
    const char* old = getenv("SHELL");
    // Copied into a string, since a later setenv may invalidate the pointer from getenv. hadShell
    // keeps an unset SHELL apart from one set to nothing.
    oldShell = old ? old : "";
    hadShell = old != nullptr;
  }
  void TearDown() override {
    whileShellRuns = nullptr;
    if (hadShell) setenv("SHELL", oldShell.c_str(), 1);
    else unsetenv("SHELL");
    EditorTest::TearDown();
  }
  void Shell(const std::string& body) {
    dir.script("shell.sh", body);
    setenv("SHELL", dir.hostFile("shell.sh").c_str(), 1);
  }
  std::string oldShell;
  bool hadShell = false;
};

TEST_F(DosShell, TheShellGetsTheHintScreenAndTheEditorComesBackWithTheChangedRecord) {
  // Offset 1095 is one record of 1085 bytes, then a length byte and the nine characters of
  // "Ereignis ", which lands on the digit. conv=notrunc keeps the bytes behind it.
  UseEventFile(Bytes(Numbered(3)));
  // The shell changes the first line of the second record: "Ereignis 2" becomes "Ereignis X".
  Shell("printf X | dd of=" + dir.hostFile("EVENTS.DAT") + " bs=1 seek=1095 conv=notrunc 2>/dev/null\n");
  editor::DrawMainScreen();
  editor::CurrentRecord = 1;
  editor::ShowRecord(1);
  ASSERT_EQ(Text(6, 6, 10), "Ereignis 2");
  std::string before = ScreenBytes();

  // Without this flag the checks inside the lambda could be skipped unnoticed if the hook were not
  // called.
  bool ran = false;
  whileShellRuns = [&] {
    ran = true;
    EXPECT_EQ(Text(1, 1, 80), "Bitte EXIT eingeben, um zum EREIGNIS-EDITOR zurueckzukehren..." + std::string(18, ' '));
    std::string screen = ScreenBytes();
    // Character and attribute bytes alternate, 160 to a row, so i = 160 is the first cell of the
    // second row.
    for (int i = 0; i < platform::TextMemorySize; i += 2) {
      ASSERT_EQ(uint8_t(screen[i + 1]), 0x0F) << "white on black, cell " << i / 2;
      if (i >= 160) { ASSERT_EQ(screen[i], ' ') << "cleared, cell " << i / 2; }
    }
    EXPECT_EQ(platform::CursorRow(), 1);
    EXPECT_EQ(platform::CursorCol(), 0) << "on the line below the hint";
    EXPECT_EQ(platform::CursorShape(), platform::CursorShapeNormal);
  };
  editor::DispatchExtendedKey(36);
  ASSERT_TRUE(ran);

  EXPECT_EQ(Text(6, 6, 10), "Ereignis X");
  EXPECT_EQ(platform::CursorShape(), platform::CursorShapeHidden);
  std::string after = ScreenBytes();
  editor::DrawMainScreen();
  editor::ShowRecord(1);
  EXPECT_TRUE(after == ScreenBytes()) << "the main screen with the record read anew";
  // Beyond the record's own text, the screen is the one left behind.
  for (int i = 0; i < platform::TextMemorySize; ++i) {
    int row = i / 160;
    // Row 5 counts from 0 and is the row 6 that Text reads above.
    if (row != 5) { ASSERT_EQ(after[i], before[i]) << "byte " << i; }
  }
}

TEST_F(DosShell, WithoutAnInterpreterTheScreenComesBackAtOnce) {
  UseEventFile(Bytes(Numbered(1)));
  ASSERT_TRUE(platform::SetEnv("COMSPEC", dir.dosFile("NONE.COM")));
  ASSERT_TRUE(platform::SetEnv("PATH", ""));
  editor::DrawMainScreen();
  editor::ShowRecord(0);
  std::string before = ScreenBytes();
  whileShellRuns = [] { ADD_FAILURE() << "nothing may run"; };
  editor::DosShell();
  EXPECT_TRUE(ScreenBytes() == before);
  EXPECT_EQ(platform::CursorShape(), platform::CursorShapeHidden);
}

}  // namespace
}  // namespace editortest
