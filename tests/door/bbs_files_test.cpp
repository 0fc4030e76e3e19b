// The BBS's files as the door reads and writes them: security limits,
// paging hours, the log, language texts, dates, DOOR32.SYS, and what
// damaged files give.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "door/door32_sys.h"
#include "door/door_core.h"
#include "door/drop_files.h"
#include "door/file_fields.h"
#include "door/language.h"
#include "door/system_files.h"
#include "door/system_log.h"
#include "platform/dos/dos_date_time.h"
#include "platform/dos/dos_faults.h"
#include "platform/drivers/multitasker_probes.h"
#include "platform/hardware/clock.h"
#include "runtime/console.h"
#include "runtime/files.h"
#include "runtime/program_end.h"
#include "strutil/strutil.h"
#include "tests/door/language_file.h"
#include "tests/support/support.h"

namespace {

// Gives each test a fresh machine and a temporary directory that is both the current directory and
// the door's system directory. Files written with File are therefore found by either route.
class BbsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The machine is reset first, so that the settings below are made on the new state and are not
    // lost with the old one.
    testsupport::FreshMachine();
    platform::SetEnvironmentProfile(platform::ProfilePlainDos());
    rt::IOChecking = true;
    // Kept before the change, as TearDown has to find the way back.
    saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.host());
    door::DoorInit();
    // The tests give SystemDir its trailing backslash themselves, here and wherever they point it
    // elsewhere.
    door::SystemDir = dir.dos() + "\\";
  }
  void TearDown() override {
    // Runs while the temporary directory still exists: dir is a member and is destroyed only after
    // TearDown.
    door::CloseLanguageFile();
    // Several tests set the clock; this takes that back.
    platform::UseHostClock();
    rt::ResetProgramEnd();
    std::error_code ec;
    // With an error code the call reports a failure without throwing out of the teardown.
    std::filesystem::current_path(saved, ec);
  }
  // clang-format off
  void File(const std::string& name, const std::string& bytes) { testsupport::WriteHostFile(dir.hostFile(name), bytes); }
  std::string Read(const std::string& name) { return testsupport::ReadHostFile(dir.hostFile(name)); }

  // clang-format on
  testsupport::TempDir dir;
  std::filesystem::path saved;
};

// ---- LIMITS.RA ---------------------------------------------------------

std::string Limits(std::initializer_list<std::array<uint16_t, 3>> records) {
  std::string out;
  for (const auto& r : records) {
    // Each record is 80 bytes, zero where nothing is set.
    std::vector<uint8_t> rec(80, 0);
    door::PutLe16(rec, 0, r[0]);  // level
    door::PutLe16(rec, 2, r[1]);  // minutes a day
    // Twelve words at offsets 4 to 26, each holding the base r[2] plus its own offset. A limit
    // read back thus tells both record and column: 2008 is the record with base 2000, column 8.
    for (std::size_t col = 4; col <= 26; col += 2) door::PutLe16(rec, col, uint16_t(r[2] + col));
    out.append(rec.begin(), rec.end());
  }
  return out;
}

TEST_F(BbsFiles, SetSecurityTakesTheHighestLevelNotAboveTheNewOne) {
  // The records are out of order on purpose: the highest level that fits has to be found by
  // comparing, not by position. Level 150 must pass over 50 and settle on 100.
  File("LIMITS.RA", Limits({{0, 999, 0}, {10, 30, 1000}, {100, 90, 2000}, {50, 60, 3000}, {200, 120, 4000}}));
  struct {
    uint16_t level, used, speed;
    uint16_t timeLeft, downloadLimit;
  } cases[] = {
      // clang-format off
      {100, 10, 2400, 80, 2000 + 8},      // exactly a level; 2400 bit/s column
      {150, 10, 9600, 80, 2000 + 14},     // between two levels
      {60, 0, 0, 60, 3000 + 26},          // local: the local column
      {60, 0, 38400, 60, 3000 + 24},      // an unlisted speed: the last speed column
      {5, 0, 2400, 1, 0},                 // below every record (level 0 never counts)
      {100, 90, 2400, 1, 2000 + 8},       // the limit used up: 1 minute, never 0
      {100, 200, 2400, 1, 2000 + 8},
      {65535, 0, 19200, 120, 4000 + 22},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    // Time used and speed go in before SetSecurity, which works out the time left and the download
    // limit from them. For level 100 with 10 minutes used that is 90 - 10 = 80.
    door::SetTimeUsed(c.used);
    door::SetImageWord(door::drop::Speed, c.speed);
    door::SetSecurity(c.level);
    EXPECT_EQ(door::TimeLeft(), c.timeLeft);
    EXPECT_EQ(door::ImageWord(door::drop::DownloadLimit), c.downloadLimit);
    // The level is stored as given, not as the level of the record that was chosen: 150 stays 150.
    EXPECT_EQ(door::ImageWord(door::drop::Security), c.level);
  }
}

