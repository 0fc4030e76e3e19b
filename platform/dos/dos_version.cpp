/*
 * Answers from the current machine profile at each call, caching nothing.
 */
#include "platform/dos/dos_version.h"

namespace platform {

DosVersion Int21_30_Version() { return CurrentMachineProfile().dos; }

}  // namespace platform
