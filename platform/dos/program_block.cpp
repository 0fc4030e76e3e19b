/*
 * Claims the largest free block and divides it from the bottom up into PSP, code, data, stack and
 * heap. Two counters hand out data and code offsets, and a load resets neither, so offsets already
 * given out stay valid while the segments may change. Far addresses therefore combine a kept
 * offset with the segment of the current block.
 */
#include "platform/dos/program_block.h"

#include <map>
#include <stdexcept>

#include "platform/dos/dos_memory.h"
#include "platform/dos/psp.h"

namespace platform {

namespace {
ProgramBlock block;
uint16_t dataUsed = 0x0100;  // the run time's own variables come first
uint32_t codeUsed = 0x8000;  // and the run time's code
std::map<Routine, uint32_t> codeOffsets;
}  // namespace

const ProgramBlock& Program() {
  RequirePoweredOn("the program's block");
  return block;
}

// Stands for compiled code: bytes that differ from place to place, so a
// lost or moved paragraph shows.
uint8_t CodeImageByte(uint32_t offset) {
  uint32_t x = offset * 2654435761u + 0x9E3779B9u;
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  return uint8_t(x >> 24);
}

void LoadProgram(uint16_t environment, const char* tail) {
  uint16_t size = LargestFreeBlock();
  DosResult r = Int21_48_Allocate(size);
  uint16_t psp = uint16_t(r.value);
  if (!r.ok() || size < ProgramParagraphs) throw std::runtime_error("conventional memory too small for the program");
  block.psp = psp;
  // Each segment starts where the one before ends: a PSP at 1000h gives code 1010h, data 2810h,
  // stack 3010h and heap 3410h.
  block.codeSegment = uint16_t(psp + PspParagraphs);
  block.dataSegment = uint16_t(block.codeSegment + CodeImageParagraphs);
  block.stackSegment = uint16_t(block.dataSegment + DataSegmentParagraphs);
  block.heapSegment = uint16_t(block.stackSegment + StackParagraphs);
  block.end = uint16_t(psp + size);
  BuildPsp(psp, psp, environment, block.end, tail ? tail : "");
  SetBlockOwner(psp, psp);
  if (environment) SetBlockOwner(environment, psp);
  SetCurrentPsp(psp);
  uint8_t* code = MemoryAt(block.codeSegment, 0);
  for (uint32_t i = 0; i < uint32_t(CodeImageParagraphs) * 16; ++i) code[i] = CodeImageByte(i);
}

uint16_t ReserveDataBytes(uint16_t size) {
  uint32_t at = dataUsed;
  // Three bytes asked for at 0100h make the next free offset 0104h; a request that does not fit
  // throws before the counter moves.
  uint32_t next = (at + size + 1) & ~1u;  // word aligned, as variables are
  if (next > uint32_t(DataSegmentParagraphs) * 16) throw std::length_error("data segment full");
  dataUsed = uint16_t(next);
  return uint16_t(at);
}

FarPtr PlaceCode(Routine routine, uint16_t size) {
  // A routine already placed keeps its offset, and the size passed with it is then ignored.
  auto it = codeOffsets.find(routine);
  if (it == codeOffsets.end()) {
    if (codeUsed + size > uint32_t(CodeImageParagraphs) * 16) throw std::length_error("code image full");
    it = codeOffsets.emplace(routine, codeUsed).first;
    codeUsed = (codeUsed + size + 15) & ~15u;
  }
  const ProgramBlock& p = Program();
  // Offsets are multiples of 16, so the first routine, at 8000h, becomes offset 0 in segment
  // codeSegment + 800h.
  FarPtr at{uint16_t(it->second & 15), uint16_t(p.codeSegment + (it->second >> 4))};
  PlaceRoutine(at, routine);
  return at;
}

}  // namespace platform
