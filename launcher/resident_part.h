// The resident part: the code that stays in the PSP's segment while the
// program's memory lies on the swap medium. It gives the program's memory
// back to DOS, runs the child, grows the program's block back and reads
// the memory in again through the medium's swap-in code. While it runs it
// reads and writes nothing but the resident area (and what DOS and the
// swap medium hold): the rest of the program's memory is free, and the
// child overwrites it.
#pragma once
#include <cstdint>

namespace launcher {

// Copies the common resident code (block rebuild, interrupt return, entry)
// to PSP:031Ah and the swap-in code of the medium to PSP:04D0h, where it
// then runs. The entry is reached with a far call to PSP:0406h, DS = the
// PSP's segment; it returns once the memory is back, or ends the program
// with exit code 255 when that cannot be.
void InstallResidentCode(uint16_t psp, int8_t swapMethod);

}  // namespace launcher
