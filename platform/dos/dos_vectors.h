// DOS's calls for the interrupt vectors: interrupt 21h functions 35h (get)
// and 25h (set).
#pragma once
#include <cstdint>

#include "platform/hardware/memory.h"

namespace platform {

FarPtr Int21_35_GetVector(uint8_t number);
void Int21_25_SetVector(uint8_t number, FarPtr handler);

}  // namespace platform
