// The whole program, run in-process on the headless screen: start-up, the
// command line, the event file it opens or creates, its end.
#include <gtest/gtest.h>

#include <filesystem>

#include "door/door_core.h"
#include "editor/event_file.h"
#include "editor/main_loop.h"
#include "editor/startup.h"
#include "errreport/reporter.h"
#include "launcher/run_command.h"
#include "platform/dos/dos_date_time.h"
#include "platform/hardware/clock.h"
#include "platform/hardware/video.h"
#include "platform/host/headless.h"
#include "runtime/console.h"
#include "runtime/program_end.h"
#include "screen/screen.h"
#include "tests/editor/editor_fixture.h"

namespace editortest {
namespace {

using namespace rt::literals;
using platform::host::AttrAt;
using platform::host::CharAt;
using platform::host::RowText;
using platform::host::ScriptExtended;
using platform::host::ScriptKey;

// Screen rows come back padded to their full width. A row of blanks only becomes an empty string,
// which the contest notice test relies on for its blank rows.
std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Keys are scripted before the run. RunPivara returns the exit code if the program ended, or
// nullopt if it was still waiting for a key when the script ran out; the screen then shows where
// it was waiting.
class Program : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // The working directory belongs to the whole process. One test moves it, so it is remembered
    // here and put back in TearDown, or later tests would resolve relative names elsewhere.
    hostDir = std::filesystem::current_path();
  }
  void TearDown() override {
    std::filesystem::current_path(hostDir);
    EditorTest::TearDown();
  }
  // The position line of the main screen, as far as it is written.
  static std::string PositionLine() { return Trimmed(Text(18, 15, 60)); }
  // Capitals are made while the name is still in CP437, and only then is it converted to UTF-8,
  // the form in which the screen helpers return text.
  std::string Upper(const std::string& dosName) const { return rt::Cp437ToUtf8(screen::UpperCaseAscii(dosName)); }
  std::filesystem::path hostDir;
};

TEST_F(Program, StartsOnTheNamedFileAndWaitsInTheMainLoop) {
  UseEventFile(Bytes(Numbered(4)));
  EXPECT_EQ(RunPivara({editor::EventFileName}), std::nullopt);
  EXPECT_EQ(PositionLine(), "1/4 (AKTIV) (" + Upper(editor::EventFileName) + ")");
  EXPECT_EQ(Text(6, 6, 10), "Ereignis 1");
  EXPECT_EQ(platform::CursorShape(), platform::CursorShapeHidden);
  // The program keeps the file name in capitals, not just on the position line.
  EXPECT_EQ(editor::EventFileName, screen::UpperCaseAscii(dir.dosFile("EVENTS.DAT")));
  EXPECT_TRUE(launcher::ComSpec.empty());
}

TEST_F(Program, UnitsStartInOrderAndTheReportEndsFirst) {
  UseEventFile(Bytes(Numbered(1)));
  // Planted so that start-up has something to clear. ComSpec is empty after a power-on anyway, and
  // without this path the check below would prove nothing.
  launcher::ComSpec = "C:\\ALT\\COMMAND.COM";
  rt::DirectVideo = true;
  EXPECT_EQ(RunPivara({editor::EventFileName}), std::nullopt);
  EXPECT_TRUE(launcher::ComSpec.empty()) << "the launcher forgot its interpreter";
  EXPECT_FALSE(rt::DirectVideo) << "output goes through the video BIOS";
  EXPECT_EQ(door::ProgramDir, dir.dos() + "\\");
  EXPECT_EQ(errreport::ReporterConfig.ProgramName.str(), "PIVARA");
  // The end-of-program chain: the reporter, installed last, runs first and
  // hands over to the door library's exit.
  ASSERT_EQ(rt::ExitProc, &errreport::ReportRuntimeError);
  // Runs only the first link of the chain. It leaves the next procedure in ExitProc, which is how
  // the following link is found.
  rt::ExitProc();
  EXPECT_EQ(rt::ExitProc, &door::DoorExit);
}

