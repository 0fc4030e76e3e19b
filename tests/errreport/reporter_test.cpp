/*
 * Runs small programs to their end with the reporter installed, then reads back the simulated
 * screen, the exit code, the keys left in the script and the interrupts issued. RunEnding installs
 * the reporter first and applies the settings afterwards, because installing resets them. The
 * program then ends by a run-time error or a plain halt, and the chain of exit handlers runs, the
 * reporter among them. Machine, settings and handler chain are global state, so the fixture starts
 * each test on a fresh machine.
 */
#include "errreport/reporter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/drivers/multitasker_probes.h"
#include "platform/hardware/interrupts.h"
#include "platform/hardware/video.h"
#include "report_screen.h"
#include "runtime/console.h"
#include "runtime/text.h"

using namespace rt::literals;
using platform::host::AttrAt;
using platform::host::CharAt;
using reporttest::CentredColumn;
using reporttest::Ending;
using reporttest::RunEnding;
using reporttest::Shows;

namespace {

// The version and revision in EditorSettings bring their own leading blank, which is why "Ver."
// and " 1.41" join with one space. At 56 characters the title starts in column 12.
constexpr std::string_view EditorTitle = "PIVARA Ver. 1.41 / Rev. beta4 (01.09.1996 - 15:52:31.44)";
// 22 characters long, so centred it starts in column (80 - 22) / 2 = 29, the column the tests
// below use.
constexpr std::string_view Banner = "--== KALMIRA 1.00 ==--";

class Reporter : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::FreshMachine(); }
  // The interrupt tests change the environment profile and the recording. Both are put back here,
  // so a test that stops early at an ASSERT leaves nothing behind for the next one.
  void TearDown() override {
    platform::SetEnvironmentProfile(platform::ProfilePlainDos());
    platform::RecordInterrupts(false);
    platform::ClearIssuedInterrupts();
  }
};

// ---- the editor's report ----------------------------------------------

struct ErrorCase {
  int number;
  std::string classAndNumber, message;
};

class EditorReport : public Reporter, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(EditorReport, RowsColoursExitCodeAndNoMessageOfTheRunTime) {
  const ErrorCase& e = GetParam();
  // The key has to be in the script before the program runs: EditorSettings turns the key wait on,
  // and a wait without a key ends in ScriptExhausted.
  platform::host::ScriptKey(13);
  int code = RunEnding({e.number, 0x00012A3F}, reporttest::EditorSettings);

  EXPECT_EQ(code, e.number & 0xFF);
  EXPECT_EQ(rt::ErrorNumber, e.number);
  // The number survives the report but the address does not. Handlers that run later see an
  // address of 0, as after a normal end.
  EXPECT_EQ(rt::ErrorAddress, 0u);
  EXPECT_FALSE(reporttest::ScreenContains("Runtime error"));

