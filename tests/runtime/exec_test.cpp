// The run time's exec service: a child started with DOS EXEC and its
// return code, tails DOS cannot take, the vectors given back around the
// call, and the program's block cut back to the heap and grown again.
#include "runtime/exec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/dos_env.h"
#include "platform/dos/dos_memory.h"
#include "platform/dos/dos_vectors.h"
#include "platform/dos/program_block.h"
#include "platform/dos/psp.h"
#include "platform/hardware/interrupts.h"
#include "platform/hardware/presenter.h"
#include "runtime/heap.h"
#include "runtime/interrupt_vectors.h"
#include "tests/support/support.h"

namespace {

using platform::FarPtr;

// What a test wants done while its child is running; empty means nothing. It is reached through
// the presenter's Suspend entry, which rt::Exec brings about once the child's block exists, so the
// callback sees the machine as the child does.
std::function<void()> whileChildRuns;
// Of static storage because SetPresenter is handed its address, not a local that would be gone
// after SetUp.
platform::Presenter hooked;
void ChildStarts() {
  if (whileChildRuns) whileChildRuns();
}

class Exec : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::FreshMachine();
    whileChildRuns = nullptr;
    // A copy with one entry replaced: all but Suspend go on as in the presenter already in place.
    hooked = platform::CurrentPresenter();
    hooked.Suspend = ChildStarts;
    platform::SetPresenter(&hooked);
    // Kept before any child starts, since CurrentPsp answers for the child while one runs.
    psp = platform::CurrentPsp();
    // The program holds all memory as loaded: the heap above what is in
    // use goes back to DOS, so that a child has room.
    ASSERT_EQ(rt::ShrinkToHeapTop(), 0);
  }
  void TearDown() override {
    // The callbacks capture locals of the test body by reference, and those are gone by now; it is
    // emptied before the machine is set up again.
    whileChildRuns = nullptr;
    testsupport::FreshMachine();
  }
  // The program from its PSP up to the start of the heap, as one copy to compare before and after
  // a call. The heap itself is left out.
  std::vector<uint8_t> ProgramBytes() const {
    const platform::ProgramBlock& b = platform::Program();
    uint32_t from = platform::Linear(b.psp, 0), to = platform::Linear(b.heapSegment, 0);
    return std::vector<uint8_t>(platform::MemoryAt(from), platform::MemoryAt(to));
  }
  // The size in paragraphs; DOS keeps a block's control record in the paragraph just before it,
  // hence psp - 1.
  uint16_t BlockSize() const { return platform::ReadMcb(uint16_t(psp - 1)).size; }
  std::vector<FarPtr> RuntimeVectorsNow() const {
    std::vector<FarPtr> v;
    for (int i = 0; i < rt::RuntimeVectorCount; ++i) v.push_back(platform::Int21_35_GetVector(rt::RuntimeVectors[i]));
    return v;
  }
  // In the same order as RuntimeVectorsNow, so a swap shows as the two lists changing places.
  std::vector<FarPtr> KeptVectors() const {
    std::vector<FarPtr> v;
    for (int i = 0; i < rt::RuntimeVectorCount; ++i) v.push_back(rt::SavedVector(i));
    return v;
  }

  testsupport::TempDir dir;
  uint16_t psp = 0;
};

TEST_F(Exec, TheChildGetsTheTailAndTheEnvironmentAndTellsHowItEnded) {
  platform::SetEnv("SNACK", "Pommes");
  // The script goes to its own directory first, so args.txt lands where dir.read looks. Each value
  // ends in a bar: the quoted "b c" must arrive as one argument, its quotes gone.
  std::string child =
      dir.script("three.sh", "cd \"$(dirname \"$0\")\"\nprintf '%s|' \"$@\" \"$SNACK\" > args.txt\nexit 3\n");
  std::vector<uint8_t> before = ProgramBytes();
  rt::Exec(child, " a \"b c\"");
  EXPECT_EQ(rt::DosError, 0);
  EXPECT_EQ(dir.read("args.txt"), "a|b c|Pommes|");
  // The high byte tells the kind of ending, 0 for a normal one, the low byte the exit code 3.
  EXPECT_EQ(rt::DosExitCode(), 0x0003);
  EXPECT_EQ(rt::DosExitCode(), 0) << "DOS tells it once";
  EXPECT_TRUE(ProgramBytes() == before) << "nothing of the child's line stays in the program";
}

TEST_F(Exec, AProgramThatCannotRunIsTheDosError) {
  std::filesystem::create_directory(dir.hostFile("SUB"));
  testsupport::WriteHostFile(dir.hostFile("PLAIN.TXT"), "not a program");
  struct {
    std::string path;
    uint16_t error;
  } cases[] = {
      {dir.dosFile("MISSING.COM"), 2},
      {dir.dosFile("NODIR\\X.COM"), 3},
      {dir.dosFile("SUB"), 5},
      {dir.dosFile("PLAIN.TXT"), 5},
  };
  for (const auto& c : cases) {
    // Cleared so that a number left by the case before cannot pass: the last two both expect 5.
    rt::DosError = 0;
    rt::Exec(c.path, "");
    EXPECT_EQ(rt::DosError, c.error) << c.path;
  }
  uint16_t ran = 0;
  // DosError still holds 5 from the last case, so a 0 here must come from this call.
  rt::Exec(dir.script("fine.sh", "exit 0\n"), "");
  EXPECT_EQ(rt::DosError, ran) << "a run after failures starts afresh";
}