TEST_F(BbsFiles, LimitsOfTheStartDirectoryComeFirstAndADamagedFileIsReadAsFarAsItGoes) {
  std::filesystem::create_directory(dir.hostFile("sys"));
  // Separates the system directory from the current one, so that two different limit files can
  // exist side by side.
  door::SystemDir = dir.dosFile("sys") + "\\";
  testsupport::WriteHostFile(dir.hostFile("sys/LIMITS.RA"), Limits({{10, 99, 0}}));
  // The minutes tell the files apart: 30 comes from the start directory, 99 would come from the
  // system directory. The 41 bytes are about half a record and must not spoil the whole one before
  // them.
  File("LIMITS.RA", Limits({{10, 30, 0}}) + std::string(41, '\xff'));  // and a piece of a record
  door::SetTimeUsed(0);
  door::SetSecurity(20);
  EXPECT_EQ(door::TimeLeft(), 30);
  // Without any LIMITS.RA only the level changes.
  std::filesystem::remove(dir.hostFile("LIMITS.RA"));
  std::filesystem::remove(dir.hostFile("sys/LIMITS.RA"));
  // 7 matches neither file's minutes, so a time left worked out anew would show.
  door::SetTimeLeft(7);
  door::SetSecurity(30);
  EXPECT_EQ(door::TimeLeft(), 7);
  EXPECT_EQ(door::ImageWord(door::drop::Security), 30);
}

// ---- Paging ------------------------------------------------------------

TEST_F(BbsFiles, PagingHoursMayRunAcrossMidnight) {
  // The cases treat both ends as outside the hours: 22:00 is refused for 22:00-06:00, and 20:00
  // for 08:00-20:00. When the start is later than the end, the span runs through midnight, so
  // 23:30 and 05:00 both pass.
  struct {
    const char *start, *end, *now;
    bool allowed;
  } cases[] = {
      // clang-format off
      {"22:00", "06:00", "23:30", true},  {"22:00", "06:00", "05:00", true},
      {"22:00", "06:00", "12:00", false}, {"22:00", "06:00", "22:00", false},
      {"08:00", "20:00", "12:00", true},  {"08:00", "20:00", "07:59", false},
      {"08:00", "20:00", "20:00", false}, {"08:00", "20:00", "21:00", false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.start) + "-" + c.end + " at " + c.now);
    // 21 December 1994 was a Wednesday.
    uint8_t hour = uint8_t(std::stoi(std::string(c.now, 2))), minute = uint8_t(std::stoi(std::string(c.now + 3, 2)));
    platform::SetClock({1994, 12, 21, 3}, {hour, minute, 0, 0});
    // All days are first set alike, then only entry 3 gets the hours under test. It is Wednesday
    // with Sunday as 0, the same weekday number that SetClock is given.
    door::PagingStart.fill("00:00");
    door::PagingEnd.fill("00:00");
    door::PagingStart[3] = c.start;
    door::PagingEnd[3] = c.end;
    EXPECT_EQ(door::PagingAllowed(), c.allowed);
  }
}

TEST_F(BbsFiles, ThePagingStateFile) {
  // Only a lone 1, 2 or 3 is taken, with blanks around it allowed. Other content, such as "22",
  // "0" or nothing at all, gives state 1.
  struct {
    const char* content;
    uint8_t state;
    // clang-format off
  } cases[] = {{"2\r\n", 2}, {"3", 3}, {"1\r\n", 1}, {" 2 \r\n", 2}, {"x\r\n", 1}, {"", 1},
               {"7\r\n", 1}, {"0\r\n", 1}, {"22\r\n", 1}};
  // clang-format on
  for (const auto& c : cases) {
    File("PageStat.RA", c.content);
    EXPECT_EQ(door::ReadPageState(), c.state) << c.content;
  }
  std::filesystem::remove(dir.hostFile("PageStat.RA"));
  // A missing file counts as state 1 too.
  EXPECT_EQ(door::ReadPageState(), 1);
  door::WritePageState(3);
  EXPECT_EQ(Read("PageStat.RA"), "3\r\n");
  // No hours or clock are set in this test; the written state alone changes between the two
  // answers, 3 allowing a page and 2 refusing it.
  EXPECT_TRUE(door::PagingAllowed());
  door::WritePageState(2);
  EXPECT_FALSE(door::PagingAllowed());
}

