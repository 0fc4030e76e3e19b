// What the editor's tests share: a fresh machine with an event file of
// their own, records made to order, and the whole program run in-process.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/event_file.h"
#include "tests/support/support.h"

namespace editortest {

// A record as another program (or the editor) may have left it: active,
// no effect, the given text lines.
editor::EventRecord Record(std::vector<std::string> lines = {}, uint8_t active = 1);
editor::EventRecord ArticleEvent(uint8_t article, double amount, uint8_t direction);
editor::EventRecord CashEvent(double amount, uint8_t direction);
editor::EventRecord AdvertEvent(double item);
editor::EventRecord ExtraEvent(double item);

std::string Bytes(const editor::EventRecord& r);
std::string Bytes(const std::vector<editor::EventRecord>& records);
// n records, each with its number in its first text line ("Ereignis 1", ...).
std::vector<editor::EventRecord> Numbered(int n);

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // EVENTS.DAT in the test's own directory, holding these bytes; it becomes
  // the editor's event file.
  void UseEventFile(const std::string& bytes, const std::string& name = "EVENTS.DAT");
  std::string EventFileBytes(const std::string& name = "EVENTS.DAT") const;

  // Runs PIVARA, as if started from the test's directory as its program
  // directory, with these arguments, on the keys scripted so far. Returns
  // the exit code, or nothing when the program still waited for a key when
  // the script ran out (the screen then shows what it was waiting on).
  std::optional<int> RunPivara(const std::vector<std::string>& args);

  // The current screen, all 4000 bytes.
  static std::string ScreenBytes();

  testsupport::TempDir dir;
};

// n copies of a UTF-8 text.
std::string Repeat(const std::string& s, int n);

// Text of row y from column x on, as UTF-8.
std::string Text(int x, int y, int length);

}  // namespace editortest
