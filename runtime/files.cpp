#include "runtime/files.h"

#include <algorithm>

#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "runtime/program_end.h"

namespace rt {

uint8_t FileMode = 2;
bool IOChecking = true;

namespace {
int pending = 0;

// The address a run-time error shows is where the program called the run
// time, so every entry point takes its own return address.
#define RT_CALLER __builtin_extract_return_addr(__builtin_return_address(0))
#define RT_ENTRY __attribute__((noinline))

constexpr int ReadPastEnd = 100, WriteFailed = 101, NotAssigned = 102, NotOpen = 103, NotForInput = 104,
              NotForOutput = 105;
// One DOS transfer at most; a whole number of kilobytes below 64 KB.
constexpr uint32_t Chunk = 0xF000;

void Fail(int number, const void* caller) {
  if (IOChecking) {
    pending = 0;
    RunErrorAt(number, CodeAddress(caller));
  }
  pending = number;
}

// After a failure in checked mode every operation does nothing until
// IOResult is read; with checking switched back on the old error is raised.
bool Skip(const void* caller) {
  if (!pending) return false;
  if (IOChecking) Fail(pending, caller);
  return true;
}

bool IsOpen(const File& f) { return f.state != FileState::Closed; }

uint16_t RecordSize(const File& f) { return std::max<uint16_t>(f.recSize, 1); }

FileState StateForMode(uint8_t mode) {
  switch (mode & 3) {
    case 0: return FileState::Input;
    case 1: return FileState::Output;
    default: return FileState::InOut;
  }
}

void CloseQuietly(File& f) {
  if (IsOpen(f)) platform::Int21_3E_Close(uint16_t(f.handle));
  f.state = FileState::Closed;
  f.handle = -1;
}

platform::DosResult SeekTo(File& f, uint8_t origin, int32_t offset) {
  return platform::Int21_42_Seek(uint16_t(f.handle), origin, offset);
}

// Every byte read or written passes through these two, so that buffering
// can go here later. They stop at the first short transfer; error = 0 then.
uint64_t ReadBytes(File& f, uint8_t* out, uint64_t count, uint16_t& error) {
  uint64_t done = 0;
  error = 0;
  while (done < count) {
    uint16_t want = uint16_t(std::min<uint64_t>(count - done, Chunk));
    platform::DosResult r = platform::Int21_3F_Read(uint16_t(f.handle), out + done, want);
    if (!r.ok()) {
      error = r.error;
      break;
    }
    done += r.value;
    if (r.value < want) break;
  }
  return done;
}

uint64_t WriteBytes(File& f, const uint8_t* in, uint64_t count, uint16_t& error) {
  uint64_t done = 0;
  error = 0;
  while (done < count) {
    uint16_t want = uint16_t(std::min<uint64_t>(count - done, Chunk));
    platform::DosResult r = platform::Int21_40_Write(uint16_t(f.handle), in + done, want);
    if (!r.ok()) {
      error = r.error;
      break;
    }
    done += r.value;
    if (r.value < want) break;
  }
  return done;
}

// Position and length in bytes; false after a failure already reported.
bool Position(File& f, uint32_t& pos, const void* caller) {
  platform::DosResult r = SeekTo(f, platform::SeekCurrent, 0);
  if (!r.ok()) {
    Fail(r.error, caller);
    return false;
  }
  pos = r.value;
  return true;
}

bool Length(File& f, uint32_t& size, const void* caller) {
  uint32_t pos;
  if (!Position(f, pos, caller)) return false;
  platform::DosResult end = SeekTo(f, platform::SeekEnd, 0);
  platform::DosResult back = SeekTo(f, platform::SeekStart, int32_t(pos));
  if (!end.ok() || !back.ok()) {
    Fail(end.ok() ? back.error : end.error, caller);
    return false;
  }
  size = end.value;
  return true;
}

void Open(File& f, uint16_t recSize, bool create, const void* caller) {
  if (!f.assigned) return Fail(NotAssigned, caller);
  CloseQuietly(f);
  platform::DosResult r = create ? platform::Int21_3C_Create(f.name, 0) : platform::Int21_3D_Open(f.name, FileMode);
  if (!r.ok()) return Fail(r.error, caller);
  f.handle = int(r.value);
  f.recSize = recSize;
  f.state = create ? FileState::InOut : StateForMode(FileMode);
}
}  // namespace

int IOResult() {
  int n = pending;
  pending = 0;
  return n;
}

void Assign(File& f, std::string_view name) {
  f.name = std::string(name);
  f.assigned = true;
  f.handle = -1;
  f.state = FileState::Closed;
}

RT_ENTRY void Reset(File& f, uint16_t recSize) {
  const void* at = RT_CALLER;
  if (!Skip(at)) Open(f, recSize, false, at);
}

RT_ENTRY void Rewrite(File& f, uint16_t recSize) {
  const void* at = RT_CALLER;
  if (!Skip(at)) Open(f, recSize, true, at);
}

RT_ENTRY void Close(File& f) {
  const void* at = RT_CALLER;
  if (Skip(at)) return;
  if (!IsOpen(f)) return Fail(NotOpen, at);
  platform::DosResult r = platform::Int21_3E_Close(uint16_t(f.handle));
  if (!r.ok()) return Fail(r.error, at);
  f.state = FileState::Closed;
  f.handle = -1;
}

RT_ENTRY void Seek(File& f, int32_t record) {
  const void* at = RT_CALLER;
  if (Skip(at)) return;
  if (!IsOpen(f)) return Fail(NotOpen, at);
  int64_t pos = int64_t(record) * RecordSize(f);
  if (pos < 0 || pos > int64_t(UINT32_MAX)) return Fail(platform::DosError::SeekError, at);
  platform::DosResult r = SeekTo(f, platform::SeekStart, int32_t(uint32_t(pos)));
  if (!r.ok()) Fail(r.error, at);
}

RT_ENTRY int32_t FilePos(File& f) {
  const void* at = RT_CALLER;
  if (Skip(at)) return 0;
  if (!IsOpen(f)) return Fail(NotOpen, at), 0;
  uint32_t pos;
  return Position(f, pos, at) ? int32_t(pos / RecordSize(f)) : 0;
}

RT_ENTRY int32_t FileSize(File& f) {
  const void* at = RT_CALLER;
  if (Skip(at)) return 0;
  if (!IsOpen(f)) return Fail(NotOpen, at), 0;
  uint32_t size;
  return Length(f, size, at) ? int32_t(size / RecordSize(f)) : 0;
}

// True after a failure, so that a loop reading to the end always ends.
RT_ENTRY bool Eof(File& f) {
  const void* at = RT_CALLER;
  if (Skip(at)) return true;
  if (!IsOpen(f)) return Fail(NotOpen, at), true;
  uint32_t pos, size;
  if (!Position(f, pos, at) || !Length(f, size, at)) return true;
  return pos >= size;
}

RT_ENTRY void Truncate(File& f) {
  const void* at = RT_CALLER;
  if (Skip(at)) return;
  if (!IsOpen(f)) return Fail(NotOpen, at);
  if (f.state == FileState::Input) return Fail(NotForOutput, at);
  platform::DosResult r = platform::Int21_40_Write(uint16_t(f.handle), nullptr, 0);
  if (!r.ok()) Fail(r.error, at);
}

RT_ENTRY void Flush(File& f) {
  const void* at = RT_CALLER;
  if (Skip(at)) return;
  if (!IsOpen(f)) return Fail(NotOpen, at);
  platform::DosResult r = platform::Int21_68_Commit(uint16_t(f.handle));
  if (!r.ok()) Fail(r.error, at);
}

RT_ENTRY void BlockRead(File& f, void* buffer, uint16_t count, uint16_t* done) {
  const void* at = RT_CALLER;
  if (done) *done = 0;
  if (Skip(at)) return;
  if (!IsOpen(f)) return Fail(NotOpen, at);
  if (f.state == FileState::Output) return Fail(NotForInput, at);
  uint64_t want = uint64_t(count) * RecordSize(f);
  uint16_t error;
  uint64_t got = ReadBytes(f, static_cast<uint8_t*>(buffer), want, error);
  uint16_t records = uint16_t(got / RecordSize(f));
  if (done) *done = records;
  if (error) return Fail(error, at);
  if (!done && records < count) Fail(ReadPastEnd, at);
}

// A write of no records does nothing: DOS would cut the file there.
RT_ENTRY void BlockWrite(File& f, const void* buffer, uint16_t count, uint16_t* done) {
  const void* at = RT_CALLER;
  if (done) *done = 0;
  if (Skip(at)) return;
  if (!IsOpen(f)) return Fail(NotOpen, at);
  if (f.state == FileState::Input) return Fail(NotForOutput, at);
  if (count == 0) return;
  uint64_t want = uint64_t(count) * RecordSize(f);
  uint16_t error;
  uint64_t put = WriteBytes(f, static_cast<const uint8_t*>(buffer), want, error);
  uint16_t records = uint16_t(put / RecordSize(f));
  if (done) *done = records;
  if (error) return Fail(error, at);
  if (!done && records < count) Fail(WriteFailed, at);
}

RT_ENTRY void Erase(File& f) {
  const void* at = RT_CALLER;
  if (Skip(at)) return;
  if (!f.assigned) return Fail(NotAssigned, at);
  platform::DosResult r = platform::Int21_41_Delete(f.name);
  if (!r.ok()) Fail(r.error, at);
}

RT_ENTRY void Rename(File& f, std::string_view newName) {
  const void* at = RT_CALLER;
  if (Skip(at)) return;
  if (!f.assigned) return Fail(NotAssigned, at);
  platform::DosResult r = platform::Int21_56_Rename(f.name, newName);
  if (!r.ok()) return Fail(r.error, at);
  f.name = std::string(newName);
}

RT_ENTRY void Replace(File& f, std::string_view target) {
  const void* at = RT_CALLER;
  if (Skip(at)) return;
  if (!f.assigned) return Fail(NotAssigned, at);
  platform::DosResult r = platform::ReplaceFile(f.name, target);
  if (!r.ok()) return Fail(r.error, at);
  f.name = std::string(target);
}

RT_ENTRY void ChDir(std::string_view path) {
  const void* at = RT_CALLER;
  if (Skip(at)) return;
  if (path.size() >= 2 && path[1] == ':') {
    uint8_t letter = platform::DosUpperCase(uint8_t(path[0]));
    uint8_t drive = uint8_t(letter - 'A');
    if (letter < 'A' || letter > 'Z' || (drive != platform::DriveC && drive != platform::DriveZ))
      return Fail(platform::DosError::InvalidDrive, at);
    platform::Int21_0E_SelectDrive(drive);
    if (path.size() == 2) return;
  }
  platform::DosResult r = platform::Int21_3B_ChangeDir(path);
  if (!r.ok()) Fail(r.error, at);
}

std::string GetDir(uint8_t drive) {
  uint8_t d = drive == 0 ? platform::Int21_19_GetCurrentDrive() : uint8_t(drive - 1);
  std::string root = std::string(1, char('A' + std::min<uint8_t>(d, 25))) + ":\\";
  std::string dir;
  if (!platform::Int21_47_GetCurrentDir(drive, dir).ok()) return root;
  return root + dir;
}

RT_ENTRY void MkDir(std::string_view path) {
  const void* at = RT_CALLER;
  if (Skip(at)) return;
  platform::DosResult r = platform::Int21_39_MakeDir(path);
  if (!r.ok()) Fail(r.error, at);
}

RT_ENTRY void RmDir(std::string_view path) {
  const void* at = RT_CALLER;
  if (Skip(at)) return;
  platform::DosResult r = platform::Int21_3A_RemoveDir(path);
  if (!r.ok()) Fail(r.error, at);
}

}  // namespace rt
