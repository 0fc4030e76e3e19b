/*
 * Checks screen::FileExists with real files in a temporary directory, created under their host
 * names and asked for by their DOS names. The answer depends on whether the file can be opened in
 * the current FileMode, and a call must leave no open handle, pending error or changed checking
 * mode behind. IOChecking and FileMode are globals, so the tests that change them set them back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "runtime/files.h"
#include "screen/screen.h"
#include "tests/support/support.h"

namespace {

class FileExistsTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::FreshMachine(); }
  // GoogleTest builds a new fixture for each test, so each has a directory of its own.
  testsupport::TempDir dir;
};

TEST_F(FileExistsTest, AnswersWithoutEndingTheProgram) {
  testsupport::WriteHostFile(dir.hostFile("EVENTS.DAT"), std::string(1085, '\0'));
  testsupport::WriteHostFile(dir.hostFile("leer.dat"), "");
  std::filesystem::create_directory(dir.hostFile("SUB"));
  struct Case {
    std::string name;
    bool exists;
  } cases[] = {
      {dir.dosFile("EVENTS.DAT"), true},
      {dir.dosFile("events.dat"), true},  // DOS names are case-blind
      {dir.dosFile("leer.dat"), true},    // empty, but it opens
      {dir.dosFile("MISSING.DAT"), false},
      {dir.dosFile("NODIR\\EVENTS.DAT"), false},
      {dir.dosFile("SUB"), false},  // a directory is no file
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(screen::FileExists(c.name), c.exists) << c.name;
    // The checked mode is left as it was, with no error pending.
    EXPECT_TRUE(rt::IOChecking) << c.name;
    EXPECT_EQ(rt::IOResult(), 0) << c.name;
  }
}

TEST_F(FileExistsTest, ClosesWhatItOpened) {
  testsupport::WriteHostFile(dir.hostFile("A.DAT"), "x");
  // Far more calls than a program has handles.
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(screen::FileExists(dir.dosFile("A.DAT"))) << "call " << i;
}

TEST_F(FileExistsTest, KeepsTheCallersCheckedMode) {
  rt::IOChecking = false;
  EXPECT_FALSE(screen::FileExists(dir.dosFile("NONE")));
  EXPECT_FALSE(rt::IOChecking);
  // With checking off, a failed open could leave its code for the caller to find; 0 shows that
  // none is left.
  EXPECT_EQ(rt::IOResult(), 0);
  rt::IOChecking = true;
}

TEST_F(FileExistsTest, AFileThatCannotBeOpenedForWritingCountsAsMissing) {
  std::string host = dir.hostFile("RO.DAT");
  testsupport::WriteHostFile(host, "x");
  // Takes away the write permission, so opening fails in a mode that also asks for writing.
  chmod(host.c_str(), 0444);
  EXPECT_FALSE(screen::FileExists(dir.dosFile("RO.DAT")));
  // Read-only mode opens it.
  uint8_t mode = rt::FileMode;
  // Mode 0 asks for reading only, which the file still permits.
  rt::FileMode = 0;
  EXPECT_TRUE(screen::FileExists(dir.dosFile("RO.DAT")));
  rt::FileMode = mode;
}

}  // namespace
