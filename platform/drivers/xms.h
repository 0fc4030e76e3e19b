// Extended memory through an XMS driver: interrupt 2Fh function 4300h tells
// whether one is loaded, 4310h gives its far entry point, and the driver's
// functions are far calls to that entry (AH = function): 00h version, 08h
// free memory, 09h allocate, 0Ah free, 0Bh move. AX = 1 is success, AX = 0
// failure with the error in BL.
#pragma once
#include <cstdint>

#include "platform/hardware/memory.h"

namespace platform {

// Power-on: a driver of kilobytes and version (BCD, 0300h for 3.0); 0 KB
// leaves the machine without one.
void InstallXms(uint16_t kilobytes, uint16_t version);

// AL after interrupt 2Fh AX=4300h: 80h when a driver is loaded.
uint8_t Int2F_4300();
// ES:BX after interrupt 2Fh AX=4310h.
FarPtr Int2F_4310();

// The move structure of function 0Bh, at DS:SI: length (4 bytes), source
// handle (2), source offset (4), destination handle (2), destination offset
// (4). Handle 0 means conventional memory, the offset then a far address
// (offset word first).
constexpr uint16_t XmsMoveStructureSize = 16;

// Tests: handles in use, and a handle's bytes.
int XmsHandlesInUse();
const uint8_t* XmsBlock(uint16_t handle, uint32_t& size);

}  // namespace platform
