// The arena, the machine's profile, power-on, the BIOS tick count and the
// environment block: the address space the rest of the virtual PC lives in.
#include "platform/machine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/bios/keyboard.h"
#include "platform/bios/video_services.h"
#include "platform/dos/dos_date_time.h"
#include "platform/dos/dos_env.h"
#include "platform/dos/dos_faults.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_memory.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_version.h"
#include "platform/dos/dta.h"
#include "platform/dos/psp.h"
#include "platform/drivers/ems.h"
#include "platform/drivers/multitasker_probes.h"
#include "platform/hardware/clock.h"
#include "platform/hardware/memory.h"
#include "platform/hardware/vga.h"
#include "platform/hardware/video.h"
#include "platform/profile.h"

namespace platform {
namespace {

TEST(Memory, SegmentAndOffsetMeetAtOneByteAndWrapAtOneMegabyte) {
  PowerOn();
  // 1234:0010 is 12340h + 10h = 12350h, the same byte as 1235:0000.
  PokeWord(0x1234, 0x0010, 0xBEEF);
  EXPECT_EQ(PeekWord(0x1235, 0x0000), 0xBEEF);  // the same linear address
  EXPECT_EQ(PeekByte(0x1235, 0), 0xEF);         // little-endian
  // FFFF:000E is FFFF0h + 0Eh = FFFFEh. The two low bytes fill the last two places of the megabyte
  // and the two high ones wrap to 0 and 1.
  PokeDword(0xFFFF, 0x000E, 0x11223344);        // 10FFFEh and on: past 1 MiB
  EXPECT_EQ(Arena[0xFFFFE], 0x44);
  EXPECT_EQ(Arena[0xFFFFF], 0x33);
  EXPECT_EQ(Arena[0x00000], 0x22);
  EXPECT_EQ(Arena[0x00001], 0x11);
  EXPECT_EQ(PeekDword(0xFFFF, 0x000E), 0x11223344u);
  uint8_t buf[4];
  WriteLE32(buf, 0xA1B2C3D4);
  EXPECT_EQ(buf[0], 0xD4);
  // The buffer holds D4 C3 B2 A1, so the word at offset 2 is made of B2 and A1, low byte first.
  EXPECT_EQ(ReadLE16(buf + 2), 0xA1B2);
  PowerOn();  // no vector is ever left on 0000:0000's bytes
}

TEST(Memory, TextMemoryIsTheArenaAtB800AndTheModeByteTheBiosDataArea) {
  PowerOn();
  PutCell(0, 1, 'X', 0x1E);
  // A cell takes two bytes, character then attribute, so column 1 of the top row starts at offset
  // 2.
  EXPECT_EQ(PeekByte(0xB800, 2), 'X');
  EXPECT_EQ(PeekByte(0xB800, 3), 0x1E);
  EXPECT_EQ(PeekByte(0x0040, 0x49), 3);
  Int10_00_SetMode(0x13);
  EXPECT_EQ(PeekByte(0x0040, 0x49), 0x13);
  // A program may write the mode byte directly, and the BIOS side must believe it instead of a
  // copy of its own.
  PokeByte(0x0040, 0x49, 7);
  EXPECT_EQ(BiosVideoMode(), 7);
  PowerOn();
  EXPECT_EQ(BiosVideoMode(), 3);
  EXPECT_EQ(CellChar(0, 1), ' ');
}

TEST(MachineProfile, EntriesOfDospc) {
  struct Case {
    const char* text;
    bool ok;
    const char* bad;
    MachineProfile want;
  };
  MachineProfile d;
  auto with = [](auto change) {
    MachineProfile p;
    change(p);
    return p;
  };
  const Case cases[] = {
      {"", true, "", d},
      {"ems=0,xms=4096,conventional=512,dos=3.30,exec-min=64", true, "", with([](MachineProfile& p) {
         p.emsKb = 0;
         p.xmsKb = 4096;
         p.conventionalKb = 512;
         p.dos = {3, 30};
       })},
      {"ems-version=3.2,xms-version=2.0", true, "", with([](MachineProfile& p) {
         p.emsVersion = 0x32;
         p.xmsVersion = 0x0200;
       })},
      {"ems-version=2.0,dos=2.11", true, "", with([](MachineProfile& p) {
         p.emsVersion = 0x20;
         p.dos = {2, 11};
       })},
      {"xms=0,", true, "", with([](MachineProfile& p) { p.xmsKb = 0; })},
      {"ems=0,colour=1", false, "colour=1", d},
      {"ems", false, "ems", d},
      {"ems=lots", false, "ems=lots", d},
      {"ems=-1", false, "ems=-1", d},
      {"conventional=1024", false, "conventional=1024", d},
      {"conventional=32", false, "conventional=32", d},
      {"dos=5", false, "dos=5", d},
      {"ems-version=5.0", false, "ems-version=5.0", d},
      {"xms=1,,ems=1", false, "", d},
      {"EMS=0", false, "EMS=0", d},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MachineProfile p;
    std::string bad;
    bool ok = ParseMachineProfile(c.text, p, bad);
    EXPECT_EQ(ok, c.ok);
    if (ok) { EXPECT_TRUE(p == c.want); }
    if (!ok) { EXPECT_EQ(bad, c.bad); }
  }
}

TEST(MachineProfile, ABadDospcGivesOneLineNamingTheEntry) {
  setenv("DOSPC", "xms=64,turbo=on", 1);
  MachineProfile p;
  std::string message;
  EXPECT_FALSE(MachineProfileFromHost(p, message));
  // Only the bad entry is quoted; the valid xms=64 before it is left out.
  EXPECT_EQ(message, "DOSPC: unknown or malformed entry \"turbo=on\"");
  setenv("DOSPC", "xms=64", 1);
  EXPECT_TRUE(MachineProfileFromHost(p, message));
  EXPECT_EQ(p.xmsKb, 64);
  unsetenv("DOSPC");
  EXPECT_TRUE(MachineProfileFromHost(p, message));
  // p still held 64 KB of XMS from the call before, so the function must reset the whole profile
  // and not just add to it.
  EXPECT_TRUE(p == MachineProfile{});
}

// Every limit from both sides: a profile that is taken powers the machine
// on and loads the program even beside the largest environment DOS allows;
// one past a limit, or a key given twice, is one line naming the entry.
TEST(MachineProfile, EveryProfileTakenStartsAndOnePastALimitIsNamed) {
  const std::string least = std::to_string(LeastConventionalKb);
  const std::string below = std::to_string(LeastConventionalKb - 1);
  struct Case {
    std::string text;
    const char* message;  // empty: taken
  };
  const Case cases[] = {
      {"conventional=" + least, ""},
      {"conventional=640", ""},
      {"conventional=" + below, "conventional memory is LEAST to 640 KB"},
      {"conventional=64", "conventional memory is LEAST to 640 KB"},
      {"conventional=641", "conventional memory is LEAST to 640 KB"},
      {"dos=2.0", ""},
      {"dos=99.99", ""},
      {"dos=1.99", "the DOS version is 2.0 to 99.99"},
      {"dos=3.100", "the DOS version is 2.0 to 99.99"},
      {"ems=0", ""},
      {"ems=32768", ""},
      {"ems=32769", "expanded memory is 0 to 32768 KB"},
      {"xms=0", ""},
      {"xms=65535", ""},
      {"xms=65536", "extended memory is 0 to 65535 KB"},
      {"exec-min=0", ""},
      {"exec-min=640", ""},
      {"exec-min=641", "the EXEC minimum is 0 to 640 KB"},
      {"exec-min=99999999999999999999", "the EXEC minimum is 0 to 640 KB"},
      {"ems=4096,ems=0", "ems is given twice"},
      {"conventional=640,xms=0,conventional=640", "conventional is given twice"},
  };
  // As large as an environment block can be.
  setenv("PIVARA_TEST_FILLER", std::string(MaxEnvironmentBytes, 'x').c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    setenv("DOSPC", c.text.c_str(), 1);
    MachineProfile p;
    std::string message;
    bool taken = MachineProfileFromHost(p, message);
    std::string want = c.message;
    if (std::size_t at = want.find("LEAST"); at != std::string::npos) want.replace(at, 5, least);
    if (want.empty()) {
      ASSERT_TRUE(taken) << message;
      PowerOn(p);
      EXPECT_EQ(ConventionalTop(), p.conventionalKb * 64);
    } else {
      EXPECT_FALSE(taken);
      std::string entry = c.text.substr(c.text.rfind(',') + 1);
      EXPECT_EQ(message, "DOSPC: entry \"" + entry + "\": " + want);
    }
  }
  unsetenv("DOSPC");
  unsetenv("PIVARA_TEST_FILLER");
  PowerOn();
}

TEST(PowerOn, TheProfileDecidesMemoryAndVersion) {
  MachineProfile small;
  small.conventionalKb = 256;
  small.dos = {3, 30};
  PowerOn(small);
  // Memory is counted in paragraphs of 16 bytes: 256 KB are 4000h of them, and the default 640 KB
  // are A000h.
  EXPECT_EQ(ConventionalTop(), 0x4000);
  EXPECT_EQ(Int21_30_Version(), (DosVersion{3, 30}));
  EXPECT_EQ(PeekWord(CurrentPsp(), PspTopOfMemory), 0x4000);
  PowerOn();
  EXPECT_EQ(ConventionalTop(), 0xA000);
  EXPECT_EQ(Int21_30_Version(), (DosVersion{5, 0}));
}

TEST(BiosTicks, KeptInTheBiosDataAreaAndWrappingAtMidnight) {
  PowerOn();
  uint32_t now = BiosTicks();
  EXPECT_EQ(PeekDword(0x0040, 0x6C), now);
  EXPECT_LT(now, TicksPerDay);
  // Ten seconds on: 182 ticks, from whatever the data area held.
  PokeDword(0x0040, 0x6C, 1000);
  // Takes up the time that has passed until now. The second poke then starts from exactly 1000
  // with nothing pending, so ten seconds at 18.2 ticks give 1182, with two more allowed for the
  // test's own running time.
  BiosTicks();
  PokeDword(0x0040, 0x6C, 1000);
  AdvanceClockForTests(10000);
  uint32_t later = BiosTicks();
  EXPECT_GE(later, 1182u);
  EXPECT_LE(later, 1184u);
  // Just before midnight, then past it.
  PokeDword(0x0040, 0x6C, TicksPerDay - 2);
  EXPECT_EQ(PeekByte(0x0040, 0x70), 0);
  // One second is about 18 ticks: two reach midnight and some 16 remain in the new day, well under
  // 30. The byte at 40:70 then records that midnight was passed.
  AdvanceClockForTests(1000);
  uint32_t after = BiosTicks();
  EXPECT_LT(after, 30u);
  EXPECT_EQ(PeekByte(0x0040, 0x70), 1);
  EXPECT_EQ(PeekDword(0x0040, 0x6C), after);
}

// The count reaching the day's length is midnight itself: the clock is
// stepped a millisecond at a time until the last tick of the day goes.
TEST(BiosTicks, TheTickThatReachesTheDaysLengthIsMidnight) {
  PowerOn();
  BiosTicks();
  PokeDword(0x0040, 0x6C, TicksPerDay - 1);
  uint32_t ticks = TicksPerDay - 1;
  for (int ms = 0; ms < 1000 && ticks == TicksPerDay - 1; ++ms) {
    EXPECT_EQ(PeekByte(0x0040, 0x70), 0);
    AdvanceClockForTests(1);
    ticks = BiosTicks();
  }
  EXPECT_LT(ticks, TicksPerDay);
  EXPECT_LE(ticks, 1u);  // 0, or 1 when the host stalled for a tick between two looks
  EXPECT_EQ(PeekByte(0x0040, 0x70), 1);
}

// Each part changed from its start, then one power-on: every part is back.
TEST(PowerOn, BringsEveryPartBackToItsStart) {
  PowerOn();
  const DosDate startDate = Int21_2A_GetDate();
  const DacColour startColour = DacEntry(1);
  const uint16_t startPsp = CurrentPsp();
  const FarPtr startDta = Int21_2F_GetDta();
  const uint64_t startMs = MonotonicMs();
  const uint16_t startFree = LargestFreeBlock();
  struct Part {
    const char* name;
    std::function<void()> change;
    std::function<bool()> atStart;
  } parts[] = {
      // clang-format off
      {"fixed date", [] { SetClock({1994, 12, 21, 3}, {12, 0, 0, 0}); },
       [&] { return Int21_2A_GetDate().year == startDate.year; }},
      {"clock advanced", [] { AdvanceClockForTests(86400000); },
       [&] { return MonotonicMs() < startMs + 3600000; }},
      {"keyboard buffer", [] { PushKeys("abc"); }, [] { return KeysBuffered() == 0; }},
      {"video", [] { PutCell(3, 4, 'x', 0x1F); }, [] { return TextMemory[(3 * 80 + 4) * 2] == ' '; }},
      {"DAC", [] {
         OutPort(PortDacWriteIndex, 1);
         // clang-format on
         for (int i = 0; i < 3; ++i) OutPort(PortDacData, 63);
         // clang-format off
       },
       [&] { return DacEntry(1) == startColour; }},
      {"current drive", [] { Int21_0E_SelectDrive(DriveZ); }, [] { return Int21_19_GetCurrentDrive() == DriveC; }},
      {"DTA", [] { Int21_1A_SetDta(FarPtr{0x80, 0x1234}); }, [&] { return Int21_2F_GetDta() == startDta; }},
      {"faults", [] { InjectFault(FaultOp::Open, 1, 5); }, [] { return TakeFault(FaultOp::Open) == 0; }},
      {"memory blocks", [] { Int21_4A_Resize(CurrentPsp(), 0x3000); }, [&] { return LargestFreeBlock() == startFree; }},
      {"current PSP", [] { SetCurrentPsp(0x2345); }, [&] { return CurrentPsp() == startPsp; }},
      {"environment profile", [] { SetEnvironmentProfile(ProfileDesqview()); },
       [] { return !CurrentEnvironmentProfile().desqview; }},
      {"EMS", [] {
         uint16_t handle = 0;
         // clang-format on
         Int67_43_Allocate(2, handle);
       },
       [] { return EmsHandlesInUse() == 0; }},
  };
  for (const Part& part : parts) {
    SCOPED_TRACE(part.name);
    part.change();
    EXPECT_FALSE(part.atStart());
    PowerOn();
    EXPECT_TRUE(part.atStart());
  }
}

// Modules register their resets in the order they happen to be linked in;
// a power-on runs them in the order of its own list. Only the run time is
// linked into this program, so the names of the modules above it are free
// here.
TEST(PowerOn, RunsTheModulesResetsInItsOwnOrderNotInTheOrderTheyCame) {
  static std::vector<std::string> ran;
  static const bool registered = [] {
    ResetAtPowerOn("editor/main_loop", [] { ran.push_back("main loop"); });
    ResetAtPowerOn("launcher/interpreter", [] { ran.push_back("interpreter"); });
    ResetAtPowerOn("door/line_input", [] { ran.push_back("line input"); });
    return true;
  }();
  ASSERT_TRUE(registered);
  std::vector<std::string> names = PowerOnHookNames();
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
            (std::vector<std::string>{"door/line_input", "launcher/interpreter", "editor/main_loop"}));
  EXPECT_EQ(names.front(), "runtime/program_end") << "the run time's first";
  ran.clear();
  PowerOn();
  EXPECT_EQ(ran, (std::vector<std::string>{"line input", "interpreter", "main loop"}));
}

TEST(PowerOnDeathTest, AResetOutOfTheOrderOrRegisteredTwiceStopsTheProgram) {
  EXPECT_DEATH(ResetAtPowerOn("editor/nowhere", [] {}), "\"editor/nowhere\": not in the power-on order");
  EXPECT_DEATH(
      {
        ResetAtPowerOn("launcher/run_command", [] {});
        ResetAtPowerOn("launcher/run_command", [] {});
      },
      "\"launcher/run_command\": registered twice");
  EXPECT_DEATH(ResetAtPowerOn("runtime/heap", [] {}), "\"runtime/heap\": registered twice");
}

TEST(EnvironmentBlock, TheArenaIsTheOneTruth) {
  setenv("PIVARA_TEST_VAR", "one", 1);
  PowerOn();
  EXPECT_EQ(GetEnv("pivara_test_var"), "one");
  uint16_t env = PeekWord(CurrentPsp(), PspEnvironment);
  // The memory control block sits in the paragraph just before the memory it describes, hence env
  // - 1.
  EXPECT_EQ(ReadMcb(uint16_t(env - 1)).owner, CurrentPsp());
  // A program that writes its environment block directly is heard.
  std::string block(reinterpret_cast<const char*>(MemoryAt(env, 0)), 4096);
  std::size_t at = block.find("PIVARA_TEST_VAR=one");
  ASSERT_NE(at, std::string::npos);
  // "PIVARA_TEST_VAR=" is 16 characters long, so this hits the first letter of the value. The
  // string block is a copy and does not change with it.
  PokeByte(env, uint16_t(at + 16), 'x');
  EXPECT_EQ(GetEnv("PIVARA_TEST_VAR"), "xne");
  // And what is set goes into the block.
  EXPECT_TRUE(SetEnv("TMP", "C:\\SWAP"));
  EXPECT_EQ(GetEnv("tmp"), "C:\\SWAP");
  EXPECT_NE(std::string(reinterpret_cast<const char*>(MemoryAt(env, 0)), 4096).find("TMP=C:\\SWAP"), std::string::npos);
  EXPECT_TRUE(SetEnv("TMP", ""));
  EXPECT_EQ(GetEnv("TMP"), "");
  // No room: nothing changes.
  std::vector<std::string> before = DosEnvironment();
  EXPECT_FALSE(SetEnv("HUGE", std::string(40000, 'h')));
  EXPECT_EQ(DosEnvironment(), before);
  // The program's path follows the strings, as DOS 3 and later put it.
  std::size_t end = block.find(std::string("\0\0", 2));
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(PeekWord(env, uint16_t(end + 2)), 1);
  unsetenv("PIVARA_TEST_VAR");
  // The host's variables are taken over at power-on, so removing one there shows only after this
  // call.
  PowerOn();
  EXPECT_EQ(GetEnv("PIVARA_TEST_VAR"), "");
}

TEST(EnvironmentBlock, HostFormForAChild) {
  PowerOn();
  // The drive letter goes, backslashes turn into slashes and the list separator into a colon,
  // while the relative TOOLS stays. A path on Z: has no host form and is left alone, and text is
  // converted from the DOS code page to UTF-8, as with 81h for the u umlaut below.
  EXPECT_EQ(HostFormOfEnvironmentString("PATH=C:\\usr\\bin;C:\\bin;TOOLS"), "PATH=/usr/bin:/bin:TOOLS");
  EXPECT_EQ(HostFormOfEnvironmentString("TEMP=C:\\tmp"), "TEMP=/tmp");
  EXPECT_EQ(HostFormOfEnvironmentString("COMSPEC=Z:\\COMMAND.COM"), "COMSPEC=Z:\\COMMAND.COM");
  EXPECT_EQ(HostFormOfEnvironmentString("NAME=M\x81ller"), "NAME=M\xC3\xBCller");
}

TEST(JobFileTable, FoundThroughThePspOnEveryCall) {
  PowerOn();
  uint16_t psp = CurrentPsp();
  EXPECT_EQ(HandleTableOf(psp), (FarPtr{PspHandleTable, psp}));
  EXPECT_EQ(HandleCountOf(psp), 20);
  EXPECT_EQ(JobFileTable(), MemoryAt(psp, PspHandleTable));
  // A table switched by writing PSP:32h-37h directly, as the launcher does.
  uint8_t* own = MemoryAt(psp, PspHandleTable);
  PokeWord(psp, PspHandleCount, 5);
  PokeFar(psp, PspHandlePointer, FarPtr{0x0100, psp});  // PSP:0100h, five copies of the standard handles
  // All five slots are now in use, so the next duplicate must fail although the PSP's own table
  // has room for 20.
  for (int i = 0; i < 5; ++i) PokeByte(psp, uint16_t(0x100 + i), own[i]);
  EXPECT_EQ(JobFileTableLength(), 5);
  EXPECT_EQ(Int21_45_Dup(1).error, DosError::TooManyOpenFiles);
  // Frees the last slot of the new table. The duplicate of handle 1 must then land at 4, and only
  // in this table.
  PokeByte(psp, 0x104, UnusedHandle);
  DosResult dup = Int21_45_Dup(1);
  ASSERT_TRUE(dup.ok());
  EXPECT_EQ(dup.value, 4u);
  EXPECT_EQ(PeekByte(psp, 0x104), own[1]);
  EXPECT_EQ(own[4], 4);  // the PSP's own table is not the one in force
  PowerOn();
}

}  // namespace
}  // namespace platform
