// PIVARA's host options in a real terminal: --help leaves the syntax help
// on it as /? does and the Linux options and environment below it,
// --version answers in one line, and an unknown option or a second name is
// refused in one line before the screen is ever taken.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/pivara_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

class PivaraOptions : public PivaraSession {
 protected:
  bool DirIsEmpty() const { return fs::is_empty(dir); }
};

TEST_F(PivaraOptions, HelpStaysOnTheTerminalAndCreatesNothing) {
  // What --help adds to the DOS help, in this order.
  const std::vector<std::string> linux = {
      "On Linux also:",
      "  --export EVENTS.DAT ",
      "  --import-text EVENTS.TOML EVENTS.DAT [--force]",
      "  --force ",
      "  --version ",
      "  --help, -h ",
      "Environment:",
      "  DOSPC ",
      "  NO_COLOR ",
      "  ESCDELAY ",
      "  TERM ",
      "  COMSPEC ",
      "  TEMP ",
      "Keys besides those of F1:",
      "  ALT-L ",
      "The manual page: man pivara (in the source tree: man -l man/pivara.1)",
  };
  for (const char* option : {"/?", "--help", "-h"}) {
    SCOPED_TRACE(option);
    Options options;
    options.rows = 40;  // the whole help on one screen
    ASSERT_TRUE(Launch({option}, options));
    EXPECT_EQ(ExitCode(), 0);
    const Screen& s = term->Snapshot();
    EXPECT_TRUE(s.Contains("SYNTAX    : PIVARA.EXE [EREIGNISSDATEI] [/?]")) << s.Dump();
    std::optional<Position> dosEnd = s.Find("            Existiert PIVARA.NEU nicht, wird sie angelegt.");
    ASSERT_TRUE(dosEnd) << s.Dump();
    if (std::string(option) == "/?") {
      for (int y = dosEnd->y + 1; y <= s.rows; ++y)
        EXPECT_EQ(s.Row(y), "") << "/? shows the DOS help alone\n" << s.Dump();
    } else {
      int y = dosEnd->y;
      for (const std::string& line : linux) {
        std::optional<Position> at = s.Find(line);
        ASSERT_TRUE(at) << line << "\n" << s.Dump();
        EXPECT_GT(at->y, y) << line << "\n" << s.Dump();
        y = at->y;
      }
    }
    EXPECT_FALSE(s.altScreen);
    EXPECT_TRUE(DirIsEmpty());
  }
}

TEST_F(PivaraOptions, VersionAndRefusalAreOneLineEach) {
  ASSERT_TRUE(Launch({"--version"}));
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_EQ(term->Snapshot().Row(1), "PIVARA 1.41 beta4");
  EXPECT_FALSE(term->Snapshot().altScreen);

  ASSERT_TRUE(Launch({"--bogus"}));
  EXPECT_EQ(ExitCode(), 2);
  const Screen& s = term->Snapshot();
  EXPECT_EQ(s.Row(1), "PIVARA: unknown option \"--bogus\"; a file of that name is given as ./--bogus");
  EXPECT_EQ(s.Row(2), "");
  EXPECT_FALSE(s.altScreen) << "the screen was taken for a refusal";
  EXPECT_TRUE(DirIsEmpty()) << "a refused option made a file";

  // A second name would be left unused: refused the same way.
  ASSERT_TRUE(Launch({"A.DAT", "B.DAT"}));
  EXPECT_EQ(ExitCode(), 2);
  const Screen& two = term->Snapshot();
  EXPECT_EQ(two.Row(1), "PIVARA: takes one file name, but was given \"A.DAT\" and \"B.DAT\"");
  EXPECT_EQ(two.Row(2), "");
  EXPECT_FALSE(two.altScreen);
  EXPECT_TRUE(DirIsEmpty()) << "a refused command line made a file";
}

}  // namespace
}  // namespace e2e