  // An attribute holds the background in the high four bits and the foreground in the low four.
  // The settings give background 12, but the top bit of an attribute means blinking, so only 12 &
  // 7 = 4 is kept: {15, 12} becomes 0x4F and {14, 12} becomes 0x4E.
  EXPECT_TRUE(Shows(CentredColumn(EditorTitle), 1, EditorTitle, 0x0A));
  // The frame: rows 3 to 11, columns 1 to 79, filled red.
  EXPECT_TRUE(Shows(1, 3, "╔"_cp437, 0x4F));
  EXPECT_TRUE(Shows(79, 3, "╗"_cp437, 0x4F));
  EXPECT_TRUE(Shows(1, 11, "╚"_cp437, 0x4F));
  EXPECT_TRUE(Shows(79, 11, "╝"_cp437, 0x4F));
  for (int y = 4; y <= 10; ++y) {
    EXPECT_TRUE(Shows(1, y, "║"_cp437, 0x4F));
    EXPECT_TRUE(Shows(79, y, "║"_cp437, 0x4F));
  }
  for (int x = 2; x <= 78; ++x) {
    EXPECT_TRUE(Shows(x, 3, "═"_cp437, 0x4F));
    EXPECT_TRUE(Shows(x, 11, "═"_cp437, 0x4F));
  }
  // Goes over the whole screen to catch red that spills out of the frame, for instance into column
  // 80. The mask drops the blink bit, so 0x4F gives 4.
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) {
      bool inFrame = x <= 79 && y >= 3 && y <= 11;
      EXPECT_EQ((AttrAt(x, y) >> 4) & 7, inFrame ? 4 : 0) << "background at (" << x << "," << y << ")";
    }

  EXPECT_TRUE(Shows(29, 4, Banner, 0x4F));
  EXPECT_TRUE(Shows(CentredColumn(e.classAndNumber), 6, e.classAndNumber, 0x4F));
  std::string bracketed = "[ " + e.message + " ]";
  EXPECT_TRUE(Shows(CentredColumn(bracketed), 8, bracketed, 0x4E));
  // The high 16 bits of the address are the segment, the low 16 the offset: 0x00012A3F prints as
  // 0001:2A3F.
  EXPECT_TRUE(Shows(30, 10, "Adresse = 0001:2A3F", 0x4E));
  EXPECT_TRUE(Shows(CentredColumn(reporttest::EditorContact), 13, reporttest::EditorContact, 0x0F));
  EXPECT_TRUE(Shows(CentredColumn(reporttest::EditorFooter), 14, reporttest::EditorFooter, 0x0F));

  // The key was waited for and taken; the DOS prompt follows on row 18 in
  // the colours the program started with.
  EXPECT_EQ(platform::host::ScriptRemaining(), 0u);
  // CursorRow and CursorCol count from 0, the rows and columns in these tests from 1.
  EXPECT_EQ(platform::CursorRow() + 1, 18);
  EXPECT_EQ(platform::CursorCol() + 1, 1);
  EXPECT_EQ(rt::TextAttr, 0x07);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Errors, EditorReport,
    ::testing::Values(ErrorCase{2, "DOS-Error #2", "Datei nicht gefunden"},
                      ErrorCase{100, "Dateifehler #100", "Lesefehler"},
                      ErrorCase{162, "Kritischer Fehler #162", "Hardwarefehler"},
                      ErrorCase{250, "Fatal-Error #250", "Unbekannter Fehler"},
                      ErrorCase{0, "Test-Error #0", "Dies ist nur ein Test"},
                      ErrorCase{5, "DOS-Error #5", std::string("Kein Dateizugriff möglich"_cp437)},
                      ErrorCase{203, "Fatal-Error #203", std::string("Heap-Überlauf"_cp437)}),
    [](const auto& info) { return "Error" + std::to_string(info.param.number); });
// clang-format on

TEST_F(Reporter, DefaultColoursAndTheRunTimesOwnErrors) {
  // The run time's own error, with the address of where it was raised.
  platform::host::ScriptKey('x');
  int code = rt::RunProgram(0, nullptr, [] {
    errreport::InstallReporter();
    rt::RunError(101);
  });
  EXPECT_EQ(code, 101);
  // Defaults: no title, no extra lines; frame blinking light red on black.
  EXPECT_TRUE(Shows(1, 1, "╔"_cp437, 0x8C));
  // A blank cell inside the frame shows that the interior is filled too. The default foreground 28
  // is 16 + 12: the 16 becomes the blink bit 0x80 and 12 is light red, together 0x8C.
  EXPECT_TRUE(Shows(40, 5, " ", 0x8C));
  // Without a title the report moves up two rows: the banner is on row 2 here, on row 4 in the
  // editor's report.
  EXPECT_TRUE(Shows(29, 2, Banner, 0x0F));
  EXPECT_TRUE(Shows(CentredColumn("Dateifehler #101"), 4, "Dateifehler #101", 0x0F));
  EXPECT_TRUE(Shows(CentredColumn("[ Schreibfehler ]"), 6, "[ Schreibfehler ]", 0x0E));
  // Only the label is compared, since the address depends on where RunError was called.
  EXPECT_TRUE(Shows(30, 8, "Adresse = ", 0x0E));
  EXPECT_FALSE(reporttest::ScreenContains("Runtime error"));
  // WaitForKey is off by default: the scripted key is left alone.
  EXPECT_EQ(platform::host::ScriptRemaining(), 1u);
}

