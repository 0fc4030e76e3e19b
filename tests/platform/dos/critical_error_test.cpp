// Drives A: and B: hold no disk: every service that touches them raises a
// critical error through the interrupt 24h vector, and its answer holds.
#include "platform/dos/critical_error.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_vectors.h"
#include "platform/dos/dta.h"
#include "platform/dos/fcb.h"
#include "platform/dos/psp.h"
#include "platform/hardware/interrupts.h"
#include "platform/machine.h"

namespace platform {
namespace {

// State shared with Handler, which is a plain function and can reach the tests only through
// globals: answer goes in, calls and seenAx come out.
int calls = 0;
uint8_t answer = 0;
uint16_t seenAx = 0;
void Handler(Registers& r) {
  ++calls;
  // AL brings the drive in and takes the answer out, so AX must be saved before setAl overwrites
  // it.
  seenAx = r.ax;
  r.setAl(answer);
}

class CriticalError : public ::testing::Test {
 protected:
  void SetUp() override {
    PowerOn();
    calls = 0;
  }
  void TearDown() override { PowerOn(); }
  // Puts Handler at 9000:0100 (FarPtr takes the offset first) and points vector 24h there. Calling
  // it again changes the answer but does not reset calls.
  void Install(uint8_t a) {
    answer = a;
    PlaceRoutine(FarPtr{0x0100, 0x9000}, Handler);
    Int21_25_SetVector(0x24, FarPtr{0x0100, 0x9000});
  }
};

TEST_F(CriticalError, WithoutAHandlerTheCallFailsWithNotReady) {
  std::string dir;
  EXPECT_EQ(Int21_47_GetCurrentDir(1, dir).error, DosError::NotReady);
  EXPECT_EQ(Int21_3D_Open("A:\\X.TXT", OpenRead).error, DosError::NotReady);
  EXPECT_EQ(Int21_4300_GetAttributes("B:FILE").error, DosError::NotReady);
  EXPECT_EQ(Int21_3B_ChangeDir("A:\\").error, DosError::NotReady);
  EXPECT_EQ(Int21_4E_FindFirst("A:\\*.*", 0x16).error, DosError::NotReady);
  // Drives that do not exist at all.
  EXPECT_EQ(Int21_4300_GetAttributes("D:\\X").error, DosError::InvalidDrive);
  // Function 47h counts drives from 1, so 25 is Y:, whereas 1 in the first check is A:.
  EXPECT_EQ(Int21_47_GetCurrentDir(25, dir).error, DosError::InvalidDrive);
}

TEST_F(CriticalError, TheHandlersAnswerIsObeyed) {
  Install(3);  // fail
  std::string dir = "x";
  EXPECT_EQ(Int21_47_GetCurrentDir(1, dir).error, DosError::FailedOnCriticalError);
  EXPECT_EQ(calls, 1);
  // The handler sees drives counted from 0: the service's drive 1 arrives as 0, and drive 2 below
  // as 1.
  EXPECT_EQ(seenAx & 0xFF, 0);         // drive A:
  EXPECT_EQ(seenAx & 0x3800, 0x3800);  // fail, retry and ignore allowed
  Install(0);                          // ignore: an empty disk
  EXPECT_TRUE(Int21_47_GetCurrentDir(2, dir).ok());
  EXPECT_EQ(dir, "");
  EXPECT_EQ(seenAx & 0xFF, 1);  // drive B:
  EXPECT_EQ(Int21_4300_GetAttributes("A:\\GAME.EXE").error, DosError::FileNotFound);
  EXPECT_EQ(Int21_3B_ChangeDir("A:\\SUB\\DIR").error, DosError::PathNotFound);
  Install(1);  // retry, and retry again: the drive stays empty
  calls = 0;
  EXPECT_EQ(Int21_47_GetCurrentDir(1, dir).error, DosError::FailedOnCriticalError);
  // One service call asks the handler four times, the first error and three retries, and then
  // fails as if the answer had been 3.
  EXPECT_EQ(calls, 4);
}

TEST(Dta, FindFirstAndNextWriteIntoTheDta) {
  // This test does not use the fixture, so it powers on by itself, and again further down to show
  // that the DTA returns to offset 80h of the PSP.
  PowerOn();
  EXPECT_EQ(Int21_2F_GetDta(), (FarPtr{0x80, CurrentPsp()}));
  Int21_1A_SetDta(FarPtr{0x0200, 0x8000});
  ASSERT_TRUE(Int21_4E_FindFirst("Z:\\*.COM", 0).ok());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(MemoryAt(0x8000, 0x200 + DtaName))), "COMMAND.COM");
  EXPECT_EQ(PeekByte(0x8000, 0x200 + DtaAttribute), AttrArchive);
  // The search goes on from the state that FindFirst left in the DTA; COMMAND.COM was the only
  // match.
  EXPECT_EQ(Int21_4F_FindNext().error, DosError::NoMoreFiles);
  EXPECT_EQ(Int21_4E_FindFirst("Z:\\*.BAT", 0).error, DosError::NoMoreFiles);
  PowerOn();
  EXPECT_EQ(Int21_2F_GetDta(), (FarPtr{0x80, CurrentPsp()}));
}

// AL is 0 for a plain name, 1 if it holds wildcards and FFh for an invalid drive. In "  c:*.b?t"
// the blanks are skipped, c: gives drive 3, the star fills all eight places with question marks,
// and parsing stops at 9, the end of the text. Overlong parts are cut to 8 and 3 characters, but
// their surplus letters are still passed over, hence 17 for LONGFILENAME.TEXT.
TEST(Fcb, ParseFileNameAsFunction2901) {
  struct Case {
    const char* text;
    uint8_t al;
    uint8_t drive;
    const char* name;  // 11 characters
    std::size_t after;
  } cases[] = {
      {"readme.txt rest", 0, 0, "README  TXT", 10},
      {"  c:*.b?t", 1, 3, "????????B?T", 9},
      {" ;A:X", 0, 1, "X          ", 5},
      {"LONGFILENAME.TEXT", 0, 0, "LONGFILETEX", 17},
      {"", 0, 0, "           ", 0},
      {"1:FOO", 0xFF, 0, "           ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t fcb[16] = {};
    std::size_t at = 0;
    EXPECT_EQ(Int21_2901_ParseFileName(c.text, at, fcb), c.al);
    // With an invalid drive only AL is checked; the other columns of that row are not compared.
    if (c.al == 0xFF) continue;
    EXPECT_EQ(fcb[0], c.drive);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(fcb + 1), 11), c.name);
    EXPECT_EQ(at, c.after);
  }
  // A second call goes on where the first stopped.
  uint8_t fcb[16];
  std::size_t at = 0;
  // Leaves at on 7, the blank after ONE.TXT, which the next call skips before it parses TWO.DAT.
  Int21_2901_ParseFileName("ONE.TXT TWO.DAT", at, fcb);
  Int21_2901_ParseFileName("ONE.TXT TWO.DAT", at, fcb);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(fcb + 1), 11), "TWO     DAT");
}

}  // namespace
}  // namespace platform
