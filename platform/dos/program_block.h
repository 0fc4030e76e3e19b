// The running program's DOS memory block, laid out as the run time of a
// DOS program lays it out: the PSP, the code image, the data segment (the
// program's variables and buffers), the stack, and the heap up to the end
// of the block. What lies here is what a swap to EMS, XMS or a file has to
// carry away and bring back.
#pragma once
#include <cstdint>

#include "platform/dos/psp.h"
#include "platform/hardware/interrupts.h"
#include "platform/hardware/memory.h"

namespace platform {

constexpr uint16_t CodeImageParagraphs = 0x1800;    // 96 KB of code
constexpr uint16_t DataSegmentParagraphs = 0x0800;  // 32 KB of variables
constexpr uint16_t StackParagraphs = 0x0400;        // 16 KB
// The least block the program loads into: PSP, code, data and stack.
constexpr uint16_t ProgramParagraphs = PspParagraphs + CodeImageParagraphs + DataSegmentParagraphs + StackParagraphs;

struct ProgramBlock {
  uint16_t psp = 0;          // the block starts with the PSP
  uint16_t codeSegment = 0;  // PSP + 10h
  uint16_t dataSegment = 0;
  uint16_t stackSegment = 0;
  uint16_t heapSegment = 0;  // the heap starts here ...
  uint16_t end = 0;          // ... and runs to the end of the block as loaded
};
const ProgramBlock& Program();

// Loads the program into the largest free block: the PSP for environment
// env with the command tail, the code image bytes, an empty data segment
// and stack. The block and the environment belong to the new PSP, which
// becomes the current one.
void LoadProgram(uint16_t environment, const char* tail);

// A variable of the data segment, placed as the linker places one: each
// caller asks once and keeps the offset; the same offset holds for every
// later power-on. The bytes are zero at power-on.
uint16_t ReserveDataBytes(uint16_t size);
inline uint8_t* DataBytes(uint16_t offset) { return MemoryAt(Program().dataSegment, offset); }
inline FarPtr DataAddress(uint16_t offset) { return FarPtr{offset, Program().dataSegment}; }

// A routine of the program's own code: the far address in the code image
// at which it runs (the same address every time it is asked for).
FarPtr PlaceCode(Routine routine, uint16_t size);

// The byte at a given offset of the code image as loaded (tests check
// that a swap brought the code back).
uint8_t CodeImageByte(uint32_t offset);

}  // namespace platform