TEST_F(Reporter, AddressWordsPrintWithLeadingZerosInUpperCase) {
  struct Case {
    uint16_t segment, offset;
    std::string text;
  } cases[] = {{10, 255, "000A:00FF"}, {0, 0, "0000:0000"}, {0xFFFF, 0xABCD, "FFFF:ABCD"}, {0x1234, 1, "1234:0001"}};
  for (const Case& c : cases) EXPECT_EQ(rt::AddressText(uint32_t(c.segment) << 16 | c.offset), c.text);

  RunEnding({2, 0x000A00FF}, nullptr);
  EXPECT_TRUE(Shows(30, 8, "Adresse = 000A:00FF", 0x0E));
}

TEST_F(Reporter, TheReportCoversTheWholeScreenWhateverWindowWasOpen) {
  platform::host::ScriptKey(13);
  RunEnding({2, 0x10}, [] {
    reporttest::EditorSettings();
    // Coordinates count from the corner of the open window, so column 1, row 3 would land on cell
    // (21, 9) if the report did not go back to the full screen first.
    rt::Window(21, 7, 59, 11);
    rt::TextColor(3);
  });
  EXPECT_TRUE(Shows(CentredColumn(EditorTitle), 1, EditorTitle, 0x0A));
  EXPECT_TRUE(Shows(1, 3, "╔"_cp437, 0x4F));
  EXPECT_TRUE(Shows(CentredColumn("DOS-Error #2"), 6, "DOS-Error #2", 0x4F));
}

TEST_F(Reporter, TheSettingsAreWhatTheReportShows) {
  RunEnding({2, 0x00030004}, [] {
    errreport::ReporterSettings& c = errreport::ReporterConfig;
    c.OpenBracket = '<';
    c.CloseBracket = '>';
    c.NumberPrefix = "Nr.";
    c.AddressLabel = "Ort:";
    // The order is left, right, top and bottom edge, then the corners top left, top right, bottom
    // left and bottom right, as the checks below show.
    c.FrameChars = {'l', 'r', 't', 'b', '1', '2', '3', '4'};
    c.ClassNames[size_t(errreport::ErrorClass::Dos)] = "DOS-Fehler";
    c.MessageTable[size_t(errreport::MessageIndex(2))] = "Datei fehlt";
    c.FrameColour = {2, 5};
  });
  EXPECT_TRUE(Shows(1, 1, "1tttt", 0x52));
  EXPECT_TRUE(Shows(79, 1, "2", 0x52));
  EXPECT_TRUE(Shows(1, 5, "l", 0x52));
  EXPECT_TRUE(Shows(79, 5, "r", 0x52));
  EXPECT_TRUE(Shows(1, 9, "3bbbb", 0x52));
  EXPECT_TRUE(Shows(79, 9, "4", 0x52));
  EXPECT_TRUE(Shows(CentredColumn("DOS-Fehler Nr.2"), 4, "DOS-Fehler Nr.2", 0x0F));
  EXPECT_TRUE(Shows(CentredColumn("< Datei fehlt >"), 6, "< Datei fehlt >", 0x0E));
  // The address line keeps its fixed column 30 whatever the label. Centred, these 14 characters
  // would start in column 33.
  EXPECT_TRUE(Shows(30, 8, "Ort: 0003:0004", 0x0E));
}

