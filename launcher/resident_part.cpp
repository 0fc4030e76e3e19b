#include "launcher/resident_part.h"

#include "launcher/resident_area.h"
#include "launcher/swap_media.h"
#include "platform/dos/dos_exec.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_memory.h"
#include "platform/dos/dos_terminate.h"
#include "platform/dos/program_block.h"
#include "platform/hardware/interrupts.h"

namespace launcher {

using platform::FarPtr;
using platform::PeekWord;
using platform::PokeWord;
using platform::Registers;

namespace {
// Every routine here finds the PSP's segment in DS, as code that runs in
// that segment has it in CS; everything else comes from the resident area.

void RebuildRoutine(Registers& r) { r.carry = !RebuildBlock(); }

void InterruptReturn(Registers&) {}

void EndWith255() {
  // The program's memory is not back and cannot come back: DOS ends it.
  platform::Int21_4C_Terminate(0xFF);
}

// Free every block the program owns but its own and the excluded one,
// walking the chain from the first of the program's blocks.
void FreeOtherBlocks(uint16_t psp) {
  const uint8_t* scb = platform::MemoryAt(psp, ResidentScb);
  uint16_t own = platform::ReadLE16(scb + ScbOwnMcb), excluded = platform::ReadLE16(scb + ScbExcludedMcb);
  uint16_t mcb = platform::ReadLE16(scb + ScbFirstMcb);
  for (int guard = 0; guard < 0x10000; ++guard) {
    platform::Mcb m = platform::ReadMcb(mcb);
    if (m.owner == psp && mcb != own && mcb != excluded) platform::Int21_49_Free(uint16_t(mcb + 1));
    if (m.type != platform::McbMiddle) break;
    mcb = platform::NextMcb(mcb, m);
  }
}

// The standard handles onto their copies again, the copies closed, the
// set-aside entries back in the table.
void PutHandlesBack(uint16_t psp) {
  platform::MoveMemory(platform::Linear(psp, uint16_t(RaHandleTable + 5)), platform::Linear(psp, RaSetAside), 6);
  for (uint16_t h = 0; h < 3; ++h) {
    uint16_t copy = PeekWord(psp, uint16_t(RaCopies + 2 * h));
    if (copy == NotRedirected) continue;
    platform::Int21_46_ForceDup(copy, h);
    platform::Int21_3E_Close(copy);
  }
}

void ResidentEntry(Registers& r) {
  const uint16_t psp = r.ds;
  platform::Int21_4A_Resize(psp, ResidentParagraphs);
  FreeOtherBlocks(psp);

  platform::DosResult exec = platform::Int21_4B00_Exec(FarPtr{RaPath, psp}, FarPtr{RaExecBlock, psp});
  PokeWord(psp, RaExecAx, uint16_t(exec.ok() ? exec.value : exec.error));
  PokeWord(psp, RaExecFlags, exec.ok() ? 0 : 1);

  PutHandlesBack(psp);
  uint16_t size = PeekWord(psp, uint16_t(ResidentDescriptor + BdSize_));
  if (!platform::Int21_4A_Resize(psp, size).ok()) {
    // Something the child left behind holds the memory. The medium goes
    // back all the same: a swap file must not stay on the disk.
    ReleaseResidentMedium();
    EndWith255();
  }
  Registers in;
  in.ds = in.es = psp;
  platform::CallFar(FarPtr{RaSwapInCode, psp}, in);
  if (in.carry) EndWith255();  // the swap-in code has given the medium back
}

template <bool (*SwapInOf)()>
void SwapInRoutine(Registers& r) {
  r.carry = !SwapInOf();
}

platform::Routine SwapInFor(int8_t method) {
  switch (method) {
    case SwapEms: return SwapInRoutine<SwapInEms>;
    case SwapXms: return SwapInRoutine<SwapInXms>;
    default: return SwapInRoutine<SwapInFile>;
  }
}

// The routine's bytes from the program's code image into the resident area,
// and the routine made to run at its new place.
void Install(platform::Routine routine, uint16_t codeSize, uint16_t psp, uint16_t at) {
  FarPtr image = platform::PlaceCode(routine, codeSize);
  platform::MoveMemory(platform::Linear(psp, at), platform::Linear(image), codeSize);
  platform::PlaceRoutine(FarPtr{at, psp}, routine);
}
}  // namespace

void InstallResidentCode(uint16_t psp, int8_t swapMethod) {
  // The common code as one piece: the rebuild routine at its start, the
  // interrupt return and the entry at their fixed places inside it.
  FarPtr image = platform::PlaceCode(ResidentEntry, RaCommonCodeSize);
  platform::MoveMemory(platform::Linear(psp, RaCommonCode), platform::Linear(image), RaCommonCodeSize);
  platform::PlaceRoutine(FarPtr{RaCommonCode, psp}, RebuildRoutine);
  platform::PlaceRoutine(FarPtr{RaInterruptReturn, psp}, InterruptReturn);
  platform::PlaceRoutine(FarPtr{RaEntry, psp}, ResidentEntry);
  platform::PokeByte(psp, RaInterruptReturn, 0xCF);  // IRET
  Install(SwapInFor(swapMethod), RaSwapInCodeSize, psp, RaSwapInCode);
}

}  // namespace launcher
