// Interrupt 21h directory services over the host file system: delete,
// rename, attributes, directories, the full name and the directory search.
// Names are resolved as platform/dos/dos_names.h describes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_errors.h"
#include "platform/dos/file_identity.h"

namespace platform {

// A read-only file or a directory cannot be deleted (5).
DosResult Int21_41_Delete(std::string_view name);
// Renames or moves a file or directory on the same drive. An existing
// target gives 5, a target on another drive (or another host file system)
// 17.
DosResult Int21_56_Rename(std::string_view oldName, std::string_view newName);
// No DOS service does this: renames a file over an existing one in one step
// of the host (the target is replaced whole or stays as it was, and is
// never missing in between), then commits the directory. A missing target is
// simply created. Fails like 56h, except that an existing target is
// replaced; a read-only target or a directory on either side gives 5. The
// fault hook counts it as a rename.
DosResult ReplaceFile(std::string_view oldName, std::string_view newName);
// ReplaceFile for a program that holds both files open while it puts one
// in the other's place: oldName must still name the file open under
// rebuild, newName the file open under held, and, with a stamp, that file
// must be as it says (no program wrote to it since). Looked at last before
// the rename; otherwise 32, and nothing has moved.
DosResult ReplaceHeldFile(std::string_view oldName, std::string_view newName, uint16_t rebuild, uint16_t held,
                          const FileStamp* stamp);
// The files ReplaceFile replaced are kept open until the program next waits
// for input (the idle service calls this before every wait), so the
// host frees their blocks then rather than inside the replacement.
void LetGoOfReplacedFiles();
// value = attributes.
DosResult Int21_4300_GetAttributes(std::string_view name);
// Read-only, hidden, system and archive; volume and directory bits give 5.
DosResult Int21_4301_SetAttributes(std::string_view name, uint16_t attributes);
DosResult Int21_39_MakeDir(std::string_view name);
DosResult Int21_3A_RemoveDir(std::string_view name);
// The full DOS name ("C:\home\user\FILE.DAT", as spelled on disk).
DosResult Int21_60_Truename(std::string_view name, std::string& full);

// What find first/next leave in the disk transfer area, and the search
// state DOS keeps in its first 21 bytes.
struct FindData {
  uint8_t attributes = 0;
  uint16_t time = 0;  // DOS packed: hours << 11 | minutes << 5 | seconds / 2
  uint16_t date = 0;  // (year - 1980) << 9 | month << 5 | day
  uint32_t size = 0;
  std::string name;  // CP437, as on disk; long names are allowed

  std::vector<std::string> pending;  // names still to report
  std::string directory;             // host directory searched
  uint8_t searchAttributes = 0;
};
// Wildcards "*" and "?" in the last component, matched case-blind, the part
// before the last dot and the extension separately. Hidden, system and
// directory entries are found only when their bits are in attributes.
// Nothing found gives 18, a missing directory 3.
DosResult Int21_4E_FindFirst(std::string_view pattern, uint16_t attributes, FindData& dta);
DosResult Int21_4F_FindNext(FindData& dta);
// Whether a name matches a search pattern, as find first judges it.
bool DosWildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace platform