TEST_F(Program, BarsFillTheirRowsWithoutScrolling) {
  UseEventFile(Bytes(Numbered(1)));
  RunPivara({editor::EventFileName});
  std::string title = "Pivara fuer QUARX ■ Version 1.41";
  // 23 blocks, 32 title cells and 25 blocks make the 80 columns.
  EXPECT_EQ(RowText(1), Repeat("█", 23) + title + Repeat("█", 25));
  for (int x = 1; x <= 80; ++x) {
    // The width is written as 32 because title.size() counts bytes, and the square in the title
    // takes three of them in UTF-8 but one cell on the screen.
    bool inTitle = x >= 24 && x < 24 + 32;
    // 0x77 is grey on grey, so the block characters at the sides look like plain bar; 0x74 is the
    // title in red on grey.
    EXPECT_EQ(AttrAt(x, 1), inTitle ? 0x74 : 0x77) << "title bar column " << x;
  }
  // The text reaches column 80 of the last row. Output that moved the cursor on from there would
  // scroll the screen and push the title bar out of row 1.
  EXPECT_EQ(RowText(25), "██F1 Hilfe  ALT-X Ende  ALT-D Direkt  ALT-E Editieren  EINFG Neu  ENTF Löschen██");
  struct Piece {
    int from, length;
    uint8_t attr;
    // clang-format off
  } pieces[] = {{1, 2, 0x77}, {3, 3, 0x74}, {6, 7, 0x70}, {13, 6, 0x74}, {19, 6, 0x70}, {25, 6, 0x74},
                {31, 8, 0x70}, {39, 6, 0x74}, {45, 11, 0x70}, {56, 6, 0x74}, {62, 5, 0x70}, {67, 5, 0x74},
                {72, 7, 0x70}, {79, 2, 0x77}};
  // clang-format on
  for (const Piece& p : pieces)
    for (int x = p.from; x < p.from + p.length; ++x) EXPECT_EQ(AttrAt(x, 25), p.attr) << "key bar column " << x;
  EXPECT_EQ(RowText(2), std::string(80, ' ')) << "nothing scrolled";
}

TEST_F(Program, WithoutArgumentTheFileLivesInTheProgramDirectory) {
  EXPECT_EQ(RunPivara({}), std::nullopt);
  std::string created = EventFileBytes("PIVARA.DAT");
  // One whole record, which is what the position line then counts as 1/1. The new record is not
  // active.
  EXPECT_EQ(created.size(), 1085u);
  EXPECT_EQ(editor::EventFileName, dir.dos() + "\\PIVARA.DAT");
  EXPECT_EQ(PositionLine(), "1/1 (NICHT AKTIV) (" + Upper(dir.dos() + "\\PIVARA.DAT") + ")");
}

TEST_F(Program, ANewFileNameCreatesOneBlankRecord) {
  std::string name = dir.dos() + "\\neu.dat";
  EXPECT_EQ(RunPivara({name}), std::nullopt);
  ASSERT_TRUE(std::filesystem::exists(dir.hostFile("NEU.DAT"))) << "created as the program names it";
  std::string bytes = testsupport::ReadHostFile(dir.hostFile("NEU.DAT"));
  ASSERT_EQ(bytes.size(), 1085u);
  // From offset 568 up to the mark at 779 the new record must be zero. ASSERT stops at the first
  // wrong byte instead of reporting up to 212 of them.
  for (int at = 568; at < 780; ++at) ASSERT_EQ(bytes[at], 0) << at;
  EXPECT_EQ(PositionLine(), "1/1 (NICHT AKTIV) (" + Upper(name) + ")");
  EXPECT_EQ(Text(6, 6, 70), Repeat("░", 70));
}

TEST_F(Program, TheNamesAreCaseBlindAndTakeBothSeparators) {
  UseEventFile(Bytes(Numbered(3)), "Ereignisse.dat");
  // Differs from the file on disk in case and in the separator. Only the case is evened out: the
  // position line still shows the slash as it was given.
  std::string name = dir.dos() + "/EREIGNISSE.DAT";
  EXPECT_EQ(RunPivara({name}), std::nullopt);
  EXPECT_EQ(PositionLine(), "1/3 (AKTIV) (" + Upper(name) + ")");
  // Had the name not been matched, a new file with one blank record would have been created, and
  // the count would read 1/1.
  EXPECT_EQ(EventFileBytes("Ereignisse.dat"), Bytes(Numbered(3))) << "the existing file was used, not replaced";
}

