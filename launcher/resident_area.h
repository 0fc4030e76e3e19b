// The resident area: while a child runs, the first 0580h bytes of the PSP's
// segment are all that is left of the program besides its environment.
// Offsets in the PSP segment.
#pragma once
#include <cstdint>

namespace launcher {

constexpr uint16_t RaHandleTable = 0x0018;    // 20 entries: 0-4 the standard handles, the rest FFh
constexpr uint16_t RaHandleCount = 0x0032;    // count (20) and far address (PSP:0018h)
constexpr uint16_t RaLauncherStack = 0x005C;  // the launcher's SS:SP (offset word, then segment)
constexpr uint16_t RaFcb1 = 0x0060, RaFcb2 = 0x0070;
constexpr uint16_t RaOwnTail = 0x0080;       // the program's own tail, emptied
constexpr uint16_t RaExecBlock = 0x0082;     // environment 0, tail, FCB 1, FCB 2
constexpr uint16_t RaResidentSp = 0x0090;    // the resident stack pointer before EXEC
constexpr uint16_t RaDivideVector = 0x0092;  // the divide-error vector as it was
constexpr uint16_t RaSavedHandles = 0x0096;  // PSP:0018h-002Bh
constexpr uint16_t RaSavedCount = 0x00AA;    // PSP:0032h-0037h
constexpr uint16_t RaSetAside = 0x00B0;      // handle entries 5-10 during the run
constexpr uint16_t RaCopies = 0x00B6;        // copies of handles 0-2, FFFFh = not redirected
constexpr uint16_t RaPath = 0x00BC;          // the child's path, zero-terminated
constexpr uint16_t RaPathSize = 82;
constexpr uint16_t RaTail = 0x010E;  // length, parameters, carriage return
constexpr uint16_t RaStackTop = 0x028E;
// 028Fh control block, 02F3h descriptor, 0303h XMS move structure: see swap_media.h.
constexpr uint16_t RaExecAx = 0x0313;
constexpr uint16_t RaExecFlags = 0x0315;  // bit 0: EXEC failed
constexpr uint16_t RaRebuildAddress = 0x0317;
constexpr uint16_t RaCommonCode = 0x031A;  // the block rebuild starts here
constexpr uint16_t RaCommonCodeSize = 438;
constexpr uint16_t RaInterruptReturn = 0x0405;
constexpr uint16_t RaEntry = 0x0406;
constexpr uint16_t RaSwapInCode = 0x04D0;
constexpr uint16_t RaSwapInCodeSize = 168;
constexpr uint16_t RaEnd = 0x0580;

// What is saved of the PSP segment before the area is built: 005Ch-057Fh.
constexpr uint16_t RaSavedFrom = 0x005C;
constexpr uint16_t RaSavedBytes = RaEnd - RaSavedFrom;  // 1316

constexpr uint16_t NotRedirected = 0xFFFF;
constexpr uint16_t MaxChildPath = RaPathSize - 1;
constexpr uint16_t MaxChildTail = 126;

}  // namespace launcher

namespace launcher {
// The child run's own variables in the data segment (the save area of
// 005Ch-057Fh and the buffers of a run without swapping): bytes of the
// program that a run leaves changed.
void ChildRunVariables(uint16_t& offset, uint16_t& size);
}  // namespace launcher
