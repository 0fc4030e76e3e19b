// The swap file of PIVARA's DOS shell in a pseudo-terminal, handled by
// someone else while the shell runs: damaged, replaced by another file (a
// copy of the very image), or removed. The editor never runs what comes
// back from it: it ends with exit code 255, its event file whole, and a
// file put in the swap file's place is left there. A swap file whose mode
// was changed comes back whole, and is removed all the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/pivara_session.h"

namespace e2e {
namespace {

struct Neighbour {
  const char* name;
  const char* does;     // shell commands on $f, the swap file in $TEMP
  bool leftInTemp;      // a file stays at the swap file's name
  bool goesOn = false;  // the image came back whole: the editor goes on
};

void PrintTo(const Neighbour& n, std::ostream* os) { *os << n.name; }

class PivaraSwapFile : public PivaraSession, public ::testing::WithParamInterface<Neighbour> {};

TEST_P(PivaraSwapFile, WhatComesBackIsNeverRun) {
  const Neighbour& neighbour = GetParam();
  const std::string events = RecordBytes({"Erste Zeile", "Zweite Zeile"}) + RecordBytes({"Noch eine"});
  Write("EVENTS.DAT", events);
  Script("shell.sh", std::string("f=\"$TEMP/$(ls -A \"$TEMP\")\"\n") + neighbour.does + "\necho DONE\n");
  std::filesystem::create_directory(dir / "tmp");

  Options options;
  options.env["SHELL"] = (dir / "shell.sh").string();
  options.env["TEMP"] = (dir / "tmp").string();
  options.env["DOSPC"] = "ems=0,xms=0";
  options.unset = {"TMP", "TEMP4DOS", "TMPARC", "COMSPEC"};
  ASSERT_TRUE(Launch({"EVENTS.DAT"}, options));
  ASSERT_TRUE(RowShows(6, 6, "Erste Zeile░")) << term->Snapshot().Dump();
  term->SendKey("Alt-J");
  if (neighbour.goesOn) {
    ASSERT_TRUE(term->WaitForText("DONE")) << term->Snapshot().Dump();
    ASSERT_TRUE(RowShows(6, 6, "Erste Zeile░")) << term->Snapshot().Dump();
    term->SendKey("Alt-X");
  }
  EXPECT_EQ(ExitCode(), neighbour.goesOn ? 0 : 255) << term->Snapshot().Dump();
  EXPECT_TRUE(term->Snapshot().Contains("DONE")) << "the shell ran to its end\n" << term->Snapshot().Dump();
  EXPECT_EQ(Read("EVENTS.DAT"), events) << "the event file is whole";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "tmp"), {}), neighbour.leftInTemp ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Neighbours, PivaraSwapFile,
    ::testing::Values(
        Neighbour{"Damaged", "head -c 64 /dev/urandom | dd of=\"$f\" bs=1 seek=5000 conv=notrunc 2>/dev/null", false},
        Neighbour{"Replaced", "mv \"$f\" \"$TEMP/../moved\" && cp \"$TEMP/../moved\" \"$f\"", true},
        Neighbour{"Removed", "rm \"$f\"", false},
        // Its owner's rights taken away: still the program's own swap file.
        // clang-format off
        Neighbour{"NoRights", "chmod 000 \"$f\"", false, true},
        Neighbour{"ReadOnly", "chmod 444 \"$f\"", false, true}),
    [](const ::testing::TestParamInfo<Neighbour>& i) { return std::string(i.param.name); });
// clang-format on

}  // namespace
}  // namespace e2e
