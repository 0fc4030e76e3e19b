// Fault injection for tests: the DOS file services can be told to fail a
// chosen call with a chosen DOS error, or to find the disk full.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Commit is 68h, the one call that puts a file's data on the disk.
// SharingRetry is an open or create refused for sharing that is about to be
// tried again (440Bh): a fault there ends the tries with its error.
// DeleteHeld is a deletion of a file not in use (DeleteIfUnused) that holds
// the file and is about to look whether its name still leads to it: a
// fault there ends the deletion with its error, the file left as it is.
enum class FaultOp : uint8_t { Create, Open, Read, Write, Close, Rename, Delete, Commit, SharingRetry, DeleteHeld };

// The nth call of op from now on (1 = the next one) fails with error and
// changes nothing. Create counts 3Ch, 5Ah and 5Bh.
void InjectFault(FaultOp op, int nth, uint16_t error);
// From the nth write on the disk holds only room more bytes: that write
// and the ones after it store what fits and report the short count.
void InjectDiskFull(int nth, uint32_t room);
// Just before the nth host file a create (3Ch, 5Ah, 5Bh) makes from now
// on, action runs with its host path: the moment at which a neighbour in a
// shared directory could put a name of its own there.
void InjectBeforeCreate(int nth, std::function<void(const std::string& hostPath)> action);
// Just before the nth call of op from now on does anything, action runs:
// the moment at which a test lets another program at the same files. It
// may use the DOS services itself.
void InjectBefore(FaultOp op, int nth, std::function<void()> action);
void ClearFaults();

// Used by the services: the error this call of op is to fail with, or 0;
// an action due at this call runs first.
uint16_t TakeFault(FaultOp op);
// For a write of count bytes: how many of them fit on the disk.
uint32_t WriteRoom(uint32_t count);
// Called by the creates right before they make hostPath.
void BeforeCreate(const std::string& hostPath);

}  // namespace platform
