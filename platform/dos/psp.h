// The program segment prefix: the 256 bytes in front of a program that DOS
// keeps its per-program state in.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/dos/dos_memory.h"

namespace platform {

constexpr uint16_t PspParagraphs = 0x10;
// Offsets in the PSP.
constexpr uint16_t PspTopOfMemory = 0x02;    // first paragraph past the program's block
constexpr uint16_t PspParent = 0x16;         // the parent's PSP
constexpr uint16_t PspHandleTable = 0x18;    // the 20-byte job file table of its own
constexpr uint16_t PspEnvironment = 0x2C;    // segment of the environment block
constexpr uint16_t PspHandleCount = 0x32;    // entries of the job file table in force
constexpr uint16_t PspHandlePointer = 0x34;  // far address of the job file table in force
constexpr uint16_t PspFcb1 = 0x5C;
constexpr uint16_t PspFcb2 = 0x6C;
constexpr uint16_t PspCommandTail = 0x80;  // length byte, text, carriage return
constexpr uint16_t PspHandleTableSize = 20;

// Writes a fresh PSP at segment psp: INT 20h at its start, the block's top,
// the parent, the environment, a job file table of its own (every entry
// free), blank FCBs and the command tail (at most 126 characters).
void BuildPsp(uint16_t psp, uint16_t parent, uint16_t environment, uint16_t top, std::string_view tail);

// The job file table in force for a PSP, as PSP:32h-37h give it.
FarPtr HandleTableOf(uint16_t psp);
uint16_t HandleCountOf(uint16_t psp);

}  // namespace platform