// ---- The log -----------------------------------------------------------

TEST_F(BbsFiles, LogLinesInBothStyles) {
  door::NodeNumber = 3;
  // The "*n" in the name is replaced by the node number, so node 3 writes to RA3.LOG.
  door::LogFileName = dir.dosFile("ra*n.log");
  struct {
    uint8_t style;
    const char* line;
  } cases[] = {
      {0, "> 21-Dec 03:12:10 RA03 Carrier lost.\r\n"},
      {1, "> 03:12:10  Carrier lost.\r\n"},
  };
  for (const auto& c : cases) {
    door::LogStyle = c.style;
    std::string before;
    // The clock runs on from where it was set; a second that passes in
    // between is tried again.
    for (int attempt = 0; attempt < 3; ++attempt) {
      // LogLine appends, so a line left by an earlier attempt would spoil the comparison with the
      // whole file.
      std::filesystem::remove(dir.hostFile("RA3.LOG"));
      platform::SetClock({1994, 12, 21, 3}, {3, 12, 10, 0});
      EXPECT_EQ(door::LogLine("Carrier lost."), 0);
      // If the clock still shows the second that was set after the line is written, the line must
      // carry that second as well.
      if (strutil::TimeString(true, false) == "03:12:10") break;
    }
    EXPECT_EQ(Read("RA3.LOG"), c.line);
  }
  door::LogStyle = 0;
  // The node takes two digits in the line: 3 appears as RA03 above, 12 as RA12 here.
  door::NodeNumber = 12;
  door::LogFileName = dir.dosFile("door.log");
  File("DOOR.LOG", "> earlier\r\n");
  door::LogLine("one");
  door::LogLine("two");
  std::string log = Read("DOOR.LOG");
  // What the log held before has to stay at its start, with the new lines after it.
  EXPECT_EQ(log.substr(0, 11), "> earlier\r\n");
  // Only the end of the line is looked for, because the time in front of it depends on the running
  // clock.
  EXPECT_NE(log.find(" RA12 one\r\n"), std::string::npos);
  EXPECT_NE(log.find(" RA12 two\r\n"), std::string::npos);
}

TEST_F(BbsFiles, ALogThatCannotBeWrittenGivesItsErrorNumber) {
  // SetUp turns I/O checking on, yet the failure has to come back as a return value and must not
  // end the program.
  door::LogFileName = dir.dosFile("missing\\dir\\door.log");
  EXPECT_EQ(door::LogLine("x"), 3);  // path not found
}

// ---- Language texts and dates -------------------------------------------

TEST_F(BbsFiles, TextsFromTheLanguageFileWithTheirColours) {
  // Each entry is a text number with its colour and text. Colour 0 adds no code; another colour
  // appears as a code such as `A14: in the result.
  File("ENGLISH.RAL", doortest::LanguageFile({
                          // clang-format off
                          {1, {0, "J Ja"}},
                          {2, {14, "Welcome"}},
                          {3, {12, "YN= Continue\xff"}},   // 255: the code after the first space
                          {4, {10, "Trail\0\0\xff"}},      // trailing 0 and 255 go
                          {5, {0, ""}},                    // empty: the built-in text
                          {6, {9, "NoSpace\xff"}},
                      }));
  // clang-format on
  door::LanguageFileName = dir.dosFile("ENGLISH.RAL");
  door::OpenLanguageFile();
  EXPECT_EQ(door::LanguageCount, 6);
  EXPECT_EQ(door::GetLangString(1), "J Ja");
  EXPECT_EQ(door::GetLangString(2), "`A14:Welcome");
  // The key letters up to the first space have to stay in front, so the colour code goes behind
  // them.
  EXPECT_EQ(door::GetLangString(3), "YN= `A12:Continue");
  EXPECT_EQ(door::GetLangString(4), "`A10:Trail");
  EXPECT_EQ(door::GetLangString(5), "");  // no built-in text 5
  EXPECT_EQ(door::GetLangString(6), "`A9:NoSpace");
  EXPECT_EQ(door::GetLangString(7), "");  // beyond the file
  // Number 68 lies beyond the six texts of the file but has a built-in text, unlike 7, so the
  // fallback also covers numbers the file does not reach.
  EXPECT_EQ(door::GetLangString(68), "YN= Continue? [Yes/no/=]");
  // Switched off with the file already open: the codes are added when a text is asked for, not
  // when the file is read.
  door::UseColourCodes = false;
  EXPECT_EQ(door::GetLangString(2), "Welcome");
}