// Centring gives column 0 for both lengths, (80 - 80) / 2 and, rounded down, (80 - 79) / 2, but
// columns start at 1. The 80 characters also fill their row to the last cell, and the next line
// must still follow directly on row 12.
TEST_F(Reporter, FullWidthExtraLinesStartInTheFirstColumn) {
  RunEnding({2, 1}, [] {
    errreport::ReporterConfig.ExtraLine2 = std::string(80, 'z');
    errreport::ReporterConfig.ExtraLine3 = std::string(79, 'y');
  });
  EXPECT_TRUE(Shows(1, 11, std::string(80, 'z'), 0x0F));
  EXPECT_TRUE(Shows(1, 12, std::string(79, 'y'), 0x0F));
}

// ---- a normal end --------------------------------------------------------

TEST_F(Reporter, ANormalEndShowsNothingAndKeepsItsExitCode) {
  for (int exitCode : {0, 3}) {
    testsupport::FreshMachine();
    platform::host::ScriptKey(13);
    // Address 0 makes RunEnding halt normally. EditorSettings still asks for a key wait, so the
    // key left in the script proves that the reporter stayed out of it.
    int code = RunEnding({exitCode, 0}, [] {
      reporttest::EditorSettings();
      rt::GotoXY(5, 5);
      rt::Write("Auf Wiedersehen");
    });
    EXPECT_EQ(code, exitCode);
    EXPECT_EQ(platform::host::TextAt(5, 5, 15), "Auf Wiedersehen");
    EXPECT_FALSE(reporttest::ScreenContains("KALMIRA"));
    EXPECT_FALSE(reporttest::ScreenContains("╔"));
    EXPECT_EQ(platform::host::ScriptRemaining(), 1u) << "no key is waited for";
  }
}

// ---- the handler chain ---------------------------------------------------

std::vector<std::string> seen;
// The handlers capture nothing, so the log and the saved predecessors have to live outside them.
rt::ExitProcType savedBefore = nullptr, savedAfter = nullptr;

// Puts a handler at the head of the chain. When it runs, it logs what it sees, for example "before
// 2 none report", and puts its predecessor back into ExitProc so that the chain goes on from
// there.
void InstallBefore() {
  savedBefore = rt::ExitProc;
  rt::ExitProc = [] {
    seen.push_back("before " + std::to_string(rt::ErrorNumber) + (rt::ErrorAddress ? " address" : " none") +
                   (reporttest::ScreenContains("KALMIRA") ? " report" : ""));
    rt::ExitProc = savedBefore;
  };
}
void InstallAfter() {
  savedAfter = rt::ExitProc;
  rt::ExitProc = [] {
    seen.push_back("after " + std::to_string(rt::ErrorNumber) + (rt::ErrorAddress ? " address" : " none") +
                   (reporttest::ScreenContains("KALMIRA") ? " report" : ""));
    rt::ExitProc = savedAfter;
  };
}

// The handler installed last runs first. With {2, 0x55} the later one still sees the address and
// no report; then the reporter draws and clears the address, and the earlier one sees "none" and
// the report.
TEST_F(Reporter, TheHandlerInstalledBeforeRunsAfterTheReport) {
  struct Case {
    Ending ending;
    std::vector<std::string> order;
  } cases[] = {
      {{2, 0x55}, {"after 2 address", "before 2 none report"}},
      {{0, 0}, {"after 0 none", "before 0 none"}},
      {{3, 0}, {"after 3 none", "before 3 none"}},
  };
  for (const Case& c : cases) {
    testsupport::FreshMachine();
    seen.clear();
    int code = RunEnding(c.ending, nullptr, InstallBefore, InstallAfter);
    EXPECT_EQ(seen, c.order);
    EXPECT_EQ(code, c.ending.number);
    // Each handler has restored its predecessor, so the chain ends empty.
    EXPECT_EQ(rt::ExitProc, nullptr);
  }
}

