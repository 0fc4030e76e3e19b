// EXEC of host programs: the arguments from the command tail, the
// environment block, the standard handles of the job file table, the
// memory the child owns, and how it ended through 4Dh; the built-in
// COMMAND.COM's way of running a line.
#include "platform/dos/dos_exec.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/dos/dos_env.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_memory.h"
#include "platform/dos/psp.h"
#include "platform/drivers/command_com.h"
#include "tests/platform/dos/dos_fixture.h"

namespace platform {
namespace {

class DosExec : public DosTest {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    ASSERT_TRUE(Int21_4A_Resize(CurrentPsp(), 0x2000).ok());
  }
  // EXEC through the arena, as a program calls it: path at 8000:0000, tail
  // at 8000:0100, parameter block at 8000:0200.
  DosResult Exec(const std::string& path, const std::string& tail, uint16_t env = 0) {
    CopyToMemory(Linear(0x8000, 0), path.c_str(), path.size() + 1);
    PokeByte(0x8000, 0x100, uint8_t(tail.size()));
    CopyToMemory(Linear(0x8000, 0x101), tail.data(), tail.size());
    PokeByte(0x8000, uint16_t(0x101 + tail.size()), '\r');
    PokeWord(0x8000, 0x200, env);
    PokeFar(0x8000, 0x202, FarPtr{0x100, 0x8000});
    PokeFar(0x8000, 0x206, FarPtr{0x5C, CurrentPsp()});
    PokeFar(0x8000, 0x20A, FarPtr{0x6C, CurrentPsp()});
    return Int21_4B00_Exec(FarPtr{0, 0x8000}, FarPtr{0x200, 0x8000});
  }
};

TEST_F(DosExec, TheChildSeesItsArgumentsEnvironmentAndHandles) {
  dir.script("show.sh",
             "printf '%s|' \"$#\" \"$@\"; printf 'x=%s tmp=%s path=%s\\n' \"$PIVARA_X\" \"$TMP\" \"$PATH\"\n"
             "echo to-error >&2\nexit 7\n");
  ASSERT_TRUE(SetEnv("PIVARA_X", "M\x81hle"));
  ASSERT_TRUE(SetEnv("TMP", dir.dos()));
  ASSERT_TRUE(SetEnv("PATH", "C:\\usr\\bin;C:\\bin"));
  // Standard output and error redirected as the launcher redirects them.
  DosResult out = Int21_3C_Create("out.txt");
  ASSERT_TRUE(out.ok());
  DosResult savedOut = Int21_45_Dup(1), savedErr = Int21_45_Dup(2);
  ASSERT_TRUE(Int21_46_ForceDup(uint16_t(out.value), 1).ok());
  ASSERT_TRUE(Int21_46_ForceDup(uint16_t(out.value), 2).ok());
  DosResult r = Exec(dir.dosFile("SHOW.SH"), " one \"two words\"  a\\\"b ");
  Int21_46_ForceDup(uint16_t(savedOut.value), 1);
  Int21_46_ForceDup(uint16_t(savedErr.value), 2);
  Int21_3E_Close(uint16_t(out.value));
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(Content("out.txt"),
            "3|one|two words|a\"b|x=M\xC3\xBChle tmp=" + dir.host() + " path=/usr/bin:/bin\nto-error\n");
  EXPECT_EQ(Int21_4D_ReturnCode(), 0x0007);
  EXPECT_EQ(Int21_4D_ReturnCode(), 0x0000);  // read once
}

TEST_F(DosExec, TheChildOwnsTheFreeMemoryAndGivesItBack) {
  dir.script("true.sh", "exit 0\n");
  uint16_t free = LargestFreeBlock();
  ASSERT_TRUE(Exec(dir.dosFile("true.sh"), "").ok());
  EXPECT_EQ(LargestFreeBlock(), free);
  // What lay in the free memory is overwritten, as a real child would.
  DosResult probe = Int21_48_Allocate(free);
  ASSERT_TRUE(probe.ok());
  std::string tail(reinterpret_cast<const char*>(MemoryAt(uint16_t(probe.value + free - 4), 0)), 64);
  EXPECT_NE(tail.find("CHILD RUNS"), std::string::npos);
  ASSERT_TRUE(Int21_49_Free(uint16_t(probe.value)).ok());
  // With less free than the minimum (64 KB) nothing runs: 8.
  ASSERT_TRUE(Int21_48_Allocate(uint16_t(free - 0x0F00)).ok());
  DosResult r = Exec(dir.dosFile("true.sh"), "");
  EXPECT_EQ(r.error, DosError::NotEnoughMemory);
}

TEST_F(DosExec, WhatCannotRun) {
  dir.script("plain.txt", "exit 0\n", 0644);
  MakeFile("junk.bin", "\x01\x02\x03\x04 not a program");
  chmod(dir.hostFile("junk.bin").c_str(), 0755);
  MakeDir("sub");
  EXPECT_EQ(Exec(dir.dosFile("MISSING.EXE"), "").error, DosError::FileNotFound);
  EXPECT_EQ(Exec(dir.dosFile("nodir\\X.EXE"), "").error, DosError::PathNotFound);
  EXPECT_EQ(Exec(dir.dosFile("plain.txt"), "").error, DosError::AccessDenied);
  EXPECT_EQ(Exec(dir.dosFile("sub"), "").error, DosError::AccessDenied);
  EXPECT_EQ(Exec(dir.dosFile("junk.bin"), "").error, DosError::BadFormat);
  EXPECT_EQ(Exec("A:\\GAME.EXE", "").error, DosError::NotReady);
}

TEST_F(DosExec, AChildEndedByASignalCountsAsCtrlC) {
  dir.script("int.sh", "kill -INT $$\nsleep 5\n");
  ASSERT_TRUE(Exec(dir.dosFile("int.sh"), "").ok());
  EXPECT_EQ(Int21_4D_ReturnCode(), 0x0100);
}

TEST_F(DosExec, CommandComRunsTheLineThroughTheShell) {
  dir.script("GO.BAT", "echo batch \"$1\"\n", 0644);
  MakeFile("tool.sh", "");
  const std::string tool = dir.hostFile("tool.sh");
  const std::string bat = dir.hostFile("GO.BAT");
  struct Case {
    std::string tail;
    std::vector<std::string> argv;
  } cases[] = {
      {"/C echo hi > x", {"/bin/sh", "-c", "echo hi > x"}},
      {" /E:1024 /c  DIR", {"/bin/sh", "-c", "DIR"}},
      {"/C " + dir.dosFile("go.bat") + " one two", {"/bin/sh", bat, "one", "two"}},
      // A host program gets its words as DOS splits them, every character
      // kept; the pipes and redirections stay the shell's.
      {"/C " + dir.dosFile("TOOL.SH") + " -v", {"/bin/sh", "-c", "'" + tool + "' '-v'"}},
      {"/C " + dir.dosFile("TOOL.SH") + " C:\\TMP\\IN.TXT \"a b\"  it's",
       {"/bin/sh", "-c", "'" + tool + "' 'C:\\TMP\\IN.TXT' 'a b' 'it'\\''s'"}},
      {"/C " + dir.dosFile("TOOL.SH") + " C:\\X|sort >>out <\"in put\"",
       {"/bin/sh", "-c", "'" + tool + "' 'C:\\X' | 'sort' >> 'out' < 'in put'"}},
      {"/C nosuch arg", {"/bin/sh", "-c", "nosuch arg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(CommandComArguments(c.tail), c.argv);
  }
  unsetenv("SHELL");
  EXPECT_EQ(CommandComArguments(""), std::vector<std::string>{"/bin/sh"});
  EXPECT_EQ(CommandComArguments("/E:512"), std::vector<std::string>{"/bin/sh"});
  // Through EXEC, with its exit code.
  DosResult out = Int21_3C_Create("cc.txt");
  DosResult saved = Int21_45_Dup(1);
  Int21_46_ForceDup(uint16_t(out.value), 1);
  DosResult r = Exec("Z:\\COMMAND.COM", "/C " + dir.dosFile("GO.BAT") + " \"x y\" & exit 3");
  Int21_46_ForceDup(uint16_t(saved.value), 1);
  Int21_3E_Close(uint16_t(out.value));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(Content("cc.txt"), "batch x y\n");
  EXPECT_EQ(Int21_4D_ReturnCode() & 0xFF00, 0);
}

}  // namespace
}  // namespace platform
