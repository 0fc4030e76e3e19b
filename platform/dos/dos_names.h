// DOS names and host paths. Drive C: is the host's file system with its
// root at the host's root; Z: is a virtual drive that holds only the command
// interpreter. Both "\" and "/" separate directories. A name is looked up
// component by component: an exact match first, otherwise a match that
// ignores case (DOS names are case-blind); a new file keeps the name as
// written. Long names are allowed. DOS names are CP437, host names UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dos_devices.h"
#include "platform/dos/dos_errors.h"

namespace platform {

// Drive numbers as interrupt 21h function 19h counts them (0 = A:).
constexpr uint8_t DriveC = 2;
constexpr uint8_t DriveZ = 25;
constexpr uint8_t LastDrive = 26;  // drives DOS reports as present (A: to Z:)
constexpr std::size_t MaxDosName = 255;

// The one file of drive Z:.
constexpr std::string_view CommandComName = "COMMAND.COM";

struct DosPath {
  uint16_t error = 0;  // 0; 2 or 3 for a bad name, 3 for a missing
                       // directory on the way, 15 for an invalid drive
  uint8_t drive = DriveC;
  std::string host;  // the host path (drive C:); on Z: the name found
  std::string dos;   // the full DOS name, in the spelling found on disk
  bool exists = false;
  bool isDir = false;
  // A device name (platform/dos/dos_devices.h) in a directory that exists:
  // exists is set, host is empty and dos is the device's name.
  DosDevice device = DosDevice::None;
};

// Resolves a DOS name against the current drive and directory. A missing
// last component is no error (exists = false; host and dos then carry the
// name as written). An empty name gives 2, a name longer than 255
// characters or holding a NUL gives 3. A name DOS cannot hold (wildcards,
// < > | " or control codes) gives 2 in its last component and 3 in a
// directory on the way, so nothing is ever created under it.
DosPath ResolveDosName(std::string_view name);

// The host's name of a file the program named, for a message to the user,
// never an alias: the command-line word it came from, as typed; else the
// host path it resolves to, as found on disk; else (a device, a name on
// another drive) the name as given.
std::string HostNameForMessage(std::string_view dosName);

// Characters no DOS file name holds: * ? < > | " and the control codes.
bool IsBadDosNameChar(uint8_t c);

// Host names that DOS cannot show as they are -- bytes that are not UTF-8,
// characters without a CP437 form, characters no DOS name holds, "\" and
// ":", and the names of DOS's devices ("aux.c"), which would open the
// device -- are shown under an alias: the characters that DOS can hold, a
// tilde and six hexadecimal digits of a hash of the host name, then the
// extension, "€uro.dat" as "uro~A1B2C3.dat". A directory path too long for
// DOS is shown with short aliases of its first components ("abcdef~A1B2C3"
// for a long name) until it fits in MaxDosDirectory characters. Both lead
// back to the host name: in a lookup an alias matches the one entry it
// stands for (never one of two), and a new file created under an alias
// this program was shown gets the host name the alias stands for.
constexpr std::size_t MaxDosDirectory = 200;
std::string DosComponentOfHost(std::string_view hostName);
// Whether DOS is shown the host name as it stands (no alias).
bool ShownAsItIs(std::string_view hostName);
// The DOS form of a command-line word: parts with a CP437 form as they are
// (wildcards and all, for DOS to judge), parts without one as aliases.
std::string HostArgumentToDos(std::string_view word);

// Host path helpers: dir + "/" + name (no doubled slash at the root), and
// the directory a host path lies in.
std::string JoinHostPath(const std::string& dir, const std::string& name);
std::string HostParentPath(const std::string& host);

// A host path in DOS form, "C:\home\user"; a relative one is taken against
// the host's current directory. Names are shown as DosComponentOfHost
// shows them, and a long path is shortened as above.
std::string HostPathToDos(std::string_view hostPath);

// CP437 letters folded to capitals as DOS compares names.
uint8_t DosUpperCase(uint8_t c);
bool DosNamesEqual(std::string_view a, std::string_view b);

// Current drive and directory. The current directory of C: is the host
// process's working directory, so that child programs inherit it; Z: has
// only its root.
uint8_t Int21_19_GetCurrentDrive();
// Selects C: or Z:; other drives are ignored, as DOS ignores an invalid
// one. Returns the number of drives.
uint8_t Int21_0E_SelectDrive(uint8_t drive);
// drive: 0 = current, 1 = A: ... dir is the path without drive and leading
// backslash ("home\user", "" for the root).
DosResult Int21_47_GetCurrentDir(uint8_t drive, std::string& dir);
DosResult Int21_3B_ChangeDir(std::string_view path);
// "C:\home\user" (the current drive's current directory in full).
std::string CurrentDirDos();

// Back to the start: current drive C:.
void ResetDosNames();

}  // namespace platform
