/*
 * Builds a PSP by clearing its 256 bytes and then writing fields over them, so the clearing has to
 * come first. The two readers take the handle table's address and count from the PSP itself, not
 * from the constants.
 */
#include "platform/dos/psp.h"

#include <algorithm>

#include "platform/dos/dos_memory.h"

namespace platform {

void BuildPsp(uint16_t psp, uint16_t parent, uint16_t environment, uint16_t top, std::string_view tail) {
  FillMemory(Linear(psp, 0), 0, 0x100);
  PokeWord(psp, 0x00, 0x20CD);  // INT 20h
  PokeWord(psp, PspTopOfMemory, top);
  PokeWord(psp, PspParent, parent);
  FillMemory(Linear(psp, PspHandleTable), 0xFF, PspHandleTableSize);
  PokeWord(psp, PspEnvironment, environment);
  PokeWord(psp, PspHandleCount, PspHandleTableSize);
  PokeFar(psp, PspHandlePointer, FarPtr{PspHandleTable, psp});
  PokeWord(psp, 0x50, 0x21CD);  // INT 21h, RETF: DOS's far call entry
  PokeByte(psp, 0x52, 0xCB);
  FillMemory(Linear(psp, PspFcb1 + 1), ' ', 11);
  FillMemory(Linear(psp, PspFcb2 + 1), ' ', 11);
  // At 126 characters the text fills 81h to FEh and the carriage return takes FFh, the PSP's last
  // byte.
  std::size_t n = std::min<std::size_t>(tail.size(), 126);
  PokeByte(psp, PspCommandTail, uint8_t(n));
  CopyToMemory(Linear(psp, PspCommandTail + 1), tail.data(), n);
  PokeByte(psp, uint16_t(PspCommandTail + 1 + n), '\r');
}

FarPtr HandleTableOf(uint16_t psp) { return PeekFar(psp, PspHandlePointer); }
uint16_t HandleCountOf(uint16_t psp) { return PeekWord(psp, PspHandleCount); }

}  // namespace platform
