// Critical errors: drives A: and B: are floppy drives without a disk. A
// service that needs one of them raises a critical error through the
// interrupt 24h vector of the arena; a handler installed there decides
// (ignore, retry, abort, fail). With DOS's own vector in place nothing is
// asked: the call fails with error 21 (drive not ready).
#pragma once
#include <cstdint>

namespace platform {

constexpr uint8_t DriveA = 0, DriveB = 1;
inline bool IsFloppyDrive(uint8_t drive) { return drive == DriveA || drive == DriveB; }

// Raises "drive not ready" for drive (0 = A:). Returns 0 when the handler
// answered ignore (the caller goes on as if the drive had answered with an
// empty disk), else the DOS error the call fails with: 21 without a
// handler, 83 for fail. Abort is taken as fail (no program is ended), and
// retry asks again, at most three times.
uint16_t DriveNotReady(uint8_t drive, bool writing = false);

}  // namespace platform
