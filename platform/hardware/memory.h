// The one address space of the virtual PC: 1 MiB addressed by segment and
// offset, as an 8086 sees it. Interrupt vectors, the BIOS data area, DOS's
// blocks, the program's memory, the EMS page frame and the text video
// memory all live here.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

constexpr uint32_t ArenaSize = 0x100000;
extern uint8_t Arena[ArenaSize];

struct FarPtr {
  uint16_t offset = 0;
  uint16_t segment = 0;
  bool operator==(const FarPtr&) const = default;
  bool IsNull() const { return offset == 0 && segment == 0; }
};

// segment * 16 + offset; an address past 1 MiB wraps to the start, as on a
// machine with the A20 line off.
constexpr uint32_t Linear(uint16_t segment, uint16_t offset) {
  return (uint32_t(segment) * 16u + offset) & (ArenaSize - 1);
}
inline uint32_t Linear(FarPtr p) { return Linear(p.segment, p.offset); }
inline uint8_t* MemoryAt(uint32_t linear) { return &Arena[linear & (ArenaSize - 1)]; }
inline uint8_t* MemoryAt(uint16_t segment, uint16_t offset) { return MemoryAt(Linear(segment, offset)); }
inline uint8_t* MemoryAt(FarPtr p) { return MemoryAt(Linear(p)); }

// Little-endian fields in any byte buffer (the arena, a file's bytes).
inline uint16_t ReadLE16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t ReadLE32(const uint8_t* p) { return uint32_t(ReadLE16(p)) | uint32_t(ReadLE16(p + 2)) << 16; }
inline void WriteLE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void WriteLE32(uint8_t* p, uint32_t v) {
  WriteLE16(p, uint16_t(v));
  WriteLE16(p + 2, uint16_t(v >> 16));
}

// Fields of the arena. Each byte is taken at its own address, so a word at
// FFFF:000F wraps as the machine wraps it.
uint8_t PeekByte(uint16_t segment, uint16_t offset);
uint16_t PeekWord(uint16_t segment, uint16_t offset);
uint32_t PeekDword(uint16_t segment, uint16_t offset);
FarPtr PeekFar(uint16_t segment, uint16_t offset);  // offset word, then segment word
void PokeByte(uint16_t segment, uint16_t offset, uint8_t value);
void PokeWord(uint16_t segment, uint16_t offset, uint16_t value);
void PokeDword(uint16_t segment, uint16_t offset, uint32_t value);
void PokeFar(uint16_t segment, uint16_t offset, FarPtr value);

// Block copies between the arena and host buffers, and inside the arena
// (overlapping ranges are copied as memmove would).
void CopyFromMemory(uint32_t linear, void* to, std::size_t count);
void CopyToMemory(uint32_t linear, const void* from, std::size_t count);
void MoveMemory(uint32_t toLinear, uint32_t fromLinear, std::size_t count);
void FillMemory(uint32_t linear, uint8_t value, std::size_t count);

// Everything back to zero; power-on starts with it.
void ClearMemory();
// The parts that keep their state in the arena cannot answer before the
// first power-on: they throw std::logic_error naming what was asked for.
void RequirePoweredOn(const char* what);

// Paragraphs (16 bytes) for a number of bytes, rounded up.
constexpr uint32_t Paragraphs(uint32_t bytes) { return (bytes + 15) / 16; }

}  // namespace platform
