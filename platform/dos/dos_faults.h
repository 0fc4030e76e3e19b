// Fault injection for tests: the DOS file services can be told to fail a
// chosen call with a chosen DOS error, or to find the disk full.
#pragma once
#include <cstdint>

namespace platform {

enum class FaultOp : uint8_t { Create, Open, Read, Write, Close, Rename, Delete };

// The nth call of op from now on (1 = the next one) fails with error and
// changes nothing. Create counts 3Ch, 5Ah and 5Bh.
void InjectFault(FaultOp op, int nth, uint16_t error);
// From the nth write on the disk holds only room more bytes: that write
// and the ones after it store what fits and report the short count.
void InjectDiskFull(int nth, uint32_t room);
void ClearFaults();

// Used by the services: the error this call of op is to fail with, or 0.
uint16_t TakeFault(FaultOp op);
// For a write of count bytes: how many of them fit on the disk.
uint32_t WriteRoom(uint32_t count);

}  // namespace platform