TEST_F(BbsFiles, WithoutALanguageFileTheBuiltInTexts) {
  door::LanguageFileName = dir.dosFile("NONE.RAL");
  door::OpenLanguageFile();
  // With no file to open the count is 0 and no error is raised; the built-in texts answer from
  // then on.
  EXPECT_EQ(door::LanguageCount, 0);
  EXPECT_EQ(door::GetLangString(1), "Y Yes");
  EXPECT_EQ(door::GetLangString(37), "Sorry, but your access to this system has been suspended by the sysop.");
  EXPECT_EQ(door::GetLangString(169), "Name                         Line   BaudRate   Status     Location");
  EXPECT_EQ(door::GetLangString(395), "Dec");
  // Numbers without a built-in text, 0 among them, give an empty string.
  EXPECT_EQ(door::GetLangString(473), "");
  EXPECT_EQ(door::GetLangString(0), "");
}

TEST_F(BbsFiles, ADamagedLanguageFileNeverReadsOutsideItself) {
  // The damaged cases are cut from this good file or written by hand, with words low byte first:
  // 02 00 00 F0 00 F8 is a count of 2 and the places F000h and F800h, far beyond a file of six
  // bytes. A text whose place cannot be used falls back to the built-in one, while a text cut
  // short gives what is left of it.
  std::string good = doortest::LanguageFile({{1, {0, "one"}}, {2, {0, "two"}}});
  struct {
    const char* name;
    std::string bytes;
    uint16_t count;
    const char *text1, *text2;
  } cases[] = {
      {"empty", "", 0, "Y Yes", "N No"},
      // counted only as far as its words fit: 6 words in 14 bytes
      // clang-format off
      {"count beyond the file", std::string("\xff\x7f", 2) + good.substr(2), 6, "one", "two"},
      {"place beyond the end", std::string("\x02\x00\x00\xf0\x00\xf8", 6), 2, "Y Yes", "N No"},
      {"places backwards", std::string("\x02\x00\x20\x00\x06\x00", 6) + "\x00" "abc", 2, "Y Yes", "N No"},
      {"cut in the middle of a text", good.substr(0, good.size() - 2), 2, "one", "t"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    File("BAD.RAL", c.bytes);
    door::LanguageFileName = dir.dosFile("BAD.RAL");
    door::OpenLanguageFile();
    EXPECT_EQ(door::LanguageCount, c.count);
    EXPECT_EQ(door::GetLangString(1), c.text1);
    EXPECT_EQ(door::GetLangString(2), c.text2);
    // Closed before the next round writes BAD.RAL anew.
    door::CloseLanguageFile();
  }
}

TEST_F(BbsFiles, FormatDateInAllFourFormats) {
  // The input has the MM-DD-YY form that DateString makes. Results are always nine characters, the
  // width of "21-Dec-94", so shorter forms and "Invalid" are filled up with blanks. Fields are
  // taken at fixed places: "1-2-94" is refused, while anything after the eighth character is
  // ignored. Format 9 is out of range and acts as 4.
  struct {
    const char* date;
    uint8_t format;
    const char* text;
  } cases[] = {
      {"12-21-94", 1, "21-12-94 "}, {"12-21-94", 2, "12-21-94 "}, {"12-21-94", 3, "94-12-21 "},
      {"12-21-94", 4, "21-Dec-94"}, {"01-05-03", 4, "05-Jan-03"}, {"13-01-94", 1, "Invalid  "},
      {"00-01-94", 4, "Invalid  "}, {"12-32-94", 2, "Invalid  "}, {"12-00-94", 3, "Invalid  "},
      {"1-2-94", 1, "Invalid  "},   {"", 4, "Invalid  "},         {"12-21-94xyz", 1, "21-12-94 "},
      {"12-21-94", 9, "21-Dec-94"},
  };
  for (const auto& c : cases) EXPECT_EQ(door::FormatDate(c.date, c.format), c.text) << c.date << " " << int(c.format);
  // 0: the caller's own format, 0 or out of range there meaning 4.
  for (auto [own, text] : {std::pair<uint8_t, const char*>{2, "12-21-94 "}, {0, "21-Dec-94"}, {7, "21-Dec-94"}}) {
    // This byte of the drop file image is the caller's own format, which FormatDate consults when
    // it is passed 0.
    door::SetImageByte(door::drop::DateFormat, own);
    EXPECT_EQ(door::FormatDate("12-21-94", 0), text);
  }
}

// ---- Drop files ----------------------------------------------------------

TEST_F(BbsFiles, TheDropFileIsWrittenBackWithTheTimeAt1307) {
  // A filler that is neither 0 nor 255 makes stray writes visible. It is 01011010 in binary, which
  // sets the two attribute bits checked below.
  std::vector<uint8_t> image(door::DropFileSize, 0x5A);
  // A time left of 0 shows the correction to 1, first in memory and later in the written file.
  door::PutLe16(image, door::drop::TimeLeft, 0);
  File("EXITINFO.BBS", std::string(image.begin(), image.end()));
  door::ExitInfoPath = dir.dosFile("EXITINFO.BBS");
  door::ReadDropFile();
  EXPECT_EQ(door::TimeLeft(), 1);  // 0 becomes 1
  EXPECT_TRUE(door::AnsiMode);     // 0x5A has bit 3
  EXPECT_TRUE(door::AvatarMode);   // and bit 1
  // Set between reading and writing, as the time stamp is taken when the file is written.
  platform::SetClock({1994, 12, 21, 3}, {17, 45, 0, 0});
  door::WriteDropFile();
  EXPECT_TRUE(door::DropFileWritten);
  std::string written = Read("EXITINFO.BBS");
  ASSERT_EQ(written.size(), door::DropFileSize);
  // clang-format off
  EXPECT_EQ(written.substr(1307, 6), "\x05" "17:45");
  // clang-format on
  // Everything else as it was read, the time left of 1 included.
  std::string expected(image.begin(), image.end());
  // clang-format off
  expected.replace(1307, 6, "\x05" "17:45");
  // clang-format on
  expected[1293] = 1;
  // Comparing the whole file also catches a change to a byte that no other check looks at.
  EXPECT_EQ(written, expected);
}

TEST_F(BbsFiles, AMissingDropFileIsCreatedWhenTheImageCameFromDoor32) {
  door::Door32Info info;
  info.commType = 2;
  info.userName = "Bernd Bude";
  info.handle = "Bernd";
  info.timeLeft = 45;
  info.emulation = 1;
  // More than a 16-bit word can hold, so the stored speed has to stop at 65535; plain truncation
  // would give 115200 - 65536 = 49664.
  info.speed = 115200;
  info.security = 20;
  door::DropFileFromDoor32(info);
  // No file of this name exists yet, so WriteDropFile has nothing to update and must write the
  // complete image.
  door::ExitInfoPath = dir.dosFile("EXITINFO.BBS");
  door::WriteDropFile();
  std::string bytes = Read("EXITINFO.BBS");
  std::vector<uint8_t> drop(bytes.begin(), bytes.end());
  // An assertion that stops the test, because the checks below index into drop.
  ASSERT_EQ(drop.size(), door::DropFileSize);
  EXPECT_EQ(door::GetString(drop, door::drop::UserName, 35), "Bernd Bude");
  EXPECT_EQ(door::GetString(drop, door::drop::Handle, 35), "Bernd");
  EXPECT_EQ(door::GetLe16(drop, door::drop::TimeLeft), 45);
  EXPECT_EQ(door::GetLe16(drop, door::drop::Security), 20);
  EXPECT_EQ(door::GetLe16(drop, door::drop::Speed), 65535);  // as much as the field holds
  // Emulation 1 sets bit 3 of the attribute byte, the bit that ReadDropFile takes as ANSI.
  EXPECT_EQ(drop[door::drop::Attribute] & 0x08, 0x08);
}

TEST_F(BbsFiles, Door32Sys) {
  // Eleven lines in fixed order, each with a different value, so that two fields swapped by the
  // reader would show.
  File("DOOR32.SYS", "2\r\n5\r\n38400\r\nMystic 1.12\r\n17\r\nBernd Bude\r\nBernd\r\n20\r\n45\r\n2\r\n4\r\n");
  door::Door32Info info;
  std::string error;
  ASSERT_TRUE(door::ReadDoor32(dir.dosFile("DOOR32.SYS"), info, error)) << error;
  EXPECT_EQ(info.commType, 2);
  EXPECT_EQ(info.commHandle, 5);
  EXPECT_EQ(info.speed, 38400);
  EXPECT_EQ(info.bbsName, "Mystic 1.12");
  EXPECT_EQ(info.userRecord, 17);
  EXPECT_EQ(info.userName, "Bernd Bude");
  EXPECT_EQ(info.handle, "Bernd");
  EXPECT_EQ(info.security, 20);
  EXPECT_EQ(info.timeLeft, 45);
  EXPECT_EQ(info.emulation, 2);
  EXPECT_EQ(info.node, 4);

  // Each row departs from eleven acceptable lines in one point. "ten lines" lacks the node at the
  // end, and 4500000000 is more than a signed 32-bit number holds, the largest being 2147483647.
  struct {
    const char* name;
    std::string content;
  } bad[] = {
      {"ten lines", "2\n5\n38400\nBBS\n1\nA\nB\n20\n45\n1\n"},
      {"a handle that is no number", "2\nfive\n38400\nBBS\n1\nA\nB\n20\n45\n1\n1\n"},
      {"comm type 3", "3\n5\n38400\nBBS\n1\nA\nB\n20\n45\n1\n1\n"},
      {"emulation 5", "2\n5\n38400\nBBS\n1\nA\nB\n20\n45\n5\n1\n"},
      {"node 0", "2\n5\n38400\nBBS\n1\nA\nB\n20\n45\n1\n0\n"},
      {"a time of 10 digits", "2\n5\n38400\nBBS\n1\nA\nB\n20\n4500000000\n1\n1\n"},
  };
  for (const auto& c : bad) {
    File("BAD.SYS", c.content);
    EXPECT_FALSE(door::ReadDoor32(dir.dosFile("BAD.SYS"), info, error)) << c.name;
    EXPECT_FALSE(error.empty());
  }
  // A missing file is refused like a malformed one.
  EXPECT_FALSE(door::ReadDoor32(dir.dosFile("NONE.SYS"), info, error));
}

TEST_F(BbsFiles, DamagedStringsInTheDropFileStayInsideTheirFields) {
  // With 'x' everywhere, reading past a field would give more x's and so a longer string than the
  // field allows.
  std::vector<uint8_t> image(door::DropFileSize, 'x');
  image[door::drop::UserName] = 200;  // a length beyond the field's 35
  image[door::drop::Location] = 255;
  File("EXITINFO.BBS", std::string(image.begin(), image.end()));
  door::ExitInfoPath = dir.dosFile("EXITINFO.BBS");
  door::ReadDropFile();
  EXPECT_EQ(door::ImageString(door::drop::UserName, 35), std::string(35, 'x'));
  EXPECT_EQ(door::ImageString(door::drop::Location, 25), std::string(25, 'x'));
  // The last byte of the image serves as a length of 120 ('x') with no characters behind it, so
  // the text has to be empty.
  EXPECT_EQ(door::ImageString(door::DropFileSize - 1, 35), "");  // a field at the end
  // A word starting at the last byte would need one byte beyond the image; it reads as 0.
  EXPECT_EQ(door::ImageWord(door::DropFileSize - 1), 0);
}

// Collects what the console hook receives. It stands outside the test because RecordWritten is a
// plain function, and the test clears it before each part.
std::string written;
bool RecordWritten(char ch) {
  written += ch;
  return true;
}

TEST_F(BbsFiles, ANodeMessageIsShownOnceAndDeleted) {
  door::ShowNodeMessages = true;
  door::NodeNumber = 2;
  rt::ConsoleOutputHook = RecordWritten;
  written.clear();
  File("NODE2.RA", "Hello from node 1\r\nBye\r\n");
  door::ShowNodeMessage();
  EXPECT_FALSE(std::filesystem::exists(dir.hostFile("NODE2.RA")));
  EXPECT_EQ(written, "Hello from node 1\r\nBye\r\n");
  // One that cannot be deleted is shown once, not again and again.
  File("NODE2.RA", "stuck\r\n");
  // Makes the delete fail, so the message file is still there after being shown. The two calls
  // that follow must together print its text only once.
  platform::InjectFault(platform::FaultOp::Delete, 1, 5);
  written.clear();
  door::ShowNodeMessage();
  door::ShowNodeMessage();
  // The hook and the fault are taken back here, as TearDown has no step of its own for them.
  rt::ConsoleOutputHook = nullptr;
  platform::ClearFaults();
  EXPECT_TRUE(std::filesystem::exists(dir.hostFile("NODE2.RA")));
  EXPECT_EQ(written, "stuck\r\n");
}

}  // namespace