TEST_F(Program, SyntaxHelpEndsWithZero) {
  // The help wins over the file name behind it, so neither that file nor the default one may
  // appear on disk.
  EXPECT_EQ(RunPivara({"/?", "weiter.dat"}), 0);
  EXPECT_EQ(Trimmed(RowText(2)), " Talvix QUARX EREIGNIS-EDITOR ■ Hilfsprogramm für Talvix QUARX 1.11");
  EXPECT_EQ(Trimmed(RowText(3)), " " + Repeat("═", 74));
  EXPECT_EQ(Trimmed(RowText(5)), "SYNTAX    : PIVARA.EXE [EREIGNISSDATEI] [/?]");
  EXPECT_EQ(Trimmed(RowText(13)), "            Existiert PIVARA.NEU nicht, wird sie angelegt.");
  EXPECT_EQ(AttrAt(2, 2), 0x0F);
  EXPECT_FALSE(std::filesystem::exists(dir.hostFile("PIVARA.DAT")));
  EXPECT_FALSE(std::filesystem::exists(dir.hostFile("WEITER.DAT")));
}

TEST_F(Program, OnlyTheBareRebuildFileNameIsRefused) {
  // Bare names are looked up in the working directory, so it has to be the test's own directory
  // for the file checks below to look in the right place.
  std::filesystem::current_path(dir.host());
  for (const char* name : {"pivara.tmp", "PIVARA.TMP", "Pivara.Tmp"}) {
    SCOPED_TRACE(name);
    testsupport::FreshMachine();
    EXPECT_EQ(RunPivara({name}), 100);
    EXPECT_EQ(Trimmed(RowText(2)), "Als Dateinamen _NICHT_ PIVARA.TMP nehmen (wird intern benutzt)!");
    EXPECT_EQ(AttrAt(1, 2), 0x0F);
    EXPECT_FALSE(std::filesystem::exists(dir.hostFile("PIVARA.TMP")));
  }
  testsupport::FreshMachine();
  // The same file as before, but written with a path, is accepted: the refusal goes by the text of
  // the argument, whatever its case, and not by the file it leads to.
  EXPECT_EQ(RunPivara({".\\pivara.tmp"}), std::nullopt);
  EXPECT_EQ(PositionLine(), "1/1 (NICHT AKTIV) (.\\PIVARA.TMP)");
  EXPECT_EQ(EventFileBytes("PIVARA.TMP").size(), 1085u);
}

TEST_F(Program, AFileWithoutAWholeRecordEndsWithAReadError) {
  // The file exists but holds no bytes. That is a read error, number 100, and not a reason to
  // create a blank record as for a missing file.
  UseEventFile("");
  ScriptKey(13);  // the report waits for a key
  EXPECT_EQ(RunPivara({editor::EventFileName}), 100);
  // Eleven blanks and the six letters of the name are the 17 characters compared.
  EXPECT_EQ(Trimmed(RowText(1)).substr(0, 17), std::string(11, ' ') + "PIVARA");
  EXPECT_NE(RowText(6).find("Dateifehler #100"), std::string::npos);
  EXPECT_NE(RowText(8).find("[ Lesefehler ]"), std::string::npos);
  EXPECT_NE(RowText(13).find("Diese Fehlermeldung bitte an:"), std::string::npos);
  EXPECT_NE(RowText(14).find("Bitte <RETURN> druecken, um das Programm zu beenden!"), std::string::npos);
  // The background is bits 4 to 6 of the attribute. The mask drops bit 7, so blinking text would
  // pass as well; 4 is red.
  EXPECT_EQ((AttrAt(40, 6) >> 4) & 7, 4) << "on red";
  EXPECT_EQ(EventFileBytes(), "") << "not recreated";
  // The scripted key was used up, so the report did wait for it before the program ended.
  EXPECT_EQ(platform::host::ScriptRemaining(), 0u);
}

