// The run time's heap: the memory from the top of the stack to the end of
// the program's DOS block, handed out in 8-byte units. HeapOrg is its
// start, HeapPtr the top of what is in use, HeapEnd its end; freed blocks
// below HeapPtr are kept in a list inside the free memory itself, so the
// heap is wholly in the program's block and goes wherever it goes.
#pragma once
#include <cstdint>

#include "platform/hardware/memory.h"

namespace rt {

platform::FarPtr HeapOrg();
platform::FarPtr HeapPtr();
platform::FarPtr HeapEnd();

// Size in bytes, at most 65528. Run-time error 203 when no free block is
// large enough.
platform::FarPtr GetMem(uint32_t size);
// Gives back what GetMem handed out, with the same size.
void FreeMem(platform::FarPtr p, uint32_t size);
// The largest block GetMem could give, and all free memory, in bytes.
uint32_t MaxAvail();
uint32_t MemAvail();

// Where a heap pointer leads on the host.
inline uint8_t* HeapBytes(platform::FarPtr p) { return platform::MemoryAt(p); }

// The program's start: an empty heap over the block as loaded.
void InitHeap();

}  // namespace rt
