// A scratch directory that is also the current directory, and fresh DOS
// file tables, for each test of the DOS services.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/dos/dos_files.h"
#include "platform/machine.h"
#include "tests/support/support.h"

// SetUp remembers the working directory before moving into dir and powering the machine on;
// TearDown powers it on again and moves back, while the helpers take host names relative to dir.
class DosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.host());
    platform::PowerOn();
  }
  void TearDown() override {
    platform::PowerOn();
    // The process leaves the scratch directory here, before the destructor of dir runs.
    std::filesystem::current_path(home_);
  }

  void MakeFile(const std::string& name, const std::string& bytes = "") {
    testsupport::WriteHostFile(dir.hostFile(name), bytes);
  }
  void MakeDir(const std::string& name) { std::filesystem::create_directories(dir.hostFile(name)); }
  // lstat does not follow links, so a dangling symbolic link counts as existing; a failed call
  // reads as absent.
  bool HostExists(const std::string& name) const {
    struct stat st;
    return lstat(dir.hostFile(name).c_str(), &st) == 0;
  }
  std::string Content(const std::string& name) const { return testsupport::ReadHostFile(dir.hostFile(name)); }

  testsupport::TempDir dir;

 private:
  std::filesystem::path home_;
};
