/*
 * Emulates an XMS driver whose blocks are separate host allocations in a map keyed by handle.
 * InstallXms resets that state and places Driver at the entry point, which programs learn through
 * Int2F_4310; Driver then picks the function by AH and reports through the caller's registers.
 */
#include "platform/drivers/xms.h"

#include <cstring>
#include <map>
#include <vector>

#include "platform/dos/dos_memory.h"
#include "platform/drivers/zeroed_memory.h"
#include "platform/hardware/interrupts.h"

namespace platform {

namespace {
bool present = false;
uint16_t driverVersion = 0;
uint32_t totalKb = 0;
std::map<uint16_t, ZeroedMemory> blocks;
uint16_t nextHandle = 1;

constexpr FarPtr Entry{0x0000, XmsDriverSegment};

uint32_t UsedKb() {
  uint32_t kb = 0;
  for (const auto& [h, b] : blocks) kb += uint32_t(b.size() / 1024);
  return kb;
}

void Fail(Registers& r, uint8_t error) {
  r.ax = 0;
  r.setBl(error);
}

// One end of a move: a host pointer to count bytes, or null with the error.
uint8_t* MoveEnd(uint16_t handle, uint32_t offset, uint32_t count, uint8_t badHandle, uint8_t badOffset,
                 uint8_t& error) {
  if (handle == 0) {
    // The high word is the segment and the low word the offset: B8000010h means B800:0010, linear
    // B8010h.
    uint32_t linear = Linear(uint16_t(offset >> 16), uint16_t(offset));
    if (linear + count > ArenaSize) {
      error = badOffset;
      return nullptr;
    }
    return MemoryAt(linear);
  }
  auto it = blocks.find(handle);
  if (it == blocks.end()) {
    error = badHandle;
    return nullptr;
  }
  // Added in 64 bits so the sum cannot wrap: offset FFFFFFFEh plus 4 bytes is 100000002h, not 2.
  if (uint64_t(offset) + count > it->second.size()) {
    error = badOffset;
    return nullptr;
  }
  return it->second.data() + offset;
}

void Move(Registers& r) {
  const uint8_t* m = MemoryAt(r.ds, r.si);
  uint32_t length = ReadLE32(m);
  if (length & 1) return Fail(r, 0xA7);
  uint8_t error = 0;
  uint8_t* from = MoveEnd(ReadLE16(m + 4), ReadLE32(m + 6), length, 0xA3, 0xA4, error);
  // The destination is looked up only once the source is good, so with both ends bad the program
  // sees the source's error. Nothing is copied unless both resolve.
  uint8_t* to = from ? MoveEnd(ReadLE16(m + 10), ReadLE32(m + 12), length, 0xA5, 0xA6, error) : nullptr;
  if (!from || !to) return Fail(r, error);
  std::memmove(to, from, length);
  r.ax = 1;
}

void Driver(Registers& r) {
  switch (r.ah()) {
    case 0x00:
      r.ax = driverVersion;
      r.bx = 0x0100;
      r.dx = 0;  // no HMA
      return;
    case 0x08: {
      // Largest block and total are the same figure, since separate host allocations leave no
      // fragmentation: 64 KB with 16 KB in use gives 48 in both AX and DX.
      uint32_t free = totalKb - UsedKb();
      r.ax = uint16_t(free);
      r.dx = uint16_t(free);
      r.setBl(0);
      return;
    }
    case 0x09: {
      if (r.dx > totalKb - UsedKb()) return Fail(r, 0xA0);
      if (blocks.size() >= 32) return Fail(r, 0xA1);
      while (blocks.count(nextHandle) || nextHandle == 0) ++nextHandle;
      // The loop above skips handles in use and 0, which a move takes as conventional memory. The
      // counter runs on after a free, so a released handle does not come back until it has wrapped
      // past FFFFh.
      blocks[nextHandle] = ZeroedMemory(std::size_t(r.dx) * 1024);
      r.dx = nextHandle++;
      r.ax = 1;
      return;
    }
    case 0x0A:
      if (!blocks.erase(r.dx)) return Fail(r, 0xA2);
      r.ax = 1;
      return;
    case 0x0B: return Move(r);
    default: return Fail(r, 0x80);  // not implemented
  }
}
}  // namespace

void InstallXms(uint16_t kilobytes, uint16_t version) {
  blocks.clear();
  nextHandle = 1;
  present = kilobytes > 0;
  driverVersion = version;
  totalKb = kilobytes;
  if (!present) return;
  PokeByte(XmsDriverSegment, 0, 0xCB);  // RETF
  PlaceRoutine(Entry, Driver);
}

uint8_t Int2F_4300() { return present ? 0x80 : 0x00; }

// Offset comes first, as in Entry, so without a driver the result is 0000:4310.
FarPtr Int2F_4310() { return present ? Entry : FarPtr{0x4310, 0}; }

int XmsHandlesInUse() { return int(blocks.size()); }

// An unknown handle leaves size untouched. The pointer is good only until the block is freed or
// InstallXms runs again.
const uint8_t* XmsBlock(uint16_t handle, uint32_t& size) {
  auto it = blocks.find(handle);
  if (it == blocks.end()) return nullptr;
  size = uint32_t(it->second.size());
  return it->second.data();
}

}  // namespace platform
