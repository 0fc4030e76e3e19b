// What end-to-end tests of PIVARA can share: a scratch directory of the
// test's own with its files, the records to put in them, and the program
// started there in a terminal of 80 x 25.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/job_shell.h"
#include "tests/e2e/terminal_session.h"
#include "tests/support/support.h"

namespace e2e {

constexpr size_t kRecord = 1085;
inline const std::string kTwelve("\x84\x00\x00\x00\x00\x40", 6);  // 12.0 as a 6-byte real

// A record as the game keeps it: CP437 text lines, the active switch and the
// mark; no effect.
inline std::string RecordBytes(const std::vector<std::string>& lines, bool active = true, bool marked = false) {
  std::string r(kRecord, '\0');
  for (size_t i = 0; i < lines.size(); ++i) {
    r[71 * i] = char(lines[i].size());
    r.replace(71 * i + 1, lines[i].size(), lines[i]);
  }
  r[579] = char(active);
  r[779] = char(marked);
  return r;
}

// The record with an effect on an article: its number, the amount as a
// 6-byte real and the direction (2: up).
inline std::string WithArticleEffect(std::string record, uint8_t article, const std::string& amount,
                                     uint8_t direction) {
  record[568] = char(article);
  record.replace(569, 6, amount);
  record[575] = char(direction);
  return record;
}

// Text at a place of the screen.
struct Placed {
  int x, y;
  const char* text;
};
// The labels of the effect rows below the record box.
// clang-format off
inline constexpr Placed kEffectLabels[] = {{6, 18, "Artikel :"}, {50, 18, "Stück   :"}, {6, 19, "Konto   :"},
                                           {50, 19, "DM      :"}, {6, 20, "Werbung :"}, {50, 20, "Zusatz  :"}};
// clang-format on
// What the effect rows show of an event that raises the stock of Cola by 12.
// clang-format off
inline constexpr Placed kColaUpBy12[] = {{16, 18, "Cola"},            {60, 18, "12 ▲"},
                                         {16, 19, "Nicht betroffen"}, {60, 19, "0"},
                                         {16, 20, "Nicht betroffen"}, {60, 20, "Nicht betroffen"}};
// clang-format on

class PivaraSession : public ::testing::Test {
 protected:
  void TearDown() override { term.reset(); }
  void Write(const std::string& name, const std::string& bytes) const { scratch.write(name, bytes); }
  std::string Read(const std::string& name) const { return scratch.read(name); }
  // A shell script for a child to run, in the scratch directory or a
  // folder of it, made as needed.
  void Script(const std::string& name, const std::string& body) const {
    std::filesystem::create_directories((dir / name).parent_path());
    scratch.script(name, body);
  }
  // The program with these arguments, in the scratch directory unless the
  // options name another; false when it could not be started.
  bool Launch(std::vector<std::string> args, Options options = {}, const std::string& binary = PIVARA_BINARY) {
    term = std::make_unique<TerminalSession>();
    options.args = std::move(args);
    if (options.workDir.empty()) options.workDir = dir.string();
    if (!term->Start(binary, options)) {
      ADD_FAILURE() << term->Error();
      return false;
    }
    return true;
  }
  // PIVARA with these arguments, in the scratch directory; true once the
  // key bar of the main screen is there.
  bool StartPivara(std::vector<std::string> args) {
    if (!Launch(std::move(args))) return false;
    return term->WaitFor([](const Screen& s) { return s.Row(25).find("Löschen") != std::string::npos; });
  }
  bool Shows(const std::string& utf8) { return term->WaitForText(utf8); }
  // Waits until row y from column x reads the text.
  bool RowShows(int x, int y, const std::string& utf8) {
    return term->WaitFor([&](const Screen& s) { return s.Text(x, y, int(Chars(utf8))) == utf8; });
  }
  static size_t Chars(const std::string& utf8) { return CodePoints(utf8).size(); }
  // The event-text editor is open: its block of ▒ pads is on the screen.
  bool TextEditorOpen() {
    return term->WaitFor([](const Screen& s) { return s.Text(6, 13, 70) == Repeat("▒", 70); });
  }
  // In the effect form: Artikel, then Cola, the fourth of the list, up to
  // the question of the direction.
  void ChooseCola() {
    ASSERT_TRUE(RowShows(35, 7, "Artikel")) << term->Snapshot().Dump();
    term->SendKey("Enter");
    ASSERT_TRUE(RowShows(16, 11, "Cola           ")) << term->Snapshot().Dump();
    for (int i = 0; i < 3; ++i) term->SendKey("Down");
    term->SendKey("Enter");
    ASSERT_TRUE(Shows("Geht der Bestand (H)OCH oder (R)UNTER ? ")) << term->Snapshot().Dump();
  }
  // The program's exit code, -1 when it did not end in time.
  int ExitCode() {
    std::optional<int> code = term->WaitForExit();
    return code ? *code : -1;
  }
  // The line of the job shell (job_shell.h) at the program's end, with
  // the exit code and its verdict on the terminal's modes.
  std::string JobEndLine() {
    if (!term->WaitForText(kEnded)) return "(no end line) " + term->Snapshot().Dump();
    const Screen& s = term->Snapshot();
    return s.Row(s.Find(kEnded)->y);
  }
  // ALT-X, and the end with exit code 0.
  void Quit() {
    term->SendKey("Alt-X");
    auto code = term->WaitForExit();
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
  }

  testsupport::TempDir scratch{"pivara-e2e"};
  std::filesystem::path dir = scratch.host();
  std::unique_ptr<TerminalSession> term;
};

}  // namespace e2e
