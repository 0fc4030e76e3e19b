// How RunCommand runs a command line, seen from inside the child run: the
// program and tail the resident part hands to EXEC, the medium the memory
// went to, and how much of the program's block was swapped.
#include "launcher/run_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "launcher/resident_area.h"
#include "launcher/swap_media.h"
#include "platform/dos/dos_env.h"
#include "platform/dos/psp.h"
#include "platform/hardware/presenter.h"
#include "platform/machine.h"
#include "runtime/heap.h"
#include "runtime/interrupt_vectors.h"
#include "tests/support/support.h"

namespace launcher {
namespace {

using namespace platform;

// What the resident area held while the child ran.
struct Seen {
  bool ran = false;
  std::string path, tail;
  std::string childTail;  // in the child's PSP, for a run without swapping too
  int method = 0;
  uint16_t ownParagraphs = 0;
};
Seen seen;
Presenter watching;
uint16_t programPsp;  // while the child runs, DOS's current PSP is the child's

void ChildStarts() {
  uint16_t psp = programPsp;
  seen.ran = true;
  seen.path = reinterpret_cast<const char*>(MemoryAt(psp, RaPath));
  const uint8_t* tail = MemoryAt(psp, RaTail);
  seen.tail.assign(reinterpret_cast<const char*>(tail + 1), tail[0]);
  seen.method = int8_t(PeekByte(psp, uint16_t(ResidentScb + ScbSwapMethod)));
  seen.ownParagraphs = PeekWord(psp, uint16_t(ResidentDescriptor + BdSize_));
  const uint8_t* own = MemoryAt(CurrentPsp(), 0x80);
  seen.childTail.assign(reinterpret_cast<const char*>(own + 1), own[0]);
}

class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::FreshMachine();
    PowerOn();
    rt::InitHeap();
    rt::TakeOverVectors();
    watching = CurrentPresenter();
    watching.Suspend = ChildStarts;
    SetPresenter(&watching);
    programPsp = CurrentPsp();
    std::filesystem::current_path(dir.host());
    std::filesystem::create_directory(dir.hostFile("bin"));
    for (const char* name : {"LIST.COM", "bin/SHOW.COM"}) dir.script(name, "exit 0\n");
    testsupport::WriteHostFile(dir.hostFile("IN.TXT"), "x\n");
    SetEnv("TMP", "");
    SetEnv("TEMP", dir.dos() + "\\");
    SetEnv("COMSPEC", "Z:\\COMMAND.COM");
    SetEnv("PATH", dir.dos() + "\\bin");
    setenv("SHELL", "/bin/true", 1);  // the interpreter alone must not wait for a user
    ComSpec.clear();
    seen = Seen{};
  }
  void TearDown() override {
    std::filesystem::current_path(home);
    testsupport::FreshMachine();
  }
  testsupport::TempDir dir;
  std::filesystem::path home = std::filesystem::current_path();
};

// Paragraphs from the PSP up to a point of the heap.
uint16_t UpTo(FarPtr p) { return uint16_t(Paragraphs(Linear(p) - Linear(CurrentPsp(), 0))); }

