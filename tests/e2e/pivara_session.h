// What end-to-end tests of PIVARA can share: a scratch directory of the
// test's own with its files, and the program started there in a terminal
// of 80 x 25, waited for until its main screen is up.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/terminal_session.h"

namespace e2e {

class PivaraSession : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "pivara-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    term.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // PIVARA with these arguments, in the scratch directory; true once the
  // key bar of the main screen is there.
  bool StartPivara(std::vector<std::string> args) {
    term = std::make_unique<TerminalSession>();
    Options options;
    options.args = std::move(args);
    options.workDir = dir.string();
    if (!term->Start(PIVARA_BINARY, options)) {
      ADD_FAILURE() << term->Error();
      return false;
    }
    return term->WaitFor([](const Screen& s) { return s.Row(25).find("Löschen") != std::string::npos; });
  }
  bool Shows(const std::string& utf8) { return term->WaitForText(utf8); }
  // Waits until row y from column x reads the text.
  bool RowShows(int x, int y, const std::string& utf8) {
    return term->WaitFor([&](const Screen& s) { return s.Text(x, y, int(Chars(utf8))) == utf8; });
  }
  static size_t Chars(const std::string& utf8) {
    size_t n = 0;
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
  }
  // ALT-X, and the end with exit code 0.
  void Quit() {
    term->SendKey("Alt-X");
    auto code = term->WaitForExit();
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
  }

  std::filesystem::path dir;
  std::unique_ptr<TerminalSession> term;
};

}  // namespace e2e
