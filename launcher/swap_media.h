// The swap media: while a child runs, the program's DOS memory lies in
// expanded memory, extended memory or a hidden file. Chosen and prepared
// here, written out in one fixed layout (the program's own block from
// behind the resident part on; then each further block of the program, in
// chain order, as its descriptor followed by its paragraphs MCB first),
// read back by the swap-in routine of the medium, and given back.
#pragma once
#include <cstdint>
#include <string>

#include "platform/hardware/memory.h"

namespace launcher {

// SwapFlags.
constexpr uint16_t SwapToEms = 0x0001, SwapToXms = 0x0002, SwapToFile = 0x0004, XmsFirst = 0x0010,
                   HiddenSwapFile = 0x0040, CreateUnique = 0x0080, NoPreallocOnNetwork = 0x0200,
                   KeepEnvironment = 0x4000;

// SwapMethod.
constexpr int8_t SwapEms = 1, SwapXms = 2, SwapFile = 4, NoMedium = -1, ResidentCodeTooLow = -2;

// The resident part: the first 58h paragraphs of the PSP's segment stay.
constexpr uint16_t ResidentParagraphs = 0x58;
constexpr uint16_t OwnBlockDataOffset = 0x0590;  // from the own MCB: PSP:0580h

// SwapControlBlock: 100 bytes, filled by PrepareSwap in the data segment.
constexpr uint16_t ScbSize = 100;
constexpr uint16_t ScbXmsEntry = 0, ScbFirstMcb = 4, ScbOwnMcb = 6, ScbEnvironmentMcb = 8, ScbExcludedMcb = 10,
                   ScbFrameSegment = 12, ScbSwapHandle = 14, ScbFurtherBlocks = 16, ScbSwapMethod = 18,
                   ScbSwapFileName = 19, ScbSwapFileNameSize = 81;
// BlockDescriptor: 16 bytes per swapped block.
constexpr uint16_t BdSize = 16;
constexpr uint16_t BdMcb = 0, BdSize_ = 2, BdOffset = 4, BdParagraphs = 6, BdFollowing = 8;

// Where the resident area holds its copies while the child runs.
constexpr uint16_t ResidentScb = 0x028F, ResidentDescriptor = 0x02F3, ResidentXmsMove = 0x0303;

// The control block in the data segment.
uint8_t* SwapControlBlock();
// The launcher's own variables in the data segment (the control block and
// the descriptors and move structure of SwapOut): the only bytes of the
// program that a swap-out and swap-in leave changed.
void LauncherVariables(uint16_t& offset, uint16_t& size);

void ChooseSwapFile(uint16_t& SwapFlags, std::string& SwapFileName);
bool FindTempDir(std::string& Dir);
int8_t PrepareSwap(uint16_t SwapFlags, const std::string& SwapFileName);
uint16_t SwapOut();
void ReleaseMedium();

// The descriptor of the program's own block, as SwapOut starts with it.
void OwnBlockDescriptor(uint8_t* descriptor);
// What the child run does before the program gives its memory up: the
// control block and the own block's descriptor into the resident area.
void CopyToResidentArea();

// The swap-in routines, one per medium. They work on the resident area
// (PSP:028Fh control block, PSP:02F3h descriptor, PSP:0303h move
// structure) and the memory they restore, rebuild each further block
// before reading it back, and give the medium back. What SwapOut kept
// outside the program's memory is checked on the way: every piece against
// its checksum, and the swap file against the file made (another put in
// its place is neither read nor deleted). False: the program cannot go on
// (the caller ends it with exit code 255).
bool SwapInEms();
bool SwapInXms();
bool SwapInFile();
// The one the control block's SwapMethod names.
bool SwapIn();
// ReleaseMedium for the resident part: by the resident area's copy of the
// control block, the program's memory being gone.
void ReleaseResidentMedium();

// Makes a DOS block of exactly the size the descriptor at PSP:02F3h
// records at its MCB segment, splitting and joining free blocks; false
// when that cannot be done.
bool RebuildBlock();

}  // namespace launcher