// The second call comes while the reporter is already in the chain. Had it saved itself as its own
// predecessor, the chain would never reach the handler below it, which must run exactly once.
TEST_F(Reporter, InstallingTwiceKeepsTheChainFinite) {
  seen.clear();
  int code = RunEnding(
      {2, 0x55}, [] { errreport::InstallReporter(); }, InstallBefore);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"before 2 none report"}));
}

// ---- the key wait ----------------------------------------------------------

TEST_F(Reporter, TheKeyWaitGivesTheTimeSliceBackToTheEnvironment) {
  struct Case {
    const char* what;
    platform::EnvironmentProfile profile;
    platform::IssuedInterrupt release;
  } cases[] = {
      {"plain DOS", platform::ProfilePlainDos(), {0x28, 0}},
      {"Windows enhanced", platform::ProfileWindowsEnhanced(), {0x2F, 0x1680}},
  };
  for (const Case& c : cases) {
    testsupport::FreshMachine();
    platform::SetEnvironmentProfile(c.profile);
    platform::ClearIssuedInterrupts();
    // Recording covers the whole run, so an interrupt other than the expected release would fail
    // the comparison as well. INT 28h is DOS's idle call; INT 2Fh with 1680h gives up the time
    // slice under Windows.
    platform::RecordInterrupts(true);
    platform::host::ScriptKey(13);
    RunEnding({100, 0x20}, reporttest::EditorSettings);
    platform::RecordInterrupts(false);
    const auto& issued = platform::IssuedInterrupts();
    // An empty list would pass the loop below without checking anything.
    ASSERT_FALSE(issued.empty()) << c.what;
    for (const auto& i : issued) EXPECT_EQ(i, c.release) << c.what;
    EXPECT_EQ(platform::host::ScriptRemaining(), 0u) << c.what;
  }
}

// The exception has to get out through the exit handler and RunProgram to reach the test.
TEST_F(Reporter, WaitingForAKeyReallyWaits) {
  // With no key to come the wait runs into the end of the script.
  EXPECT_THROW(RunEnding({2, 1}, [] { errreport::ReporterConfig.WaitForKey = true; }), platform::host::ScriptExhausted);
}

// An extended key arrives as two codes, 0 and then 59 for F1. The wait takes the 0, and the 59
// stays for the next ReadKey.
TEST_F(Reporter, TheWaitTakesOneCodeOfAnExtendedKey) {
  platform::host::ScriptExtended(59);  // F1
  RunEnding({2, 1}, [] { errreport::ReporterConfig.WaitForKey = true; });
  // Stops here if nothing is pending, as ReadKey would then wait for a key that never comes.
  ASSERT_TRUE(rt::KeyPressed());
  EXPECT_EQ(rt::ReadKey(), char(59));
}

TEST_F(Reporter, InstallingBringsTheSettingsBackToTheirDefaults) {
  reporttest::EditorSettings();
  errreport::ReporterConfig.ReportLayout = 3;
  errreport::InstallReporter();
  const errreport::ReporterSettings& c = errreport::ReporterConfig;
  EXPECT_EQ(c.BannerColour.Foreground, 15);
  EXPECT_EQ(c.BannerColour.Background, 0);
  EXPECT_EQ(c.FrameColour.Foreground, 28);
  EXPECT_EQ(c.ReportLayout, 1);
  EXPECT_FALSE(c.WaitForKey);
  EXPECT_EQ(c.ProgramName.Length(), 0u);
  EXPECT_EQ(c.ExtraLine2.Length(), 0u);
  EXPECT_EQ(c.NumberPrefix.str(), "#");
  EXPECT_EQ(c.AddressLabel.str(), "Adresse =");
  EXPECT_EQ(c.ClassNames[size_t(errreport::ErrorClass::Critical)].str(), "Kritischer Fehler");
  EXPECT_EQ(c.MessageTable[0].str(), "Dies ist nur ein Test");
  // No program end unwinds the chain in this test, so the installed handler is taken out by hand.
  rt::ExitProc = nullptr;
}

}  // namespace
