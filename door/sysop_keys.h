// The sysop's hot keys, registered in door::HotKeys by DoorInit. Only the
// remote key poll calls them; in local mode a hot key is an ordinary key.
// Each gets the second code of the key that called it.
#pragma once
#include <cstdint>

namespace door {

void SysopQuit(uint8_t code);            // Alt-Q: back to the BBS, exit code 0
void SysopPagingOptions(uint8_t code);   // Alt-O
void SysopSecurity(uint8_t code);        // Alt-S
void SysopLineNoise(uint8_t code);       // Alt-G
void SysopHangUp(uint8_t code);          // Alt-H
void SysopShell(uint8_t code);           // Alt-J
void SysopLockOut(uint8_t code);         // Alt-L
void SysopToggleNext(uint8_t code);      // Alt-N
void SysopMoreTime(uint8_t code);        // Up: one minute more
void SysopLessTime(uint8_t code);        // Down: one minute less
void SysopFunctionKey(uint8_t code);     // Alt-F1..Alt-F10 (104..113)

}  // namespace door
