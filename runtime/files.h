// Typed and untyped files with the run time's error numbers.
//
// Every operation that fails raises a run-time error (RunError) with the DOS
// error number for Reset, Rewrite, Erase, Rename, ChDir (2, 3, 5, ...) or the
// run time's own number (100 read past the end, 101 write failed or disk
// full, 102 file not assigned, 103 file not open, 104 not open for input,
// 105 not open for output). With IOChecking off the number is kept for
// IOResult instead, and the operations after a failure do nothing until
// IOResult has been read -- the language's {$I-} mode.
//
// Reading and writing straight on through a file is buffered: a read that
// starts where the one before it ended reads ahead, a write that continues
// the one before it waits in memory, 60 KB at first and up to 1 MB as the
// file goes on being read or written. Any other transfer (but a read of
// bytes already read ahead), and every write that reports its count, goes
// to DOS at once, as before. A file written straight on is handed to the
// disk every few megabytes, so that a Flush finds little left to write.
// Waiting data goes to the disk before anything that needs it there: a
// transfer elsewhere, a Seek away from its end, Truncate, Flush, Close,
// Reset or Rewrite of the same file (FileSize counts it without writing).
// An error of that write is raised there, with the number the write itself
// would have got. Whatever still waits when the program ends is written
// then (errors are lost, as DOS loses them when it closes a program's
// files). A file open twice sees what was written through its other name
// once that is on disk, and only outside what it has read ahead.
// FileSize and Eof of a file read on answer from the length the host gave
// after the last read ahead, while nothing in the program has written to
// any file since and a read came between two questions; otherwise they
// ask the host.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos/file_identity.h"

namespace rt {

// Open mode used by Reset: 0 read, 1 write, 2 read and write (default).
// The sharing mode in bits 4-6 goes to DOS with it (0, compatibility mode,
// unless a program asks for another); Rewrite always opens in
// compatibility mode, as DOS's create does.
extern uint8_t FileMode;
extern bool IOChecking;
// The pending error number and clears it (0 = none).
int IOResult();

enum class FileState : uint8_t { Closed, Input, Output, InOut };

// The buffer of a file that is read or written straight on (files.cpp).
struct FileBuffer {
  std::unique_ptr<uint8_t[]> bytes;
  uint32_t start = 0;      // file offset of bytes[0]
  uint32_t length = 0;     // bytes read ahead, or waiting to be written
  bool waiting = false;    // the bytes wait to be written at start
  uint32_t pos = 0;        // where the program stands
  uint32_t handlePos = 0;  // where the DOS handle stands, when known
  bool handleKnown = false;
  uint32_t lastEnd = UINT32_MAX;  // end of the last transfer
  bool lastWasWrite = false;
  uint32_t piece = 0;                 // size of the next straight-on transfer
  uint32_t sinceWriteBack = 0;        // written on since the disk was last asked to take it
  uint32_t knownLength = 0;           // as the host told it
  uint64_t lengthStamp = UINT64_MAX;  // platform::HostWriteCount() then; MAX: none
  bool readSinceLength = false;
};

// An untyped file (record size chosen at Reset/Rewrite) and the base of a
// typed one. It holds its buffer, so it is neither copied nor moved.
struct File {
  std::string name;  // as assigned (DOS form); empty = not assigned
  bool assigned = false;
  int handle = -1;  // DOS handle while open
  uint16_t recSize = 128;
  FileState state = FileState::Closed;
  // Writes only while the name still opens the file it opened (through a
  // link too), not one another program put in its place meanwhile: else
  // DOS error 32, and nothing of the write reaches either file.
  bool writesUnderItsName = false;
  FileBuffer io;

  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();  // writes what still waits (a file left open), errors unreported
};

void Assign(File& f, std::string_view name);
void Reset(File& f, uint16_t recSize = 128);    // opens an existing file in FileMode
void Rewrite(File& f, uint16_t recSize = 128);  // creates or truncates
// Creates a file that must not exist yet (DOS 5Bh): whatever stands under
// the name, a link included, is never followed or truncated (error 80).
void RewriteNew(File& f, uint16_t recSize = 128);
// Reset for reading only, as a program outside DOS reads (OpenUnshared):
// no sharing locks, so it stands against no other open, however long the
// file stays open. What it reads may change meanwhile: compare
// platform::SettledStampOf before the reading with platform::StampOf
// after it.
void ResetUnshared(File& f, uint16_t recSize = 128);
void Close(File& f);
void Seek(File& f, int32_t record);
int32_t FilePos(File& f);
int32_t FileSize(File& f);  // whole records; a partial last record is not counted
bool Eof(File& f);
void Truncate(File& f);  // cut the file at the current position
// Pushes written data through to the disk (fsync on the host).
void Flush(File& f);
// Reads or writes count records. Without a result pointer a short read is
// error 100 and a short write error 101 (a piece of a record it leaves at
// the end of the file is cut off again); with one, the count done is
// stored.
void BlockRead(File& f, void* buffer, uint16_t count, uint16_t* done = nullptr);
void BlockWrite(File& f, const void* buffer, uint16_t count, uint16_t* done = nullptr);
void Erase(File& f);  // the file must be closed
// Erase, only when no other program has the file open: else DOS error 32,
// and the file stays.
void EraseUnused(File& f);
// Rename and Replace leave an open file open, under its new name.
void Rename(File& f, std::string_view newName);
// Renames the file over target, which is replaced in one step: it holds
// either its old data or f's, and is never missing. Errors as Rename,
// except that an existing target is no error.
void Replace(File& f, std::string_view target);

// Replace, for a file put in the place of one the program holds open as
// held: only while the names still lead to these two files and, given a
// stamp, no program has written to held since it was taken (else DOS error
// 32, and nothing has moved). Checked last before the rename.
void ReplaceHeld(File& f, std::string_view target, File& held, const platform::FileStamp* stamp = nullptr);

// A file of T: records of sizeof(T) bytes.
template <class T>
struct TypedFile : File {};

// clang-format off
template <class T> void Reset(TypedFile<T>& f) { Reset(static_cast<File&>(f), sizeof(T)); }
template <class T> void Rewrite(TypedFile<T>& f) { Rewrite(static_cast<File&>(f), sizeof(T)); }
template <class T> void RewriteNew(TypedFile<T>& f) { RewriteNew(static_cast<File&>(f), sizeof(T)); }
template <class T> void ResetUnshared(TypedFile<T>& f) { ResetUnshared(static_cast<File&>(f), sizeof(T)); }
// The language's Read(f, r) and Write(f, r) of a typed file, in a family of
// their own so that they never read as the console's Write.
namespace file {
template <class T> void Read(TypedFile<T>& f, T& record) { BlockRead(f, &record, 1); }
template <class T> void Write(TypedFile<T>& f, const T& record) { BlockWrite(f, &record, 1); }
}  // namespace file

// clang-format on
// At the end of the program: what waits in the buffers of files still open
// is written; errors are not reported.
void WriteWaitingData();
// Before the program waits for a person (the console calls it when it finds
// no key): what waits in any file's buffer is handed to DOS now, so that a
// session ended during the wait loses nothing written. The first error is
// raised as the write itself would raise it.
void WriteAllWaiting();

// Directories, as the language offers them.
void ChDir(std::string_view path);  // may change the drive as well
std::string GetDir(uint8_t drive);  // 0 current drive, 1 = A: ...; "C:\\DIR"
void MkDir(std::string_view path);
void RmDir(std::string_view path);

}  // namespace rt
