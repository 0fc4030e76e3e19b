#include "errreport/plain_words.h"

#include <sys/stat.h>

#include <cerrno>

#include "errreport/reporter.h"
#include "platform/codepage.h"
#include "platform/dos/dos_file_kinds.h"
#include "platform/dos/dos_names.h"
#include "platform/machine.h"
#include "runtime/program_end.h"

namespace errreport {

std::string PlainFileKind = "a file";
int PlainRecordSize = 0;

namespace {
const bool plainFileKindReset = platform::ResetAtPowerOn("errreport/plain_words", [] {
  PlainFileKind = "a file";
  PlainRecordSize = 0;
});
}  // namespace

namespace {

struct Words {
  int number;
  const char* words;
};
constexpr Words Table[] = {
    {0, "a test of the error report"},
    {1, "unknown DOS function"},
    {2, "no such file"},
    {3, "a directory on its path does not exist"},
    {4, "too many open files"},
    {5, "access denied"},
    {6, "invalid file handle"},
    {12, "invalid file access code"},
    {15, "no such drive"},
    {16, "the current directory cannot be removed"},
    {17, "not on the same drive"},
    {18, "no more files"},
    {21, "the drive is not ready (no disk in it)"},
    {25, "seek error"},
    {29, "write fault"},
    {30, "read fault"},
    // A second program holds the file, or changed it under a deletion.
    {32, "in use or changed by another program"},
    {80, "exists already"},
    {100, "no whole record in the file"},
    {101, "could not be written (is the disk full?)"},
    {102, "no file assigned"},
    {103, "file not open"},
    {104, "file not open for reading"},
    {105, "file not open for writing"},
    {106, "not a number"},
    {150, "the disk is write-protected"},
    {151, "unknown unit"},
    {152, "the drive is not ready (no disk in it)"},
    {153, "unknown command"},
    {154, "data error (CRC)"},
    {155, "bad request"},
    {156, "seek error"},
    {157, "unknown media type"},
    {158, "sector not found"},
    {159, "the printer is out of paper"},
    {160, "write fault"},
    {161, "read fault"},
    {162, "hardware failure"},
    {200, "division by zero"},
    {201, "a value out of its range"},
    {202, "stack overflow"},
    {203, "out of memory"},
    {204, "invalid pointer operation"},
    {205, "floating-point overflow"},
    {206, "floating-point underflow"},
    {207, "invalid floating-point operation"},
    {208, "overlay manager not installed"},
    {209, "overlay file read error"},
    {210, "object not initialised"},
    {211, "abstract method called"},
    {212, "stream registration error"},
    {213, "collection index out of range"},
    {214, "collection overflow"},
    {215, "arithmetic overflow"},
    {216, "memory access out of bounds"},
};

constexpr int AccessDenied = 5;
constexpr int ReadPastEnd = 100;
bool IsDosError(int number) { return number >= 1 && number <= 99; }

// Why DOS refused the file, as far as the host shows it. A DOS device
// (NUL, CON, COM1, nul.dat) has no host file at all.
std::string WhyDenied(const platform::DosPath& path) {
  std::string notOurs = ", not " + PlainFileKind;
  if (path.device != platform::DosDevice::None) return "is a device" + notOurs;
  switch (platform::KindOfHostFile(path.host)) {
    case platform::HostFileKind::Directory: return "is a directory" + notOurs;
    case platform::HostFileKind::Pipe: return "is a pipe" + notOurs;
    case platform::HostFileKind::Socket: return "is a socket" + notOurs;
    case platform::HostFileKind::Device: return "is a device" + notOurs;
    case platform::HostFileKind::TooLong: return "is 4 GiB or longer, more than a DOS file can hold";
    case platform::HostFileKind::ReadOnly: return "may not be written (no permission, or a read-only file system)";
    case platform::HostFileKind::Missing: return "cannot be created there (no permission, or a read-only file system)";
    case platform::HostFileKind::Plain: break;
  }
  return "access denied";
}

// A file that holds a whole record was read past its end: it held more
// when the program counted its records.
bool ShortenedMeanwhile(const std::string& host) {
  struct stat st;
  return PlainRecordSize > 0 && stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= PlainRecordSize;
}
// The file as the user named it: a command-line word as typed, and so a
// name typed into a dialog (relative to the current directory, as the
// import's name) or a device; any other under its host path.
std::string FileAsNamed(const std::string& dosFile) {
  std::string shown = platform::HostNameForMessage(dosFile);
  bool relative = !(dosFile.size() >= 2 && dosFile[1] == ':') && dosFile[0] != '\\' && dosFile[0] != '/';
  if (relative && !shown.empty() && shown[0] == '/') return platform::Cp437ToUtf8(dosFile);
  return shown;
}
}  // namespace

std::string PlainWords(int number, const std::string& dosFile) {
  if (!dosFile.empty()) {
    if (number == AccessDenied) return WhyDenied(platform::ResolveDosName(dosFile));
    if (number == ReadPastEnd && ShortenedMeanwhile(platform::ResolveDosName(dosFile).host))
      return "read past the end of the file; another program may have shortened it";
    // DOS says "not found" of a name it could never hold.
    bool badName = false;
    for (char c : dosFile) badName = badName || platform::IsBadDosNameChar(uint8_t(c));
    if (badName && (number == 2 || number == 3)) return "no DOS name may hold * ? < > | \" or control codes";
  }
  for (const Words& w : Table)
    if (w.number == number) return w.words;
  return "unknown error";
}

std::string PlainWordsAndNumber(int number, const std::string& dosFile) {
  return PlainWords(number, dosFile) + (IsDosError(number) ? " (DOS error " : " (run-time error ") +
         std::to_string(number) + ")";
}

std::string PlainReportLine() {
  std::string line = ReporterConfig.ProgramName.str();
  if (line.empty()) line = program_invocation_short_name;
  line += ": ";
  if (!rt::ErrorFile.empty()) line += FileAsNamed(rt::ErrorFile) + ": ";
  line += PlainWords(rt::ErrorNumber, rt::ErrorFile);
  if (IsDosError(rt::ErrorNumber)) line += " (DOS error " + std::to_string(rt::ErrorNumber) + ")";
  else line += " (run-time error " + std::to_string(rt::ErrorNumber) + " at " + rt::AddressText(rt::ErrorAddress) + ")";
  return line;
}

}  // namespace errreport
