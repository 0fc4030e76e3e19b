/*
 * Manages conventional memory through block headers that live in the addressed memory itself; the
 * upper bound is the only state held outside it. InitConventionalMemory must run first, since
 * walks start from the word it stores. Allocating and growing join free neighbours through Absorb
 * and cut off the surplus through Split, while freeing merely clears the owner.
 */
#include "platform/dos/dos_memory.h"

namespace platform {

namespace {
uint16_t top = 0xA000;

bool ValidType(uint8_t type) { return type == McbMiddle || type == McbLast; }

// The block at mcb must be a sound one: a known type, and inside
// conventional memory.
bool Sound(uint16_t mcb, const Mcb& m) {
  if (!ValidType(m.type)) return false;
  // Summed in 32 bits so that a huge size cannot wrap past FFFFh and look small. An MCB at 9FFFh
  // with size 0 ends at A000h, which still fits 640 KB.
  uint32_t end = uint32_t(mcb) + m.size + 1;
  return end <= top;
}

// Joins the free blocks behind a block into it while there are any.
// False on a damaged chain.
bool Absorb(uint16_t mcb, Mcb& m) {
  while (m.type == McbMiddle) {
    uint16_t next = NextMcb(mcb, m);
    Mcb n = ReadMcb(next);
    if (!Sound(next, n)) return false;
    if (n.owner != OwnerFree) break;
    m.size = uint16_t(m.size + n.size + 1);
    // Taking over the type moves the end mark along: once the last block is absorbed, this one is
    // the last and the loop ends.
    m.type = n.type;
  }
  WriteMcb(mcb, m);
  return true;
}

// Cuts a block to paragraphs; the rest becomes a free block behind it.
void Split(uint16_t mcb, Mcb& m, uint16_t paragraphs) {
  if (m.size <= paragraphs) return;
  // Copies the type before it becomes McbMiddle, or the chain would lose its end mark. The extra
  // paragraph taken off holds the new MCB: 100h paragraphs cut to 40h leave BFh.
  Mcb rest{m.type, OwnerFree, uint16_t(m.size - paragraphs - 1)};
  m.type = McbMiddle;
  m.size = paragraphs;
  WriteMcb(mcb, m);
  uint16_t restMcb = NextMcb(mcb, m);
  WriteMcb(restMcb, rest);
  Absorb(restMcb, rest);
}

// The free room behind a block (its own size plus every free block that
// follows it); -1 on a damaged chain.
int32_t RoomFrom(uint16_t mcb, const Mcb& m) {
  int32_t room = m.size;
  Mcb cur = m;
  uint16_t at = mcb;
  while (cur.type == McbMiddle) {
    at = NextMcb(at, cur);
    cur = ReadMcb(at);
    if (!Sound(at, cur)) return -1;
    if (cur.owner != OwnerFree) break;
    room += cur.size + 1;
  }
  return room;
}

// Calls visit(mcb, block) for every block in chain order; false when the
// chain is damaged before its end.
template <class F>
bool Walk(F visit) {
  uint16_t mcb = FirstMcb();
  for (int guard = 0; guard < 0x10000; ++guard) {
    Mcb m = ReadMcb(mcb);
    if (!Sound(mcb, m)) return false;
    if (!visit(mcb, m)) return true;
    if (m.type == McbLast) return true;
    mcb = NextMcb(mcb, m);
  }
  return false;
}
}  // namespace

Mcb ReadMcb(uint16_t mcbSegment) {
  return Mcb{PeekByte(mcbSegment, 0), PeekWord(mcbSegment, 1), PeekWord(mcbSegment, 3)};
}

void WriteMcb(uint16_t mcbSegment, const Mcb& mcb) {
  PokeByte(mcbSegment, 0, mcb.type);
  PokeWord(mcbSegment, 1, mcb.owner);
  PokeWord(mcbSegment, 3, mcb.size);
}

uint16_t CurrentPsp() {
  RequirePoweredOn("the current PSP");
  return PeekWord(DosDataSegment, CurrentPspOffset);
}

void SetCurrentPsp(uint16_t psp) { PokeWord(DosDataSegment, CurrentPspOffset, psp); }

uint16_t ConventionalTop() { return top; }

uint16_t FirstMcb() {
  FarPtr list = Int21_52_ListOfLists();
  return PeekWord(list.segment, uint16_t(list.offset - 2));
}

FarPtr Int21_52_ListOfLists() { return FarPtr{ListOfListsOffset, DosDataSegment}; }

void InitConventionalMemory(uint16_t kilobytes) {
  top = uint16_t(uint32_t(kilobytes) * 64);
  PokeWord(DosDataSegment, ListOfListsOffset - 2, DosBlockSegment);
  WriteMcb(DosBlockSegment, Mcb{McbMiddle, OwnerDos, DosBlockParagraphs});
  uint16_t free = uint16_t(DosBlockSegment + DosBlockParagraphs + 1);
  // For 640 KB this MCB lies at 140h with size 9EBFh, so the block ends exactly at the top.
  WriteMcb(free, Mcb{McbLast, OwnerFree, uint16_t(top - free - 1)});
}

DosResult Int21_48_Allocate(uint16_t paragraphs) {
  uint16_t largest = 0, found = 0;
  bool damaged = false;
  bool sound = Walk([&](uint16_t mcb, Mcb m) {
    if (m.owner != OwnerFree) return true;
    // Walk steps on from the copy it read before this visit, so it still passes through the
    // absorbed MCBs, whose bytes stay in place; none can satisfy a request the joined block was
    // too small for.
    if (!Absorb(mcb, m)) {
      damaged = true;
      return false;
    }
    if (m.size >= paragraphs) {
      Split(mcb, m, paragraphs);
      m = ReadMcb(mcb);
      m.owner = CurrentPsp();
      WriteMcb(mcb, m);
      found = uint16_t(mcb + 1);
      return false;
    }
    if (m.size > largest) largest = m.size;
    return true;
  });
  if (!sound || damaged) return DosFail(DosError::ChainDamaged);
  if (!found) return DosResult{DosError::NotEnoughMemory, largest};
  return DosOk(found);
}

DosResult Int21_49_Free(uint16_t segment) {
  uint16_t mcb = uint16_t(segment - 1);
  Mcb m = ReadMcb(mcb);
  if (!ValidType(m.type)) return DosFail(DosError::InvalidBlock);
  m.owner = OwnerFree;
  WriteMcb(mcb, m);
  return DosOk();
}

DosResult Int21_4A_Resize(uint16_t segment, uint16_t paragraphs) {
  uint16_t mcb = uint16_t(segment - 1);
  Mcb m = ReadMcb(mcb);
  if (!ValidType(m.type)) return DosFail(DosError::InvalidBlock);
  if (!Sound(mcb, m)) return DosFail(DosError::ChainDamaged);
  if (paragraphs > m.size) {
    // Measured before anything is written, so a refusal leaves the chain alone. With 10h
    // paragraphs and 20h free behind them the room is 31h; growing to 18h absorbs it all, and
    // Split gives 18h back.
    int32_t room = RoomFrom(mcb, m);
    if (room < 0) return DosFail(DosError::ChainDamaged);
    if (room < paragraphs) return DosResult{DosError::NotEnoughMemory, uint32_t(room)};
    if (!Absorb(mcb, m)) return DosFail(DosError::ChainDamaged);
  }
  Split(mcb, m, paragraphs);
  return DosOk(segment);
}

uint16_t LargestFreeBlock() {
  uint16_t largest = 0;
  bool sound = Walk([&](uint16_t mcb, Mcb m) {
    if (m.owner != OwnerFree) return true;
    // RoomFrom only reads, so asking changes no block. Its -1 never beats largest, and Walk then
    // meets the same damage, which makes the result 0.
    int32_t room = RoomFrom(mcb, m);
    if (room > largest) largest = uint16_t(room);
    return true;
  });
  return sound ? largest : 0;
}

void FreeBlocksOf(uint16_t owner) {
  // Sizes stay untouched, so Walk's step to the next block holds; damage further on leaves the
  // blocks before it freed.
  Walk([&](uint16_t mcb, Mcb m) {
    if (m.owner == owner) {
      m.owner = OwnerFree;
      WriteMcb(mcb, m);
    }
    return true;
  });
}

void SetBlockOwner(uint16_t segment, uint16_t owner) {
  uint16_t mcb = uint16_t(segment - 1);
  Mcb m = ReadMcb(mcb);
  if (!ValidType(m.type)) return;
  m.owner = owner;
  WriteMcb(mcb, m);
}

}  // namespace platform
