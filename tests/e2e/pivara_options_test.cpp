// PIVARA's host options in a real terminal: --help leaves the syntax help
// on it as /? does, --version answers in one line, and an unknown option
// is refused in one line before the screen is ever taken.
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
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    ASSERT_TRUE(Launch({option}));
    EXPECT_EQ(ExitCode(), 0);
    const Screen& s = term->Snapshot();
    EXPECT_TRUE(s.Contains("SYNTAX    : PIVARA.EXE [EREIGNISSDATEI] [/?]")) << s.Dump();
    EXPECT_TRUE(s.Contains("            Existiert PIVARA.NEU nicht, wird sie angelegt.")) << s.Dump();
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
}

}  // namespace
}  // namespace e2e
