// DOS error numbers and the result of a DOS service: carry flag and AX
// (DX:AX for a file position).
#pragma once
#include <cerrno>
#include <cstdint>

namespace platform {

namespace DosError {
constexpr uint16_t InvalidFunction = 1;
constexpr uint16_t FileNotFound = 2;
constexpr uint16_t PathNotFound = 3;
constexpr uint16_t TooManyOpenFiles = 4;
constexpr uint16_t AccessDenied = 5;
constexpr uint16_t InvalidHandle = 6;
constexpr uint16_t ChainDamaged = 7;  // memory control blocks destroyed
constexpr uint16_t NotEnoughMemory = 8;
constexpr uint16_t InvalidBlock = 9;  // no memory block at that segment
constexpr uint16_t BadEnvironment = 10;
constexpr uint16_t BadFormat = 11;
constexpr uint16_t InvalidAccess = 12;
constexpr uint16_t InvalidDrive = 15;
constexpr uint16_t CurrentDirectory = 16;  // removing the current directory
constexpr uint16_t NotSameDevice = 17;
constexpr uint16_t NoMoreFiles = 18;
constexpr uint16_t NotReady = 21;  // a drive without a disk, no handler to ask
constexpr uint16_t SeekError = 25;
constexpr uint16_t WriteFault = 29;
constexpr uint16_t ReadFault = 30;
constexpr uint16_t FileExists = 80;
constexpr uint16_t FailedOnCriticalError = 83;  // the critical-error handler answered "fail"
}  // namespace DosError

struct DosResult {
  uint16_t error = 0;  // 0 = carry clear
  uint32_t value = 0;  // AX, or DX:AX
  bool ok() const { return error == 0; }
};

inline DosResult DosFail(uint16_t error) { return DosResult{error, 0}; }
inline DosResult DosOk(uint32_t value = 0) { return DosResult{0, value}; }

// The DOS number for a host errno; notFound is what ENOENT means where the
// caller stands (2 for the file itself, 3 for a directory on the way).
inline uint16_t DosErrorFromErrno(int err, uint16_t notFound = DosError::FileNotFound) {
  switch (err) {
    case ENOENT: return notFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return DosError::PathNotFound;
    case EMFILE:
    case ENFILE: return DosError::TooManyOpenFiles;
    case EBADF: return DosError::InvalidHandle;
    case EEXIST: return DosError::FileExists;
    case EXDEV: return DosError::NotSameDevice;
    case EINVAL:
    case ESPIPE: return DosError::SeekError;
    case EIO: return DosError::WriteFault;
    default: return DosError::AccessDenied;  // EACCES, EPERM, EISDIR, EROFS, EBUSY, ...
  }
}

}  // namespace platform
