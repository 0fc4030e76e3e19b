// Running a program that ends in a given way, with the reporter installed,
// and reading back what the report left on the screen.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "errreport/reporter.h"
#include "platform/codepage.h"
#include "platform/host/headless.h"
#include "runtime/program_end.h"
#include "tests/support/support.h"

namespace reporttest {

inline constexpr std::string_view EditorContact = "Diese Fehlermeldung bitte an: Pivara-Wartung <wartung@example.org>";
inline constexpr std::string_view EditorFooter = "Bitte <RETURN> druecken, um das Programm zu beenden!";

// The settings the editor makes at start-up.
inline void EditorSettings() {
  errreport::ReporterSettings& c = errreport::ReporterConfig;
  c.BannerColour = {15, 12};
  c.MessageColour = {14, 12};
  c.FrameColour = {15, 12};
  c.ProgramName = "PIVARA";
  c.ProgramVersion = " 1.41";
  c.ProgramRevision = " beta4";
  c.ProgramDate = "01.09.1996";
  c.ProgramTime = "15:52:31.44";
  c.WaitForKey = true;
  c.ExtraLine1 = " ";
  c.ExtraLine2 = EditorContact;
  c.ExtraLine3 = EditorFooter;
}

struct Ending {
  int number;
  uint32_t address;  // 0: a normal end with the number as exit code
};

namespace detail {
inline Ending ending{0, 0};
inline void (*configure)() = nullptr;
inline void (*beforeReporter)() = nullptr;
inline void (*afterReporter)() = nullptr;

inline void Body() {
  if (beforeReporter) beforeReporter();
  errreport::InstallReporter();
  if (afterReporter) afterReporter();
  if (configure) configure();
  if (ending.address) rt::RunErrorAt(ending.number, ending.address);
  rt::Halt(ending.number);
}
}  // namespace detail

// Runs the program to its end and returns the exit code. Handlers may be
// installed before and after the reporter.
inline int RunEnding(Ending e, void (*configure)(), void (*before)() = nullptr, void (*after)() = nullptr) {
  static char name[] = "PIVARA";
  static char* argv[] = {name, nullptr};
  detail::ending = e;
  detail::configure = configure;
  detail::beforeReporter = before;
  detail::afterReporter = after;
  return rt::RunProgram(1, argv, detail::Body);
}

inline int CentredColumn(std::string_view s) { return (80 - int(s.size())) / 2; }

// The text (CP437) from (x, y), and every one of its cells in attr.
inline ::testing::AssertionResult Shows(int x, int y, std::string_view cp437, uint8_t attr) {
  std::string want = platform::Cp437ToUtf8(cp437);
  std::string got = platform::host::TextAt(x, y, int(cp437.size()));
  if (got != want)
    return ::testing::AssertionFailure() << "row " << y << " from column " << x << " reads \"" << got
                                         << "\", expected \"" << want << "\"; the row: \"" << platform::host::RowText(y)
                                         << "\"";
  for (int i = 0; i < int(cp437.size()); ++i)
    if (platform::host::AttrAt(x + i, y) != attr)
      return ::testing::AssertionFailure() << "attribute at (" << x + i << "," << y << ") is "
                                           << int(platform::host::AttrAt(x + i, y)) << ", expected " << int(attr);
  return ::testing::AssertionSuccess();
}

inline bool ScreenContains(std::string_view utf8) {
  for (int row = 1; row <= 25; ++row)
    if (platform::host::RowText(row).find(utf8) != std::string::npos) return true;
  return false;
}

}  // namespace reporttest
