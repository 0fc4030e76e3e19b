// PIVARA's modules that start afresh at a power-on, each under its name
// and in its place: the run time first, then the libraries in the order
// the program starts them, the program last, whatever the order in which
// the linker put them. (The door's node lock is doordemo's alone.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine.h"

namespace {

TEST(PowerOnOrder, EveryModuleOfTheProgramInItsPlace) {
  const std::vector<std::string> want = {
      "runtime/program_end", "runtime/heap",         "runtime/console",       "runtime/files",
      "strutil/fast_write",  "strutil/startup",      "multitask/multitasker", "door/door_core",
      "door/line_input",     "launcher/interpreter", "launcher/run_command",  "launcher/path_analysis",
      "launcher/swap_media", "errreport/reporter",   "errreport/plain_words", "editor/event_file",
      "editor/main_loop",
  };
  EXPECT_EQ(platform::PowerOnHookNames(), want);
}

}  // namespace
