/*
 * Passes both vector calls straight to VectorOf and SetVector, keeping no state here.
 */
#include "platform/dos/dos_vectors.h"

#include "platform/hardware/interrupts.h"

namespace platform {

FarPtr Int21_35_GetVector(uint8_t number) { return VectorOf(number); }
void Int21_25_SetVector(uint8_t number, FarPtr handler) { SetVector(number, handler); }

}  // namespace platform
