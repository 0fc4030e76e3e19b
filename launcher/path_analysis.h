// Path analysis: a name typed by a user or taken from the environment is
// split into drive, directory, file name and extension, the directory made
// absolute, and what it names looked up on the disk -- without DOS ever
// asking the user about a drive that is not ready.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace launcher {

// Flags of a result of 0 or more.
constexpr int16_t HasWildcard = 0x0001, HasExt = 0x0002, HasName = 0x0004, HasDir = 0x0008, HasDrive = 0x0010,
                  Exists = 0x0020;
// The attribute byte (bit 7 cleared) in the high byte.
constexpr int16_t AttrReadOnlyFlag = 0x0100, AttrDirectoryFlag = 0x1000;
// Error results.
constexpr int16_t DriveUnreadable = -1, NoSuchDirectory = -2, MisusedDots = -3, BadDriveLetter = -4,
                  DirectoryTooLong = -5, CriticalErrorHappened = -6;
// Options bit 0: a name that matches a directory is not taken as one.
constexpr uint16_t NoDirectoryMatch = 0x0001;

constexpr std::size_t MaxDirPart = 66;

// Name may be the same string as FullPath.
int16_t AnalysePath(std::string Name, uint16_t Options, std::string& Drive, std::string& Dir, std::string& FileName,
                    std::string& Ext, std::string& FullPath);

// DOS reports attributes for Name, and it is no directory.
bool IsExistingFile(std::string_view Name);

}  // namespace launcher
