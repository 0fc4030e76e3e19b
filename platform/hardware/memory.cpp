/*
 * Reads, writes, copies and fills the arena. Wider peeks and pokes are built from single bytes,
 * their offsets wrapping at 64 KiB inside the segment; block operations take a linear address and
 * wrap only at the arena's end. ClearMemory also sets the flag that RequirePoweredOn tests.
 */
#include "platform/hardware/memory.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

alignas(16) uint8_t Arena[ArenaSize];

uint8_t PeekByte(uint16_t segment, uint16_t offset) { return *MemoryAt(segment, offset); }

uint16_t PeekWord(uint16_t segment, uint16_t offset) {
  // At offset FFFF the high byte comes from offset 0 of the same segment, not from the next
  // paragraph.
  return uint16_t(PeekByte(segment, offset) | PeekByte(segment, uint16_t(offset + 1)) << 8);
}

uint32_t PeekDword(uint16_t segment, uint16_t offset) {
  return uint32_t(PeekWord(segment, offset)) | uint32_t(PeekWord(segment, uint16_t(offset + 2))) << 16;
}

FarPtr PeekFar(uint16_t segment, uint16_t offset) {
  return FarPtr{PeekWord(segment, offset), PeekWord(segment, uint16_t(offset + 2))};
}

void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) { *MemoryAt(segment, offset) = value; }

void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  PokeByte(segment, offset, uint8_t(value));
  PokeByte(segment, uint16_t(offset + 1), uint8_t(value >> 8));
}

void PokeDword(uint16_t segment, uint16_t offset, uint32_t value) {
  PokeWord(segment, offset, uint16_t(value));
  PokeWord(segment, uint16_t(offset + 2), uint16_t(value >> 16));
}

void PokeFar(uint16_t segment, uint16_t offset, FarPtr value) {
  PokeWord(segment, offset, value.offset);
  PokeWord(segment, uint16_t(offset + 2), value.segment);
}

namespace {
// Splits [linear, linear + count) at the end of the arena.
template <class F>
void Pieces(uint32_t linear, std::size_t count, F piece) {
  linear &= ArenaSize - 1;
  std::size_t done = 0;
  while (done < count) {
    // Five bytes at 0xFFFFE go as two pieces: 2 bytes there, then 3 at address 0. A zero count
    // calls piece not at all.
    std::size_t n = std::min<std::size_t>(count - done, ArenaSize - linear);
    piece(linear, done, n);
    done += n;
    linear = 0;
  }
}
}  // namespace

void CopyFromMemory(uint32_t linear, void* to, std::size_t count) {
  auto* out = static_cast<uint8_t*>(to);
  Pieces(linear, count, [&](uint32_t at, std::size_t done, std::size_t n) { std::memcpy(out + done, Arena + at, n); });
}

void CopyToMemory(uint32_t linear, const void* from, std::size_t count) {
  auto* in = static_cast<const uint8_t*>(from);
  Pieces(linear, count, [&](uint32_t at, std::size_t done, std::size_t n) { std::memcpy(Arena + at, in + done, n); });
}

void MoveMemory(uint32_t toLinear, uint32_t fromLinear, std::size_t count) {
  toLinear &= ArenaSize - 1;
  fromLinear &= ArenaSize - 1;
  // Neither range wraps, so one memmove handles any overlap.
  if (toLinear + count <= ArenaSize && fromLinear + count <= ArenaSize) {
    std::memmove(Arena + toLinear, Arena + fromLinear, count);
    return;
  }
  // A wrapping range is copied in pieces, and an early piece could overwrite source bytes not yet
  // read; the whole source is therefore taken out first.
  std::vector<uint8_t> bounce(count);
  CopyFromMemory(fromLinear, bounce.data(), count);
  CopyToMemory(toLinear, bounce.data(), count);
}

void FillMemory(uint32_t linear, uint8_t value, std::size_t count) {
  Pieces(linear, count, [&](uint32_t at, std::size_t, std::size_t n) { std::memset(Arena + at, value, n); });
}

namespace {
bool cleared = false;
}  // namespace

void ClearMemory() {
  std::memset(Arena, 0, sizeof Arena);
  // Stays set from here on, so later checks pass even while memory is being cleared again.
  cleared = true;
}

void RequirePoweredOn(const char* what) {
  if (!cleared) throw std::logic_error(std::string(what) + " was asked for before the machine was powered on");
}

}  // namespace platform
