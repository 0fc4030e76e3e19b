// The disk transfer area (interrupt 21h functions 1Ah and 2Fh) and the
// directory search through it (4Eh, 4Fh): each entry found is written into
// the DTA in the arena as DOS writes it -- attribute at 15h, time at 16h,
// date at 18h, size at 1Ah, the name (zero-terminated, at most 12
// characters) at 1Eh. The first 21 bytes are DOS's own.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_errors.h"
#include "platform/hardware/memory.h"

namespace platform {

constexpr uint16_t DtaSize = 43;
constexpr uint16_t DtaAttribute = 0x15, DtaTime = 0x16, DtaDate = 0x18, DtaFileSize = 0x1A, DtaName = 0x1E;

// The DTA in force; after power-on PSP:0080h.
void Int21_1A_SetDta(FarPtr dta);
FarPtr Int21_2F_GetDta();

DosResult Int21_4E_FindFirst(std::string_view pattern, uint16_t attributes);
// Power-on: no search under way, the DTA back at PSP:0080h.
void ResetDta();
DosResult Int21_4F_FindNext();

}  // namespace platform