TEST_F(Program, ADirectoryAsEventFileEndsWithAccessDenied) {
  std::filesystem::create_directory(dir.hostFile("ORDNER"));
  // A file inside shows afterwards that the directory was neither emptied nor replaced.
  testsupport::WriteHostFile(dir.hostFile("ORDNER") + "/drin", "bleibt");
  ScriptKey(13);
  EXPECT_EQ(RunPivara({dir.dosFile("ORDNER")}), 5);
  EXPECT_NE(RowText(6).find("DOS-Error #5"), std::string::npos);
  EXPECT_NE(RowText(8).find(rt::Cp437ToUtf8("[ Kein Dateizugriff möglich ]"_cp437)), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(dir.hostFile("ORDNER")));
  EXPECT_EQ(testsupport::ReadHostFile(dir.hostFile("ORDNER") + "/drin"), "bleibt");
}

TEST_F(Program, ATrailingPartOfARecordIsNotShown) {
  // 1084 bytes are one short of a third record. The count must round down to 2, and End must go to
  // the second record, not to the fragment.
  UseEventFile(Bytes(Numbered(2)) + std::string(1084, 'x'));
  ScriptExtended(79);  // End
  EXPECT_EQ(RunPivara({editor::EventFileName}), std::nullopt);
  EXPECT_EQ(PositionLine().substr(0, 4), "2/2 ");
  EXPECT_EQ(Text(6, 6, 10), "Ereignis 2");
}

TEST_F(Program, QuitWithEscapeAndEnterSaysGoodbye) {
  UseEventFile(Bytes(Numbered(2)));
  // Escape brings up the quit question and Enter answers it with yes.
  ScriptKey(27);
  ScriptKey(13);
  EXPECT_EQ(RunPivara({editor::EventFileName}), 0);
  EXPECT_EQ(Trimmed(RowText(1)), "Jetzt musst Du aber auch QUARX zocken :-)");
  EXPECT_EQ(RowText(2), std::string(80, ' '));
  // CursorRow counts from 0, the row numbers in these tests from 1.
  EXPECT_EQ(platform::CursorRow() + 1, 3) << "an empty line after the farewell";
  EXPECT_EQ(AttrAt(1, 1), 0x07) << "written in the colours found at start";
  EXPECT_EQ(AttrAt(1, 10), 0x0F) << "the screen cleared white on black";
  EXPECT_EQ(platform::CursorShape(), platform::CursorShapeNormal);
  EXPECT_EQ(EventFileBytes(), Bytes(Numbered(2)));
}

TEST_F(Program, AMarkIsStillThereNextTime) {
  UseEventFile(Bytes(Numbered(3)));
  // Each run begins on record 0, so '+' is needed both here and in the second run to reach the
  // record with the mark.
  ScriptKey('+');
  ScriptExtended(50);  // ALT-M
  ScriptExtended(45);  // ALT-X
  EXPECT_EQ(RunPivara({editor::EventFileName}), 0);
  EXPECT_EQ(EventFileBytes()[1085 + 779], 1);

  // The power-on clears what the first run left in memory, so the mark seen below can only come
  // from the file.
  testsupport::FreshMachine();
  ScriptKey('+');
  EXPECT_EQ(RunPivara({editor::EventFileName}), std::nullopt);
  EXPECT_EQ(Text(16, 4, 10), "{MARKIERT}");
}

