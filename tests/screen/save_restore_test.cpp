/*
 * Compares raw copies of text memory to show that SaveScreen and RestoreScreen work through one
 * buffer: a later save replaces the earlier picture, and a restore leaves the buffer filled. The
 * cursor is not part of the picture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/hardware/video.h"
#include "runtime/console.h"
#include "screen/screen.h"
#include "screen_pattern.h"
#include "tests/support/support.h"

namespace {

// The braces pick the iterator-pair constructor, so this is a copy that later screen writes do not
// touch.
std::vector<uint8_t> Snapshot() { return {platform::TextMemory, platform::TextMemory + platform::TextMemorySize}; }

TEST(SaveRestore, RestoreBringsBackEveryCellAndLeavesTheCursor) {
  testsupport::FreshMachine();
  screentest::FillPattern();
  auto saved = Snapshot();
  screen::SaveScreen();
  screen::OpenWindow(21, 7, 59, 11, 14, 1, "Abfrage");
  rt::ClrScr();
  rt::GotoXY(17, 9);
  // Read after the window and ClrScr have changed the screen, so only RestoreScreen can account
  // for a different number.
  uint32_t before = platform::VideoGeneration();
  screen::RestoreScreen();
  EXPECT_EQ(Snapshot(), saved);
  EXPECT_EQ(rt::WhereX(), 17);
  EXPECT_EQ(rt::WhereY(), 9);
  // The presenter must learn of the block copy.
  EXPECT_NE(platform::VideoGeneration(), before);
}

TEST(SaveRestore, SavingTwiceAndRestoringOnceRestoresTheSecondPicture) {
  testsupport::FreshMachine();
  screentest::FillPattern();
  screen::SaveScreen();
  screen::OpenWindow(5, 5, 30, 10, 15, 4, "Zwei");
  auto second = Snapshot();
  screen::SaveScreen();
  rt::TextAttr = 0x2A;
  rt::ClrScr();
  screen::RestoreScreen();
  EXPECT_EQ(Snapshot(), second);
  // The buffer stays: restoring again gives the same picture.
  rt::ClrScr();
  screen::RestoreScreen();
  EXPECT_EQ(Snapshot(), second);
}

}  // namespace
