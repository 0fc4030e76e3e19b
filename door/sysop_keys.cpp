#include "door/sysop_keys.h"

#include "runtime/program_end.h"

namespace door {

void SysopQuit(uint8_t) { rt::Halt(0); }

// The actions below work on the caller's connection, the drop file and the
// status line; they come with the remote half of the library. Until then
// they do nothing, which is all local mode ever needs: the table that names
// them is consulted by the remote key poll only.
void SysopPagingOptions(uint8_t) {}
void SysopSecurity(uint8_t) {}
void SysopLineNoise(uint8_t) {}
void SysopHangUp(uint8_t) {}
void SysopShell(uint8_t) {}
void SysopLockOut(uint8_t) {}
void SysopToggleNext(uint8_t) {}
void SysopMoreTime(uint8_t) {}
void SysopLessTime(uint8_t) {}
void SysopFunctionKey(uint8_t) {}

}  // namespace door
