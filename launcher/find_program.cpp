#include "launcher/find_program.h"

#include <string_view>

#include "launcher/path_analysis.h"
#include "launcher/run_command.h"
#include "platform/dos/dos_env.h"
#include "strutil/strutil.h"

namespace launcher {

namespace {
constexpr std::size_t kMaxName = 255;
constexpr std::size_t kMaxTried = 81;

int16_t KindOfExtension(const std::string& ext) {
  std::string upper = strutil::UpperCase(ext);
  return upper == ".BAT" || upper == ".BTM" ? BatchFile : DirectProgram;
}

// The kind of an analysed name: with an extension what it names, if it is
// there; without one, what the extensions find.
int16_t KindOf(int16_t flags, const std::string& ext, std::string& name) {
  // A written extension is final: no other is tried after it, and anything but .BAT or .BTM counts
  // as a direct program.
  if (flags & HasExt) return (flags & Exists) ? KindOfExtension(ext) : NotFound;
  return TryExtensions(name);
}
}  // namespace

std::string EnvironmentValue(const char* name) {
  std::string value = platform::GetEnv(name);
  if (value.size() > kMaxName) value.resize(kMaxName);
  return value;
}

int16_t TryExtensions(std::string& Name) {
  static constexpr std::string_view kExtensions[] = {".COM", ".EXE", ".BAT", ".BTM"};
  for (std::string_view ext : kExtensions) {
    std::string candidate = Name + std::string(ext);
    if (candidate.size() > kMaxTried) candidate.resize(kMaxTried);
    if (IsExistingFile(candidate)) {
      Name = candidate;
      return ext == ".COM" || ext == ".EXE" ? DirectProgram : BatchFile;
    }
  }
  return NotFound;
}

int16_t FindProgram(std::string& Name) {
  if (Name.empty()) return ComSpec.empty() ? NoInterpreter : Interpreter;
  std::string drive, dir, fileName, ext;
  int16_t flags = AnalysePath(Name, NoDirectoryMatch, drive, dir, fileName, ext, Name);
  if (flags < 0) return flags;
  if ((flags & HasWildcard) || !(flags & HasName)) return MisusedDots;
  int16_t kind = KindOf(flags, ext, Name);
  // A name with a drive or directory says where to look, so PATH is left alone.
  if (kind != NotFound || (flags & (HasDrive | HasDir))) return kind;

  std::string path = EnvironmentValue("PATH");
  std::size_t at = 0;
  // The last entry sets at to size + 1, which ends the loop. With "C:\DOS;D:\" (10 characters) at
  // goes 0, 7, 11; an empty PATH gives one empty entry, which is skipped.
  while (kind == NotFound && at <= path.size()) {
    std::size_t end = path.find(';', at);
    if (end == std::string::npos) end = path.size();
    std::string entry = path.substr(at, end - at);
    at = end + 1;
    if (entry.empty()) continue;
    if (entry.back() != '\\' && entry.back() != '/') entry += '\\';
    std::string candidate = entry + fileName + ext;
    if (candidate.size() > kMaxName) candidate.resize(kMaxName);
    std::string d, di, f, e;
    int16_t found = AnalysePath(candidate, NoDirectoryMatch, d, di, f, e, candidate);
    if (found < 0) continue;  // a directory of PATH that cannot be read
    kind = KindOf(found, ext, candidate);
    if (kind != NotFound) Name = candidate;
  }
  return kind;
}

}  // namespace launcher
