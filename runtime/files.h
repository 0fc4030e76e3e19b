// Typed and untyped files with the run time's error numbers.
//
// Every operation that fails raises a run-time error (RunError) with the DOS
// error number for Reset, Rewrite, Erase, Rename, ChDir (2, 3, 5, ...) or the
// run time's own number (100 read past the end, 101 write failed or disk
// full, 102 file not assigned, 103 file not open, 104 not open for input,
// 105 not open for output). With IOChecking off the number is kept for
// IOResult instead, and the operations after a failure do nothing until
// IOResult has been read -- the language's {$I-} mode.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace rt {

// Open mode used by Reset: 0 read, 1 write, 2 read and write (default).
// Sharing bits (4..7) are accepted and ignored.
extern uint8_t FileMode;
extern bool IOChecking;
// The pending error number and clears it (0 = none).
int IOResult();

enum class FileState : uint8_t { Closed, Input, Output, InOut };

// An untyped file (record size chosen at Reset/Rewrite) and the base of a
// typed one.
struct File {
  std::string name;  // as assigned (DOS form); empty = not assigned
  bool assigned = false;
  int handle = -1;   // DOS handle while open
  uint16_t recSize = 128;
  FileState state = FileState::Closed;
};

void Assign(File& f, std::string_view name);
void Reset(File& f, uint16_t recSize = 128);    // opens an existing file in FileMode
void Rewrite(File& f, uint16_t recSize = 128);  // creates or truncates
void Close(File& f);
void Seek(File& f, int32_t record);
int32_t FilePos(File& f);
int32_t FileSize(File& f);  // whole records; a partial last record is not counted
bool Eof(File& f);
void Truncate(File& f);     // cut the file at the current position
// Pushes written data through to the disk (fsync on the host).
void Flush(File& f);
// Reads or writes count records. Without a result pointer a short read is
// error 100 and a short write error 101; with one, the count done is stored.
void BlockRead(File& f, void* buffer, uint16_t count, uint16_t* done = nullptr);
void BlockWrite(File& f, const void* buffer, uint16_t count, uint16_t* done = nullptr);
void Erase(File& f);                       // the file must be closed
void Rename(File& f, std::string_view newName);  // the file must be closed
// Renames the closed file over target, which is replaced in one step: it
// holds either its old data or f's, and is never missing. Errors as Rename,
// except that an existing target is no error.
void Replace(File& f, std::string_view target);

// A file of T: records of sizeof(T) bytes.
template <class T>
struct TypedFile : File {};

template <class T> void Reset(TypedFile<T>& f) { Reset(static_cast<File&>(f), sizeof(T)); }
template <class T> void Rewrite(TypedFile<T>& f) { Rewrite(static_cast<File&>(f), sizeof(T)); }
template <class T> void Read(TypedFile<T>& f, T& record) { BlockRead(f, &record, 1); }
template <class T> void Write(TypedFile<T>& f, const T& record) { BlockWrite(f, &record, 1); }

// Directories, as the language offers them.
void ChDir(std::string_view path);  // may change the drive as well
std::string GetDir(uint8_t drive);  // 0 current drive, 1 = A: ...; "C:\\DIR"
void MkDir(std::string_view path);
void RmDir(std::string_view path);

}  // namespace rt
