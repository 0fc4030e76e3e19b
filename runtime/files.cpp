#include "runtime/files.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_sharing.h"
#include "platform/machine.h"
#include "runtime/program_end.h"

namespace rt {

uint8_t FileMode = 2;
bool IOChecking = true;

namespace {
int pending = 0;

// Power-on: the run time's defaults, and no error waiting for IOResult.
void ResetFiles() {
  FileMode = 2;
  IOChecking = true;
  pending = 0;
}
const bool filesReset = platform::ResetAtPowerOn("runtime/files", ResetFiles);

// The address a run-time error shows is where the program called the run
// time, so every entry point takes its own return address.
#define RT_CALLER __builtin_extract_return_addr(__builtin_return_address(0))
#define RT_ENTRY __attribute__((noinline))

constexpr int ReadPastEnd = 100, WriteFailed = 101, NotAssigned = 102, NotOpen = 103, NotForInput = 104,
              NotForOutput = 105;
// Straight-on transfers start at a whole number of kilobytes below 64 KB
// and double up to 1 MB as the file is read or written on: a program that
// reads a few records on reads little, and a long copy gives the host
// large pieces, which ext4 gets to the disk sooner (bench/README.md).
constexpr uint32_t FirstPiece = 0xF000, LargestPiece = 1u << 20;
// How much is written straight on before the disk is asked to take it.
constexpr uint32_t WriteBackEvery = 4u << 20;
constexpr uint64_t NoLength = UINT64_MAX;

// file: the name of the file (or directory) the failed operation was on.
void Fail(int number, const void* caller, std::string_view file = {}) {
  if (IOChecking) {
    pending = 0;
    RunErrorOnFile(number, CodeAddress(caller), file);
  }
  pending = number;
}

// After a failure with IOChecking off every operation does nothing until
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

platform::DosResult SeekTo(File& f, uint8_t origin, int32_t offset) {
  platform::DosResult r = platform::Int21_42_Seek(uint16_t(f.handle), origin, offset);
  f.io.handleKnown = r.ok();
  if (r.ok()) f.io.handlePos = r.value;
  return r;
}

// ---- the buffer -----------------------------------------------------------
// Read ahead: bytes[0..length) are the file's bytes from start on, and the
// handle stands behind them unless something moved it since. Write behind:
// bytes[0..length) wait to be written at start, and pos is their end.

// Files whose buffers hold waiting bytes, for the end of the program. Never
// destroyed: a file of static storage may still leave it at exit.
std::vector<File*>& WaitingFiles() {
  static auto* files = new std::vector<File*>;
  return *files;
}

void ForgetWaiting(File& f) {
  if (!f.io.waiting) return;
  f.io.waiting = false;
  f.io.length = 0;
  std::vector<File*>& files = WaitingFiles();
  files.erase(std::remove(files.begin(), files.end(), &f), files.end());
}

// Pages of it that a file never reaches are never touched.
uint8_t* BufferOf(File& f) {
  if (!f.io.bytes) f.io.bytes = std::make_unique_for_overwrite<uint8_t[]>(LargestPiece);
  return f.io.bytes.get();
}

void GrowPiece(FileBuffer& io) { io.piece = std::min(io.piece * 2, LargestPiece); }

// Puts the handle where the next transfer must start; 0 or the DOS error.
uint16_t PlaceHandle(File& f, uint32_t at) {
  if (f.io.handleKnown && f.io.handlePos == at) return 0;
  platform::DosResult r = SeekTo(f, platform::SeekStart, int32_t(at));
  return r.ok() ? 0 : r.error;
}

// Every byte read or written passes through here, at the handle's
// position. It stops at the first short transfer; error = 0 then.
template <class Byte, class Buffer>
uint64_t TransferBytes(File& f, Byte* at, uint64_t count, uint16_t& error,
                       platform::DosResult (*transfer)(uint16_t, Buffer*, uint32_t)) {
  uint64_t done = 0;
  error = 0;
  while (done < count) {
    uint32_t want = uint32_t(std::min<uint64_t>(count - done, LargestPiece));
    platform::DosResult r = transfer(uint16_t(f.handle), at + done, want);
    if (!r.ok()) {
      error = r.error;
      f.io.handleKnown = false;
      break;
    }
    done += r.value;
    f.io.handlePos += r.value;
    if (r.value < want) break;
  }
  return done;
}

// What the host now says of the file is newer than the length it gave.
uint64_t ReadBytes(File& f, uint8_t* out, uint64_t count, uint16_t& error) {
  f.io.lengthStamp = NoLength;
  return TransferBytes(f, out, count, error, platform::LargeRead);
}

uint64_t WriteBytes(File& f, const uint8_t* in, uint64_t count, uint16_t& error) {
  return TransferBytes(f, in, count, error, platform::LargeWrite);
}

// Bytes written straight on; every few megabytes the disk starts on them.
void WrittenOn(File& f, uint64_t count) {
  f.io.sinceWriteBack += uint32_t(std::min<uint64_t>(count, WriteBackEvery));
  if (f.io.sinceWriteBack < WriteBackEvery) return;
  platform::StartWriteBack(uint16_t(f.handle));
  f.io.sinceWriteBack = 0;
}

// A write of records that the disk took only in part, at the end of the
// file, leaves no piece of a record there: the program counts the write as
// failed, and the file ends with the last record that fitted whole.
void TakeBackPiece(File& f, uint32_t start, uint64_t put) {
  uint16_t size = RecordSize(f);
  if (put % size == 0) return;
  platform::DosResult end = SeekTo(f, platform::SeekEnd, 0);
  if (!end.ok() || end.value != start + put) return;
  if (PlaceHandle(f, start + uint32_t(put / size * size))) return;
  platform::Int21_40_Write(uint16_t(f.handle), nullptr, 0);
}

// 0, or 32 when the file writes only under its name and the name now leads
// elsewhere.
uint16_t StillUnderItsName(const File& f) {
  if (!f.writesUnderItsName || platform::NameOpens(f.name, uint16_t(f.handle))) return 0;
  return platform::SharingViolation;
}

// Writes the waiting bytes; 0, the DOS error, or 101 when the disk took
// fewer of them. They are gone from the buffer either way.
uint16_t WriteWaiting(File& f) {
  if (!f.io.waiting) return 0;
  uint16_t error = StillUnderItsName(f);
  if (!error) error = PlaceHandle(f, f.io.start);
  if (!error) {
    uint64_t put = WriteBytes(f, f.io.bytes.get(), f.io.length, error);
    if (!error && put < f.io.length) {
      error = WriteFailed;
      TakeBackPiece(f, f.io.start, put);
    }
    if (!error) WrittenOn(f, put);
  }
  ForgetWaiting(f);
  return error;
}

// The buffer is emptied before the file's position leaves it or before a
// transfer that does not go through it.
uint16_t EmptyBuffer(File& f) {
  uint16_t error = WriteWaiting(f);
  f.io.length = 0;
  return error;
}

bool InReadAhead(const File& f, uint32_t at) {
  return !f.io.waiting && f.io.length > 0 && at >= f.io.start && at - f.io.start < f.io.length;
}

void CloseQuietly(File& f) {
  if (IsOpen(f)) platform::Int21_3E_Close(uint16_t(f.handle));
  f.state = FileState::Closed;
  f.handle = -1;
}

// The length in bytes, waiting bytes included; false after a failure
// already reported. Asked again after a read went on from what the host
// last said, the host's length stands while no write of the program can
// have changed it (a loop that reads a record and asks for the length
// makes one host call per read ahead, not per record). Asked twice with
// no read between, it asks the host: a program may wait for a file to grow.
bool Length(File& f, uint32_t& size, const void* caller) {
  FileBuffer& io = f.io;
  if (io.lengthStamp != platform::HostWriteCount() || !io.readSinceLength) {
    platform::DosResult end = SeekTo(f, platform::SeekEnd, 0);
    if (!end.ok()) {
      Fail(end.error, caller, f.name);
      return false;
    }
    io.knownLength = end.value;
    io.lengthStamp = platform::HostWriteCount();
    io.readSinceLength = false;
  }
  size = io.knownLength;
  if (io.waiting) size = std::max(size, io.start + io.length);
  return true;
}

enum class OpenHow : uint8_t { Existing, Unshared, Create, CreateNew };

void Open(File& f, uint16_t recSize, OpenHow how, const void* caller) {
  bool create = how == OpenHow::Create || how == OpenHow::CreateNew;
  if (!f.assigned) return Fail(NotAssigned, caller, f.name);
  uint16_t error = IsOpen(f) ? EmptyBuffer(f) : 0;
  CloseQuietly(f);
  if (error) return Fail(error, caller, f.name);
  platform::DosResult r = how == OpenHow::Create      ? platform::Int21_3C_Create(f.name, 0)
                          : how == OpenHow::CreateNew ? platform::Int21_5B_CreateNew(f.name, 0)
                          : how == OpenHow::Unshared  ? platform::OpenUnshared(f.name)
                                                      : platform::Int21_3D_Open(f.name, FileMode);
  if (!r.ok()) return Fail(r.error, caller, f.name);
  f.handle = int(r.value);
  f.recSize = recSize;
  f.state = create ? FileState::InOut : how == OpenHow::Unshared ? FileState::Input : StateForMode(FileMode);
  f.io.length = 0;
  f.io.pos = 0;
  f.io.handlePos = 0;
  f.io.handleKnown = true;
  f.io.lastEnd = UINT32_MAX;
  f.io.piece = FirstPiece;
  f.io.sinceWriteBack = 0;
  f.io.lengthStamp = NoLength;
}
}  // namespace

File::~File() { WriteWaiting(*this); }

void WriteWaitingData() {
  while (!WaitingFiles().empty()) WriteWaiting(*WaitingFiles().back());
}

RT_ENTRY void WriteAllWaiting() {
  const void* at = RT_CALLER;
  uint16_t first = 0;
  while (!WaitingFiles().empty()) {
    uint16_t error = WriteWaiting(*WaitingFiles().back());
    if (!first) first = error;
  }
  if (first && !pending) Fail(first, at);
}

int IOResult() {
  int n = pending;
  pending = 0;
  return n;
}

// A file assigned anew while still open keeps what it wrote.
void Assign(File& f, std::string_view name) {
  WriteWaiting(f);
  f.name = std::string(name);
  f.assigned = true;
  f.handle = -1;
  f.state = FileState::Closed;
  f.io.length = 0;
}

RT_ENTRY void Reset(File& f, uint16_t recSize) {
  const void* at = RT_CALLER;
  if (!Skip(at)) Open(f, recSize, OpenHow::Existing, at);
}

RT_ENTRY void ResetUnshared(File& f, uint16_t recSize) {
  const void* at = RT_CALLER;
  if (!Skip(at)) Open(f, recSize, OpenHow::Unshared, at);
}

RT_ENTRY void Rewrite(File& f, uint16_t recSize) {
  const void* at = RT_CALLER;
  if (!Skip(at)) Open(f, recSize, OpenHow::Create, at);
}

RT_ENTRY void RewriteNew(File& f, uint16_t recSize) {
  const void* at = RT_CALLER;
  if (!Skip(at)) Open(f, recSize, OpenHow::CreateNew, at);
}

// The handle is closed also when the waiting bytes could not be written;
// their error is the one raised.
RT_ENTRY void Close(File& f) {
  const void* at = RT_CALLER;
  if (Skip(at)) return;
  if (!IsOpen(f)) return Fail(NotOpen, at, f.name);
  uint16_t error = EmptyBuffer(f);
  platform::DosResult r = platform::Int21_3E_Close(uint16_t(f.handle));
  if (!r.ok() && !error) return Fail(r.error, at, f.name);
  f.state = FileState::Closed;
  f.handle = -1;
  if (error) Fail(error, at, f.name);
}

// A position inside what was read ahead, or the end of what waits to be
// written, keeps the buffer; the handle moves when a transfer needs it.
RT_ENTRY void Seek(File& f, int32_t record) {
  const void* at = RT_CALLER;
  if (Skip(at)) return;
  if (!IsOpen(f)) return Fail(NotOpen, at, f.name);
  int64_t pos = int64_t(record) * RecordSize(f);
  if (pos < 0 || pos > int64_t(UINT32_MAX)) return Fail(platform::DosError::SeekError, at, f.name);
  uint32_t target = uint32_t(pos);
  FileBuffer& io = f.io;
  bool keep = io.length > 0 ? target >= io.start && target - io.start <= io.length &&
                                  (!io.waiting || target == io.start + io.length)
                            : io.handleKnown && io.handlePos == target;
  if (!keep) {
    if (uint16_t error = EmptyBuffer(f)) return Fail(error, at, f.name);
    platform::DosResult r = SeekTo(f, platform::SeekStart, int32_t(target));
    if (!r.ok()) return Fail(r.error, at, f.name);
  }
  io.pos = target;
}

RT_ENTRY int32_t FilePos(File& f) {
  const void* at = RT_CALLER;
  if (Skip(at)) return 0;
  if (!IsOpen(f)) return Fail(NotOpen, at, f.name), 0;
  return int32_t(f.io.pos / RecordSize(f));
}

RT_ENTRY int32_t FileSize(File& f) {
  const void* at = RT_CALLER;
  if (Skip(at)) return 0;
  if (!IsOpen(f)) return Fail(NotOpen, at, f.name), 0;
  uint32_t size;
  return Length(f, size, at) ? int32_t(size / RecordSize(f)) : 0;
}

// True after a failure, so that a loop reading to the end always ends.
RT_ENTRY bool Eof(File& f) {
  const void* at = RT_CALLER;
  if (Skip(at)) return true;
  if (!IsOpen(f)) return Fail(NotOpen, at, f.name), true;
  uint32_t size;
  if (!Length(f, size, at)) return true;
  return f.io.pos >= size;
}

RT_ENTRY void Truncate(File& f) {
  const void* at = RT_CALLER;
  if (Skip(at)) return;
  if (!IsOpen(f)) return Fail(NotOpen, at, f.name);
  if (f.state == FileState::Input) return Fail(NotForOutput, at, f.name);
  if (uint16_t error = EmptyBuffer(f)) return Fail(error, at, f.name);
  if (uint16_t error = StillUnderItsName(f)) return Fail(error, at, f.name);
  if (uint16_t error = PlaceHandle(f, f.io.pos)) return Fail(error, at, f.name);
  platform::DosResult r = platform::Int21_40_Write(uint16_t(f.handle), nullptr, 0);
  if (!r.ok()) Fail(r.error, at, f.name);
}

RT_ENTRY void Flush(File& f) {
  const void* at = RT_CALLER;
  if (Skip(at)) return;
  if (!IsOpen(f)) return Fail(NotOpen, at, f.name);
  if (uint16_t error = EmptyBuffer(f)) return Fail(error, at, f.name);
  platform::DosResult r = platform::Int21_68_Commit(uint16_t(f.handle));
  if (!r.ok()) Fail(r.error, at, f.name);
}

// A read that starts where the last one ended reads ahead a buffer full;
// any other goes to DOS for just what it wants.
RT_ENTRY void BlockRead(File& f, void* buffer, uint16_t count, uint16_t* done) {
  const void* at = RT_CALLER;
  if (done) *done = 0;
  if (Skip(at)) return;
  if (!IsOpen(f)) return Fail(NotOpen, at, f.name);
  if (f.state == FileState::Output) return Fail(NotForInput, at, f.name);
  FileBuffer& io = f.io;
  if (uint16_t error = WriteWaiting(f)) return Fail(error, at, f.name);
  bool straightOn = !io.lastWasWrite && io.lastEnd == io.pos;
  auto* out = static_cast<uint8_t*>(buffer);
  uint64_t want = uint64_t(count) * RecordSize(f), got = 0;
  uint16_t error = 0;
  while (got < want) {
    if (InReadAhead(f, io.pos)) {
      uint32_t offset = io.pos - io.start;
      uint64_t n = std::min<uint64_t>(io.length - offset, want - got);
      std::memcpy(out + got, io.bytes.get() + offset, n);
      got += n;
      io.pos += uint32_t(n);
      continue;
    }
    if ((error = PlaceHandle(f, io.pos))) break;
    if (!straightOn) io.piece = FirstPiece;
    if (!straightOn || want - got >= io.piece) {
      io.length = 0;
      uint64_t n = ReadBytes(f, out + got, want - got, error);
      got += n;
      io.pos += uint32_t(n);
      break;
    }
    io.start = io.pos;
    io.length = uint32_t(ReadBytes(f, BufferOf(f), io.piece, error));
    GrowPiece(io);
    if (io.length == 0) break;  // the end of the file, or an error
  }
  io.lastEnd = io.pos;
  io.lastWasWrite = false;
  io.readSinceLength = true;
  uint16_t records = uint16_t(got / RecordSize(f));
  if (done) *done = records;
  if (error) return Fail(error, at, f.name);
  if (!done && records < count) Fail(ReadPastEnd, at, f.name);
}

// A write that continues the last one waits in the buffer; one that reports
// its count, or any other, goes to DOS at once. A write of no records does
// nothing: DOS would cut the file there.
RT_ENTRY void BlockWrite(File& f, const void* buffer, uint16_t count, uint16_t* done) {
  const void* at = RT_CALLER;
  if (done) *done = 0;
  if (Skip(at)) return;
  if (!IsOpen(f)) return Fail(NotOpen, at, f.name);
  if (f.state == FileState::Input) return Fail(NotForOutput, at, f.name);
  if (count == 0) return;
  FileBuffer& io = f.io;
  auto* in = static_cast<const uint8_t*>(buffer);
  uint64_t want = uint64_t(count) * RecordSize(f);
  bool straightOn = io.lastWasWrite && io.lastEnd == io.pos;
  if (!straightOn) io.piece = FirstPiece;
  if (!done && straightOn && want < io.piece) {
    if (io.waiting && io.length + want > io.piece) {
      if (uint16_t error = WriteWaiting(f)) return Fail(error, at, f.name);
      GrowPiece(io);
    }
    if (!io.waiting) {
      BufferOf(f);
      io.start = io.pos;
      io.length = 0;
      io.waiting = true;
      WaitingFiles().push_back(&f);
    }
    std::memcpy(io.bytes.get() + io.length, in, want);
    io.length += uint32_t(want);
    io.pos += uint32_t(want);
    io.lastEnd = io.pos;
    return;
  }
  if (uint16_t error = EmptyBuffer(f)) return Fail(error, at, f.name);
  if (uint16_t error = StillUnderItsName(f)) return Fail(error, at, f.name);
  if (uint16_t error = PlaceHandle(f, io.pos)) return Fail(error, at, f.name);
  uint16_t error;
  uint32_t start = io.pos;
  uint64_t put = WriteBytes(f, in, want, error);
  if (straightOn && !error) WrittenOn(f, put);
  io.pos += uint32_t(put);
  io.lastEnd = io.pos;
  io.lastWasWrite = true;
  uint16_t records = uint16_t(put / RecordSize(f));
  if (done) *done = records;
  if (error) return Fail(error, at, f.name);
  if (!done && records < count) {
    TakeBackPiece(f, start, put);
    Fail(WriteFailed, at, f.name);
  }
}

RT_ENTRY void Erase(File& f) {
  const void* at = RT_CALLER;
  if (Skip(at)) return;
  if (!f.assigned) return Fail(NotAssigned, at, f.name);
  platform::DosResult r = platform::Int21_41_Delete(f.name);
  if (!r.ok()) Fail(r.error, at, f.name);
}

RT_ENTRY void EraseUnused(File& f) {
  const void* at = RT_CALLER;
  if (Skip(at)) return;
  if (!f.assigned) return Fail(NotAssigned, at, f.name);
  if (uint16_t error = platform::DeleteIfUnused(f.name)) Fail(error, at, f.name);
}

RT_ENTRY void Rename(File& f, std::string_view newName) {
  const void* at = RT_CALLER;
  if (Skip(at)) return;
  if (!f.assigned) return Fail(NotAssigned, at, f.name);
  platform::DosResult r = platform::Int21_56_Rename(f.name, newName);
  if (!r.ok()) return Fail(r.error, at, f.name);
  f.name = std::string(newName);
}

RT_ENTRY void Replace(File& f, std::string_view target) {
  const void* at = RT_CALLER;
  if (Skip(at)) return;
  if (!f.assigned) return Fail(NotAssigned, at, f.name);
  platform::DosResult r = platform::ReplaceFile(f.name, target);
  if (!r.ok()) return Fail(r.error, at, f.name);
  f.name = std::string(target);
}

RT_ENTRY void ReplaceHeld(File& f, std::string_view target, File& held, const platform::FileStamp* stamp) {
  const void* at = RT_CALLER;
  if (Skip(at)) return;
  if (!f.assigned) return Fail(NotAssigned, at, f.name);
  if (!IsOpen(f) || !IsOpen(held)) return Fail(NotOpen, at, f.name);
  platform::DosResult r = platform::ReplaceHeldFile(f.name, target, uint16_t(f.handle), uint16_t(held.handle), stamp);
  if (!r.ok()) return Fail(r.error, at, f.name);
  f.name = std::string(target);
}

RT_ENTRY void ChDir(std::string_view path) {
  const void* at = RT_CALLER;
  if (Skip(at)) return;
  if (path.size() >= 2 && path[1] == ':') {
    uint8_t letter = platform::DosUpperCase(uint8_t(path[0]));
    uint8_t drive = uint8_t(letter - 'A');
    if (letter < 'A' || letter > 'Z' || (drive != platform::DriveC && drive != platform::DriveZ))
      return Fail(platform::DosError::InvalidDrive, at, path);
    platform::Int21_0E_SelectDrive(drive);
    if (path.size() == 2) return;
  }
  platform::DosResult r = platform::Int21_3B_ChangeDir(path);
  if (!r.ok()) Fail(r.error, at, path);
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
  if (!r.ok()) Fail(r.error, at, path);
}

RT_ENTRY void RmDir(std::string_view path) {
  const void* at = RT_CALLER;
  if (Skip(at)) return;
  platform::DosResult r = platform::Int21_3A_RemoveDir(path);
  if (!r.ok()) Fail(r.error, at, path);
}

}  // namespace rt
