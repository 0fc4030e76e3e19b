/*
 * Hands out memory by linear address, first fit from a free list and then by raising HeapPtr
 * towards HeapEnd. The four state variables, and the link and size of each free block, lie in the
 * program's own emulated memory. GetMem may split a free block; FreeMem joins neighbours and lets
 * LowerTop sink HeapPtr again. InitHeap has to run first, since the others read what it sets.
 */
#include "runtime/heap.h"

#include "platform/dos/program_block.h"
#include "platform/machine.h"
#include "runtime/program_end.h"

namespace rt {

namespace {
constexpr uint32_t Granule = 8;
// Blocks start at offset 0 or 8 of their segment, so 65528 bytes from offset 8 end exactly at the
// 64 KB limit.
constexpr uint32_t MaxBlock = 65528;

// The heap's variables live in the data segment, as the run time's do.
struct Variables {
  uint16_t heapOrg, heapPtr, heapEnd, freeList;
};
const Variables& Vars() {
  static const Variables v{platform::ReserveDataBytes(4), platform::ReserveDataBytes(4), platform::ReserveDataBytes(4),
                           platform::ReserveDataBytes(4)};
  return v;
}

uint32_t Get(uint16_t var) { return platform::ReadLE32(platform::DataBytes(var)); }
void Set(uint16_t var, uint32_t linear) { platform::WriteLE32(platform::DataBytes(var), linear); }

// Keeps the offset below 16 and puts the rest in the segment: linear 12348h becomes 1234h:0008h.
platform::FarPtr Far(uint32_t linear) { return platform::FarPtr{uint16_t(linear & 15), uint16_t(linear >> 4)}; }

uint32_t RoundUp(uint32_t size) { return (size + Granule - 1) & ~(Granule - 1); }

// A free block: the next free block's linear address (0 = none) and its
// own size in bytes.
uint32_t NextOf(uint32_t block) { return platform::ReadLE32(platform::MemoryAt(block)); }
uint32_t SizeOf(uint32_t block) { return platform::ReadLE32(platform::MemoryAt(block + 4)); }
void WriteFree(uint32_t block, uint32_t next, uint32_t size) {
  platform::WriteLE32(platform::MemoryAt(block), next);
  platform::WriteLE32(platform::MemoryAt(block + 4), size);
}

// Free blocks that reach HeapPtr go back to the untouched top.
void LowerTop() {
  const Variables& v = Vars();
  bool changed = true;
  while (changed) {
    changed = false;
    uint32_t prev = 0;
    for (uint32_t b = Get(v.freeList); b; prev = b, b = NextOf(b)) {
      if (b + SizeOf(b) != Get(v.heapPtr)) continue;
      if (prev) WriteFree(prev, NextOf(b), SizeOf(prev));
      else Set(v.freeList, NextOf(b));
      Set(v.heapPtr, b);
      changed = true;
      break;
    }
  }
}
}  // namespace

platform::FarPtr HeapOrg() { return Far(Get(Vars().heapOrg)); }
platform::FarPtr HeapPtr() { return Far(Get(Vars().heapPtr)); }
platform::FarPtr HeapEnd() { return Far(Get(Vars().heapEnd)); }

const bool heapReset = platform::ResetAtPowerOn("runtime/heap", InitHeap);

void InitHeap() {
  const Variables& v = Vars();
  const platform::ProgramBlock& p = platform::Program();
  Set(v.heapOrg, platform::Linear(p.heapSegment, 0));
  Set(v.heapPtr, platform::Linear(p.heapSegment, 0));
  Set(v.heapEnd, uint32_t(p.end) * 16);
  Set(v.freeList, 0);
}

platform::FarPtr GetMem(uint32_t size) {
  const Variables& v = Vars();
  // A request for 0 bytes still takes one unit, so each block can hold a link and a size once
  // freed; 13 becomes 16.
  uint32_t want = RoundUp(size == 0 ? 1 : size);
  if (size > MaxBlock) RunError(203);
  // First fit in the free list, then the top.
  uint32_t prev = 0;
  for (uint32_t b = Get(v.freeList); b; prev = b, b = NextOf(b)) {
    uint32_t have = SizeOf(b);
    if (have < want) continue;
    uint32_t next = NextOf(b);
    if (have > want) {
      // Sizes are multiples of 8, so the remainder has room for its own link and size: 24 free
      // with 16 wanted leaves 8 at b + 16.
      WriteFree(b + want, next, have - want);
      next = b + want;
    }
    if (prev) WriteFree(prev, next, SizeOf(prev));
    else Set(v.freeList, next);
    return Far(b);
  }
  uint32_t top = Get(v.heapPtr);
  if (Get(v.heapEnd) - top < want) RunError(203);
  Set(v.heapPtr, top + want);
  return Far(top);
}

void FreeMem(platform::FarPtr p, uint32_t size) {
  const Variables& v = Vars();
  // A block in use carries no size, so the caller's must round to the one GetMem was given.
  uint32_t at = platform::Linear(p), len = RoundUp(size == 0 ? 1 : size);
  if (at < Get(v.heapOrg) || at + len > Get(v.heapPtr)) RunError(204);  // invalid pointer operation
  // Into the list in address order, joined with its neighbours.
  uint32_t prev = 0, b = Get(v.freeList);
  while (b && b < at) {
    prev = b;
    b = NextOf(b);
  }
  // Here b is the first free block not below the freed one. An overlap, such as a block freed
  // twice, is refused before the list is touched.
  if (b && at + len > b) RunError(204);
  if (prev && prev + SizeOf(prev) > at) RunError(204);
  uint32_t next = b;
  // The upper neighbour goes into len first, so that a join with prev covers all three: 10h bytes
  // at 100h, 8 at 110h and 8 at 118h become 20h at 100h.
  if (b && at + len == b) {
    len += SizeOf(b);
    next = NextOf(b);
  }
  if (prev && prev + SizeOf(prev) == at) {
    WriteFree(prev, next, SizeOf(prev) + len);
  } else {
    WriteFree(at, next, len);
    if (prev) WriteFree(prev, at, SizeOf(prev));
    else Set(v.freeList, at);
  }
  LowerTop();
}

uint32_t MaxAvail() {
  const Variables& v = Vars();
  uint32_t best = Get(v.heapEnd) - Get(v.heapPtr);
  for (uint32_t b = Get(v.freeList); b; b = NextOf(b))
    if (SizeOf(b) > best) best = SizeOf(b);
  return best;
}

uint32_t MemAvail() {
  const Variables& v = Vars();
  uint32_t total = Get(v.heapEnd) - Get(v.heapPtr);
  for (uint32_t b = Get(v.freeList); b; b = NextOf(b)) total += SizeOf(b);
  return total;
}

}  // namespace rt
