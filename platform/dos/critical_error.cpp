#include "platform/dos/critical_error.h"

#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_vectors.h"
#include "platform/hardware/interrupts.h"

namespace platform {

uint16_t DriveNotReady(uint8_t drive, bool writing) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    Registers r;
    // AH: bit 0 writing, bits 1-2 the area (3 = data), bits 3-5 fail,
    // retry and ignore allowed. AL the drive, DI the error (2 = not ready).
    r.ax = uint16_t(((writing ? 0x01 : 0x00) | 0x06 | 0x38) << 8 | drive);
    r.di = 0x0002;
    if (!CallFar(Int21_35_GetVector(0x24), r)) return DosError::NotReady;
    switch (r.al()) {
      case 0: return 0;
      case 1: continue;
      default: return DosError::FailedOnCriticalError;
    }
  }
  return DosError::FailedOnCriticalError;
}

}  // namespace platform