TEST_F(Commands, EachKindOfLineRunsAsItShould) {
  struct Case {
    std::string line;
    std::string path, tail;
    int method;  // XMS first only for the interpreter alone and a program given with its path
  } cases[] = {
      {"", "Z:\\COMMAND.COM", "", SwapXms},
      {"DIR /W", "Z:\\COMMAND.COM", "/C DIR /W", SwapEms},
      {dir.dos() + "\\LIST.COM README.TXT", dir.dos() + "\\LIST.COM", "README.TXT", SwapXms},
      {"  SHOW.COM a b", dir.dos() + "\\bin\\SHOW.COM", "a b", SwapEms},
      {"LIST.COM", dir.dos() + "\\LIST.COM", "", SwapEms},
      {"go.Btm x", "Z:\\COMMAND.COM", "/C go.Btm x", SwapEms},
      {"NOWHERE.COM", "Z:\\COMMAND.COM", "/C NOWHERE.COM", SwapEms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    seen = Seen{};
    uint16_t shrunk = UpTo(rt::HeapPtr());
    RunCommand(c.line);
    ASSERT_TRUE(seen.ran);
    EXPECT_EQ(seen.path, c.path);
    EXPECT_EQ(seen.tail, c.tail);
    EXPECT_EQ(seen.method, c.method);
    // The free heap went back to DOS before the swap.
    EXPECT_EQ(seen.ownParagraphs, shrunk);
  }
}

TEST_F(Commands, ARedirectedLineKeepsTheWholeBlock) {
  uint16_t whole = UpTo(rt::HeapEnd());
  ASSERT_GT(whole, UpTo(rt::HeapPtr()) + 0x100) << "a heap with room to give back";
  RunCommand("SORT <IN.TXT >OUT.TXT");
  ASSERT_TRUE(seen.ran);
  EXPECT_EQ(seen.tail, "/C SORT  ");
  EXPECT_EQ(seen.ownParagraphs, whole);
  EXPECT_TRUE(std::filesystem::exists(dir.hostFile("OUT.TXT")));
}

TEST_F(Commands, WithoutComspecCommandComIsLookedFor) {
  SetEnv("COMSPEC", "");
  EXPECT_EQ(RunCommand(""), InterpreterUnknown);
  EXPECT_FALSE(seen.ran);

  // One in the current directory is taken; the empty line then runs it as
  // the interpreter itself.
  dir.script("COMMAND.COM", "exit 0\n");
  ComSpec.clear();
  EXPECT_EQ(RunCommand(""), 0);
  EXPECT_EQ(seen.path, dir.dos() + "\\COMMAND.COM");
  EXPECT_EQ(LauncherResult, 0);
}

// COMSPEC with options behind the interpreter's name: the name is run, the
// options are its parameters, for the empty line, a line through the
// interpreter and a pipe alike. A value of options or blanks alone names
// no interpreter.
TEST_F(Commands, TheInterpreterNamedWithItsOptions) {
  SetEnv("COMSPEC", "Z:\\COMMAND.COM /E:1024");
  EXPECT_EQ(RunCommand(""), 0);
  ASSERT_TRUE(seen.ran);
  EXPECT_EQ(seen.path, "Z:\\COMMAND.COM");
  EXPECT_EQ(seen.tail, "/E:1024");
  seen = Seen{};
  EXPECT_EQ(RunCommand("DIR"), 0x7F) << "the shell knows no DIR";
  EXPECT_EQ(seen.path, "Z:\\COMMAND.COM");
  EXPECT_EQ(seen.tail, "/E:1024 /C DIR");
  seen = Seen{};
  EXPECT_EQ(RunCommand("echo <IN.TXT | true"), 0) << "the EXEC of the interpreter worked";
  ASSERT_TRUE(seen.ran);
  EXPECT_EQ(seen.childTail, "/E:1024 /C echo <IN.TXT | true");

  for (const char* value : {"/E:1024", "   ", " \t/P"}) {
    SCOPED_TRACE(value);
    SetEnv("COMSPEC", value);
    ComSpec.clear();
    seen = Seen{};
    EXPECT_EQ(RunCommand(""), InterpreterUnknown);
    EXPECT_EQ(RunCommand("DIR"), InterpreterUnknown);
    EXPECT_FALSE(seen.ran);
  }
}

// A pipe runs without swapping through DOS EXEC, which needs the memory
// above the heap: the block is cut back also when the line redirects.
TEST_F(Commands, APipeThatRedirectsRunsWithTheBlockCutBack) {
  uint16_t whole = UpTo(rt::HeapEnd());
  EXPECT_EQ(RunCommand("echo <IN.TXT | true"), 0);
  EXPECT_TRUE(seen.ran);
  EXPECT_EQ(seen.childTail, "/C echo <IN.TXT | true");
  EXPECT_EQ(UpTo(rt::HeapEnd()), whole) << "the block grown back";
  EXPECT_EQ(ReadMcb(uint16_t(CurrentPsp() - 1)).size, whole);
}

TEST_F(Commands, NothingRunsWithoutHeapOrWithALineTooLong) {
  EXPECT_EQ(RunCommand("DIR " + std::string(130, 'x')), CommandLineTooLong);
  EXPECT_FALSE(seen.ran);
  while (rt::MaxAvail() >= 4096) rt::GetMem(std::min<uint32_t>(rt::MaxAvail(), 65528));
  EXPECT_EQ(RunCommand("DIR"), HeapTooSmall);
  EXPECT_EQ(LauncherResult, HeapTooSmall);
  EXPECT_FALSE(seen.ran);
}

}  // namespace
}  // namespace launcher