TEST_F(Program, HelpAndInformationLeaveTheScreenAsItWas) {
  UseEventFile(Bytes(Numbered(3)));
  RunPivara({editor::EventFileName});
  // The reference picture: the same file without any key pressed. Each window must give exactly
  // this back when it closes.
  std::string mainScreen = ScreenBytes();

  struct Case {
    const char* name;
    uint8_t scan;
    int titleX, titleY;
    const char* title;
  } cases[] = {{"F1", 59, 7, 3, " Hilfe "}, {"F2", 60, 16, 5, " Programm-Info "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::FreshMachine();
    ScriptExtended(c.scan);
    EXPECT_EQ(RunPivara({editor::EventFileName}), std::nullopt);
    EXPECT_EQ(Text(c.titleX, c.titleY, int(std::string(c.title).size())), c.title);
    // Closed by an ordinary key, and by an extended one whose second code
    // then reaches the main loop (as 'H', which does nothing there).
    for (uint8_t closing : {uint8_t('x'), uint8_t(0)}) {
      testsupport::FreshMachine();
      ScriptExtended(c.scan);
      // 0 stands for the extended case and is not itself sent as a key; scan code 72 is sent
      // instead.
      if (closing) ScriptKey(closing);
      else ScriptExtended(72);
      EXPECT_EQ(RunPivara({editor::EventFileName}), std::nullopt);
      EXPECT_EQ(ScreenBytes(), mainScreen);
      // Scan code 72 is also the Up arrow, which would step to record 1. Staying on 0 shows it was
      // not taken for one.
      EXPECT_EQ(editor::CurrentRecord, 0);
    }
  }
}

TEST_F(Program, HelpShowsEveryKeyInItsColours) {
  UseEventFile(Bytes(Numbered(1)));
  // The only key scripted, so the run stops with the help window still open.
  ScriptExtended(59);
  RunPivara({editor::EventFileName});
  EXPECT_EQ(Text(7, 5, 20), "Datensatz-Steuerung:");
  EXPECT_EQ(Text(7, 9, 24), "[BILD▲] 5 Datensätze VOR");
  EXPECT_EQ(Text(7, 20, 25), "[ALT-I] Datei IMPORTIEREN");
  EXPECT_EQ(Text(42, 21, 28), "[F2] enthaelt noch Info's...");
  EXPECT_EQ(Text(42, 8, 32), "die   [CURSORTASTEN]   verwendet");
  for (int row = 7; row <= 20; ++row) {
    // Labels take columns 7 to 14 in white and the description starts in column 15 in yellow.
    // "[BILD▲]" is seven cells, a blank is the eighth, and the "5" stands in column 15.
    for (int x = 7; x < 15; ++x) EXPECT_EQ(AttrAt(x, row), 0x1F) << "label at " << x << "," << row;
    EXPECT_EQ(AttrAt(15, row), 0x1E) << "description on row " << row;
  }
  EXPECT_EQ(AttrAt(42, 7), 0x1F);
  // The divider between the two halves: 203 joins it to the top edge, 186 is the line itself and
  // 202 joins it to the bottom edge.
  EXPECT_EQ(CharAt(40, 3), 203);
  EXPECT_EQ(CharAt(40, 12), 186);
  EXPECT_EQ(CharAt(40, 22), 202);
}

TEST_F(Program, ContestNoticeOnlyUntilTheEndOfAugust1996) {
  UseEventFile(Bytes(Numbered(2)));
  // Runs on the host's own date, which lies past the contest, so the reference picture has no
  // notice in it.
  RunPivara({editor::EventFileName});
  std::string mainScreen = ScreenBytes();
  struct Case {
    // Year, month, day and weekday with Sunday as 0. The whole date decides, not the month alone:
    // 31 December 1990 shows the notice although December comes after August, and 31 August 1997
    // does not.
    platform::DosDate date;
    bool shown;
    // clang-format off
  } cases[] = {{{1996, 8, 31, 6}, true},  {{1996, 1, 1, 1}, true},   {{1990, 12, 31, 1}, true},
               {{1996, 9, 1, 0}, false},  {{1996, 12, 31, 2}, false}, {{1997, 8, 31, 0}, false}};
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.date.day) << "." << int(c.date.month) << "." << c.date.year);
    testsupport::FreshMachine();
    platform::SetClock(c.date, {12, 0, 0, 0});
    EXPECT_EQ(RunPivara({editor::EventFileName}), std::nullopt);
    bool shown = Text(11, 5, 12) == " WETTBEWERB ";
    EXPECT_EQ(shown, c.shown);
    if (!c.shown) {
      EXPECT_EQ(ScreenBytes(), mainScreen);
    } else {
      for (int row : {7, 8, 9, 10, 11, 12, 14, 15, 16, 18}) EXPECT_NE(Trimmed(Text(10, row, 59)), "") << row;
      // These two rows are the blank lines between the paragraphs of the notice.
      for (int row : {13, 17}) EXPECT_EQ(Trimmed(Text(10, row, 59)), "") << row;
      // Any key takes it away, and the main screen is back.
      testsupport::FreshMachine();
      platform::SetClock(c.date, {12, 0, 0, 0});  // power-on brought the host's clock back
      ScriptKey(' ');
      EXPECT_EQ(RunPivara({editor::EventFileName}), std::nullopt);
      EXPECT_EQ(ScreenBytes(), mainScreen);
    }
  }
}

}  // namespace
}  // namespace editortest
