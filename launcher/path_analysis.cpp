#include "launcher/path_analysis.h"

#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_vectors.h"
#include "platform/dos/dta.h"
#include "platform/dos/program_block.h"
#include "platform/hardware/interrupts.h"
#include "platform/machine.h"

namespace launcher {

namespace {
bool criticalErrorSeen = false;
const bool criticalErrorReset = platform::ResetAtPowerOn("launcher/path_analysis", [] { criticalErrorSeen = false; });

// The analysis's own critical-error handler: note it, answer "ignore".
void NoteCriticalError(platform::Registers& r) {
  criticalErrorSeen = true;
  r.setAl(0);
}

bool IsSlash(char c) { return c == '\\' || c == '/'; }
bool IsWild(char c) { return c == '?' || c == '*'; }

// Every way out of the analysis: a critical error seen on the way wins over
// the result, a failure leaves no full path, and the handler found at the
// start goes back into the vector.
int16_t Finish(int16_t result, std::string& FullPath, platform::FarPtr savedVector) {
  // This replacement comes first so that the test below also clears FullPath after a critical
  // error.
  if (criticalErrorSeen) result = CriticalErrorHappened;
  if (result < 0) FullPath.clear();
  platform::Int21_25_SetVector(0x24, savedVector);
  return result;
}

// Dropping bit 7 keeps the sum non-negative, as negative results mean errors: attribute 11h gives
// 1100h, directory and read-only.
int16_t HighByte(uint16_t attributes) { return int16_t((attributes & 0x7F) << 8); }
}  // namespace

int16_t AnalysePath(std::string Name, uint16_t Options, std::string& Drive, std::string& Dir, std::string& FileName,
                    std::string& Ext, std::string& FullPath) {
  platform::FarPtr saved = platform::Int21_35_GetVector(0x24);
  platform::Int21_25_SetVector(0x24, platform::PlaceCode(NoteCriticalError, 16));
  criticalErrorSeen = false;
  int16_t flags = 0;
  Dir.clear();
  FileName.clear();
  Ext.clear();

  std::size_t at = 0;
  while (at < Name.size() && (Name[at] == ' ' || Name[at] == '\t')) ++at;
  std::string_view name = std::string_view(Name).substr(at);

  char letter;
  if (name.size() >= 2 && name[1] == ':') {
    letter = char(uint8_t(name[0]) & ~0x20);
    if (uint8_t(letter) < 0x41 || uint8_t(letter) > 0x60) return Finish(BadDriveLetter, FullPath, saved);
    flags |= HasDrive;
    name.remove_prefix(2);
  } else {
    letter = char('A' + platform::Int21_19_GetCurrentDrive());
  }
  Drive = std::string(1, letter) + ":";

  std::string current;
  if (!platform::Int21_47_GetCurrentDir(uint8_t(letter & 0x1F), current).ok() || criticalErrorSeen)
    return Finish(DriveUnreadable, FullPath, saved);
  std::string savedDir = Drive + "\\" + current;
  Dir = "\\" + current;
  if (!IsSlash(Dir.back())) Dir += '\\';

  if (!name.empty()) {
    std::size_t cut = name.find_last_of("\\/");
    std::size_t dirPart = 0;
    if (cut != std::string_view::npos) {
      dirPart = cut + 1;
      if (dirPart > MaxDirPart) return Finish(DirectoryTooLong, FullPath, saved);
      flags |= HasDir;
      Dir = std::string(name.substr(0, dirPart));
      name.remove_prefix(dirPart);
    }
    if (name == "." || name.substr(0, 2) == "..") {
      flags |= HasDir;
      std::size_t dots = name.find_first_not_of('.');
      if (dots != std::string_view::npos) return Finish(MisusedDots, FullPath, saved);
      std::string more = name.size() == 1 ? ".\\" : "";
      for (std::size_t i = 1; i < name.size(); ++i) more += "..\\";
      if (more.size() > MaxDirPart - dirPart) return Finish(DirectoryTooLong, FullPath, saved);
      Dir += more;
      name = {};
    }
    std::size_t i = 0;
    while (i < name.size() && name[i] != '.') {
      if (FileName.size() < 8) {
        FileName += name[i];
        flags |= HasName;
        if (IsWild(name[i])) flags |= HasWildcard;
      }
      ++i;
    }
    if (i < name.size()) {
      flags |= HasExt;
      Ext.assign(1, '.');
      for (++i; i < name.size() && Ext.size() < 4; ++i) {
        Ext += name[i];
        if (IsWild(name[i])) flags |= HasWildcard;
      }
    }
    if (flags & HasDir) {
      std::string target = Drive + Dir;
      if (target.size() > 3 && IsSlash(target.back())) target.pop_back();
      bool ok = platform::Int21_3B_ChangeDir(target).ok() && !criticalErrorSeen;
      std::string back;
      ok = ok && platform::Int21_47_GetCurrentDir(uint8_t(letter & 0x1F), back).ok() && !criticalErrorSeen;
      if (ok) Dir = back.empty() ? "\\" : "\\" + back + "\\";
      platform::Int21_3B_ChangeDir(savedDir);
      if (!ok) return Finish(NoSuchDirectory, FullPath, saved);
    }
  }

  if (!(flags & HasWildcard)) {
    if (!(flags & (HasName | HasExt))) {
      flags |= AttrDirectoryFlag;
      std::string dir = Drive + Dir;
      dir.pop_back();
      if (dir.back() != ':') {
        platform::DosResult a = platform::Int21_4300_GetAttributes(dir);
        if (!a.ok() || criticalErrorSeen) return Finish(NoSuchDirectory, FullPath, saved);
        flags = int16_t((flags & 0x00FF) | HighByte(uint16_t(a.value)));
      }
    } else {
      // The search writes into a DTA of the analysis's own.
      static const uint16_t ownDta = platform::ReserveDataBytes(platform::DtaSize);
      platform::FarPtr callers = platform::Int21_2F_GetDta();
      platform::Int21_1A_SetDta(platform::DataAddress(ownDta));
      platform::DosResult found = platform::Int21_4E_FindFirst(Drive + Dir + FileName + Ext, 0x16);
      platform::Int21_1A_SetDta(callers);
      if (found.ok() && !criticalErrorSeen) {
        uint8_t attr = platform::DataBytes(ownDta)[platform::DtaAttribute];
        if (attr & platform::AttrDirectory) {
          if (!(Options & NoDirectoryMatch)) {
            Dir += std::string(reinterpret_cast<const char*>(platform::DataBytes(ownDta) + platform::DtaName)) + "\\";
            FileName.clear();
            Ext.clear();
            flags = int16_t((flags & ~(HasName | HasExt) & 0x00FF) | HasDir | HighByte(attr));
          }
        } else {
          flags = int16_t((flags & 0x00FF) | Exists | HighByte(attr));
        }
      }
    }
  }
  FullPath = Drive + Dir + FileName + Ext;
  return Finish(flags, FullPath, saved);
}

bool IsExistingFile(std::string_view Name) {
  platform::DosResult r = platform::Int21_4300_GetAttributes(Name);
  return r.ok() && !(r.value & platform::AttrDirectory);
}

}  // namespace launcher