TEST_F(Exec, WhatDosCannotHandOverIsRefusedWholeNotCut) {
  std::string child = dir.script("len.sh", "printf '%s' \"$1\" | wc -c > \"$(dirname \"$0\")/len.txt\"\n");
  rt::Exec(child, " " + std::string(125, 'b'));  // 126: what DOS takes
  EXPECT_EQ(rt::DosError, 0);
  EXPECT_EQ(dir.read("len.txt"), "125\n");
  std::filesystem::remove(dir.hostFile("len.txt"));

  // One more than fits: the blank and 126 letters make 127 characters.
  rt::Exec(child, " " + std::string(126, 'b'));
  EXPECT_EQ(rt::DosError, rt::ExecTooLong);
  std::string longPath = "C:\\" + std::string(125, 'p');  // 128 characters
  rt::Exec(longPath, "");
  EXPECT_EQ(rt::DosError, rt::ExecTooLong);
  EXPECT_FALSE(dir.has("len.txt")) << "nothing ran";
}

TEST_F(Exec, SwapVectorsGivesTheVectorsBackAndTakesThemAgain) {
  std::vector<FarPtr> program = RuntimeVectorsNow(), preStart = KeptVectors();
  // With equal lists the checks after the swap would hold even if nothing were swapped.
  ASSERT_NE(program, preStart) << "the run time took some over";
  std::vector<FarPtr> seenByChild;
  whileChildRuns = [&] { seenByChild = RuntimeVectorsNow(); };
  // An exchange, not a plain restore: the program's vectors move into the saved places, and the
  // second call after the child brings them back.
  rt::SwapVectors();
  EXPECT_EQ(RuntimeVectorsNow(), preStart);
  EXPECT_EQ(KeptVectors(), program);
  rt::Exec(dir.script("end.sh", "exit 0\n"), "");
  rt::SwapVectors();
  EXPECT_EQ(seenByChild, preStart);
  EXPECT_EQ(RuntimeVectorsNow(), program);
  EXPECT_EQ(KeptVectors(), preStart);
}

TEST_F(Exec, TheBlockCutBackToTheHeapGivesTheChildTheRest) {
  // SetUp cut the block back; this takes the memory again, so the first Exec finds no room.
  ASSERT_EQ(rt::GrowToHeapEnd(), 0);
  FarPtr used = rt::GetMem(30000);
  uint16_t whole = BlockSize();
  std::string child = dir.script("end.sh", "exit 0\n");
  rt::Exec(child, "");
  EXPECT_EQ(rt::DosError, platform::DosError::NotEnoughMemory) << "the program holds all memory";

  // Both ends are counted in paragraphs from the PSP, the same measure as BlockSize.
  uint16_t heapTop = uint16_t(platform::Paragraphs(platform::Linear(rt::HeapPtr()) - platform::Linear(psp, 0)));
  uint16_t heapEnd = uint16_t(platform::Paragraphs(platform::Linear(rt::HeapEnd()) - platform::Linear(psp, 0)));
  ASSERT_EQ(whole, heapEnd);

  EXPECT_EQ(rt::ShrinkToHeapTop(), 0);
  EXPECT_EQ(BlockSize(), heapTop);
  uint16_t childSize = 0;
  // The current PSP is the child's here, so this is the size of the child's own block.
  whileChildRuns = [&] { childSize = platform::ReadMcb(uint16_t(platform::CurrentPsp() - 1)).size; };
  rt::Exec(child, "");
  EXPECT_EQ(rt::DosError, 0);
  // If the cut freed 10000 paragraphs, the child must have got more than 9000.
  EXPECT_GT(childSize, uint16_t((heapEnd - heapTop) * 9 / 10));
  EXPECT_EQ(rt::GrowToHeapEnd(), 0);
  EXPECT_EQ(BlockSize(), whole);

  // Something kept behind the block: it cannot grow, and stays as it is.
  ASSERT_EQ(rt::ShrinkToHeapTop(), 0);
  // 16 paragraphs, taken from the memory just given back, stand in the way until they are freed
  // below.
  platform::DosResult behind = platform::Int21_48_Allocate(16);
  ASSERT_TRUE(behind.ok());
  EXPECT_EQ(rt::GrowToHeapEnd(), platform::DosError::NotEnoughMemory);
  EXPECT_EQ(BlockSize(), heapTop);
  platform::Int21_49_Free(uint16_t(behind.value));
  EXPECT_EQ(rt::GrowToHeapEnd(), 0);
  rt::FreeMem(used, 30000);
}

}  // namespace
