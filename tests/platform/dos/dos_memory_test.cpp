// The chain of memory control blocks: allocate, free and resize with DOS's
// rules and errors, and the list of lists that leads to the chain.
#include "platform/dos/dos_memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/psp.h"
#include "platform/machine.h"

namespace platform {
namespace {

// The chain as "type owner size" words, from the first block on.
std::vector<std::string> Chain() {
  std::vector<std::string> out;
  uint16_t mcb = FirstMcb();
  for (int i = 0; i < 100; ++i) {
    Mcb m = ReadMcb(mcb);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c %04X %04X", m.type, m.owner, m.size);
    out.push_back(buf);
    if (m.type != McbMiddle) break;
    mcb = NextMcb(mcb, m);
  }
  return out;
}

class DosMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    PowerOn();
    psp = CurrentPsp();
    // The program gives back what it does not use, as the launcher does.
    ASSERT_TRUE(Int21_4A_Resize(psp, 0x2000).ok());
    free = LargestFreeBlock();
  }
  void TearDown() override { PowerOn(); }
  uint16_t psp = 0, free = 0;
};

TEST_F(DosMemory, TheListOfListsLeadsToAChainEndingAtTheTopOfConventionalMemory) {
  FarPtr list = Int21_52_ListOfLists();
  uint16_t first = PeekWord(list.segment, uint16_t(list.offset - 2));
  EXPECT_EQ(first, FirstMcb());
  std::vector<std::string> chain = Chain();
  ASSERT_GE(chain.size(), 4u);
  EXPECT_EQ(chain.front().substr(0, 6), "M 0008");  // DOS's own block first
  EXPECT_EQ(chain.back()[0], 'Z');
  // The blocks tile conventional memory without a gap.
  uint16_t mcb = first;
  Mcb m = ReadMcb(mcb);
  while (m.type == McbMiddle) {
    mcb = NextMcb(mcb, m);
    m = ReadMcb(mcb);
  }
  EXPECT_EQ(NextMcb(mcb, m), ConventionalTop());
  // The environment and the program belong to the program.
  EXPECT_EQ(ReadMcb(uint16_t(psp - 1)).owner, psp);
  EXPECT_EQ(ReadMcb(uint16_t(PeekWord(psp, PspEnvironment) - 1)).owner, psp);
}

TEST_F(DosMemory, AllocateFreeAndResizeKeepTheChainWhole) {
  DosResult a = Int21_48_Allocate(0x100), b = Int21_48_Allocate(0x200), c = Int21_48_Allocate(0x10);
  ASSERT_TRUE(a.ok() && b.ok() && c.ok());
  EXPECT_EQ(b.value, a.value + 0x101);  // first fit, one after the other
  EXPECT_EQ(c.value, b.value + 0x201);
  EXPECT_EQ(ReadMcb(uint16_t(b.value - 1)).owner, psp);
  // A freed block in the middle is found again by a request that fits.
  ASSERT_TRUE(Int21_49_Free(uint16_t(b.value)).ok());
  DosResult d = Int21_48_Allocate(0x80);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d.value, b.value);
  EXPECT_EQ(ReadMcb(uint16_t(d.value - 1)).size, 0x80);
  EXPECT_EQ(ReadMcb(uint16_t(d.value + 0x80)).owner, OwnerFree);  // the rest stays free behind it
  // Growing into the free rest, and not beyond the next owned block.
  EXPECT_TRUE(Int21_4A_Resize(uint16_t(d.value), 0x200).ok());
  DosResult tooFar = Int21_4A_Resize(uint16_t(d.value), 0x202);
  EXPECT_EQ(tooFar.error, DosError::NotEnoughMemory);
  EXPECT_EQ(tooFar.value, 0x200u);                        // BX: the most it can have
  EXPECT_EQ(ReadMcb(uint16_t(d.value - 1)).size, 0x200);  // unchanged by the failure
  // Shrinking leaves a free block that joins the free memory behind it.
  ASSERT_TRUE(Int21_49_Free(uint16_t(c.value)).ok());
  EXPECT_TRUE(Int21_4A_Resize(uint16_t(d.value), 0x20).ok());
  EXPECT_EQ(LargestFreeBlock(), free - 0x101 - 0x21);
  ASSERT_TRUE(Int21_49_Free(uint16_t(d.value)).ok());
  ASSERT_TRUE(Int21_49_Free(uint16_t(a.value)).ok());
  EXPECT_EQ(LargestFreeBlock(), free);
}

TEST_F(DosMemory, NotEnoughMemoryGivesTheLargestBlock) {
  DosResult r = Int21_48_Allocate(0xFFFF);
  EXPECT_EQ(r.error, DosError::NotEnoughMemory);
  EXPECT_EQ(r.value, free);
  DosResult all = Int21_48_Allocate(free);
  ASSERT_TRUE(all.ok());
  DosResult none = Int21_48_Allocate(1);
  EXPECT_EQ(none.error, DosError::NotEnoughMemory);
  EXPECT_EQ(none.value, 0u);
}

TEST_F(DosMemory, ADamagedChainAndABadBlock) {
  DosResult a = Int21_48_Allocate(0x100);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(Int21_49_Free(uint16_t(a.value + 1)).error, DosError::InvalidBlock);
  EXPECT_EQ(Int21_4A_Resize(uint16_t(a.value + 1), 4).error, DosError::InvalidBlock);
  // A type byte overwritten: the walk stops with 7.
  PokeByte(uint16_t(a.value - 1), 0, 'X');
  EXPECT_EQ(Int21_48_Allocate(0x10).error, DosError::ChainDamaged);
  EXPECT_EQ(LargestFreeBlock(), 0);
  PokeByte(uint16_t(a.value - 1), 0, 'M');
  // A size that runs past the top of memory.
  PokeWord(uint16_t(a.value - 1), 3, 0xF000);
  EXPECT_EQ(Int21_48_Allocate(0x10).error, DosError::ChainDamaged);
  EXPECT_EQ(Int21_4A_Resize(uint16_t(a.value), 0x10).error, DosError::ChainDamaged);
}

}  // namespace
}  // namespace platform
