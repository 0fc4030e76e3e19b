// Conventional memory as DOS keeps it: the fixed places of the low memory,
// and the chain of memory control blocks (MCBs) from the first block up to
// the top of conventional memory. An MCB is the paragraph before its block:
// type byte "M" (another block follows) or "Z" (the last), the owner's PSP
// segment (0 = free) and the block's size in paragraphs.
#pragma once
#include <cstdint>

#include "platform/dos/dos_errors.h"
#include "platform/hardware/memory.h"

namespace platform {

// Fixed places of the low memory.
constexpr uint16_t BiosDataSegment = 0x0040;
constexpr uint16_t DosDataSegment = 0x0070;     // DOS's own variables
constexpr uint16_t ListOfListsOffset = 0x0026;  // 52h points here; the first MCB is the word before
constexpr uint16_t CurrentPspOffset = 0x0010;   // the running program's PSP segment
constexpr uint16_t EmsDriverSegment = 0x00A0;   // the EMS driver's device header
constexpr uint16_t XmsDriverSegment = 0x00B0;   // the XMS driver's entry point
constexpr uint16_t DosCodeSegment = 0x00C0;     // DOS's own interrupt handlers
constexpr uint16_t DosBlockSegment = 0x0100;    // MCB of DOS's own block, the first of the chain
constexpr uint16_t DosBlockParagraphs = 0x003F;
constexpr uint16_t EmsFrameSegment = 0xE000;  // 64 KB, four 16 KB pages
constexpr uint16_t ColourTextSegment = 0xB800;

// The running program's PSP (interrupt 21h functions 62h and 50h), kept
// in DOS's variables; new blocks belong to it.
uint16_t CurrentPsp();
void SetCurrentPsp(uint16_t psp);

// MCB fields.
constexpr uint8_t McbMiddle = 'M', McbLast = 'Z';
constexpr uint16_t OwnerFree = 0x0000, OwnerDos = 0x0008;
struct Mcb {
  uint8_t type = McbLast;
  uint16_t owner = OwnerFree;
  uint16_t size = 0;
};
Mcb ReadMcb(uint16_t mcbSegment);
// Type, owner and size; the other 11 bytes (the owner's name from DOS 4 on)
// are left as they are.
void WriteMcb(uint16_t mcbSegment, const Mcb& mcb);
inline uint16_t NextMcb(uint16_t mcbSegment, const Mcb& mcb) { return uint16_t(mcbSegment + mcb.size + 1); }

// The first paragraph past conventional memory (A000h for 640 KB).
uint16_t ConventionalTop();
// The first MCB of the chain, as the list of lists gives it.
uint16_t FirstMcb();

// Lays out the low memory for a machine of this many KB: vectors pointing
// at DOS's own handlers, DOS's variables, its block, and one free block for
// the rest of conventional memory.
void InitConventionalMemory(uint16_t kilobytes);

// Interrupt 21h function 48h: allocate paragraphs for the current PSP,
// first fit. value = the block's segment; on error 8 value = the largest
// free block (BX). A damaged chain gives 7.
DosResult Int21_48_Allocate(uint16_t paragraphs);
// Function 49h: free the block at segment (its MCB one paragraph before).
// 9 when there is no MCB there.
DosResult Int21_49_Free(uint16_t segment);
// Function 4Ah: resize the block at segment. On error 8 value = the largest
// size the block could have (BX), and the block is unchanged.
DosResult Int21_4A_Resize(uint16_t segment, uint16_t paragraphs);
// Function 52h: ES:BX of the list of lists.
FarPtr Int21_52_ListOfLists();

// The largest free block, in paragraphs (0 on a damaged chain).
uint16_t LargestFreeBlock();
// Frees every block a PSP owns (a child ended).
void FreeBlocksOf(uint16_t owner);
// Gives a block to another owner.
void SetBlockOwner(uint16_t segment, uint16_t owner);

}  // namespace platform
