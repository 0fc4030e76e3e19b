// DOS's version call: interrupt 21h function 30h, AL major, AH minor, as
// the machine's profile has it.
#pragma once

#include "platform/profile.h"

namespace platform {

DosVersion Int21_30_Version();

}  // namespace platform
