// The launcher's readers of names and command lines over any text, on a
// small tree of directories and programs: AnalysePath, FindProgram and
// ParseRedirections give one of their defined results, parts that fit
// together, and leave the current directory, the disk transfer area, the
// critical-error vector and the heap as they found them.
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "launcher/find_program.h"
#include "launcher/path_analysis.h"
#include "launcher/redirections.h"
#include "launcher/run_command.h"
#include "platform/dos/dos_env.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_vectors.h"
#include "platform/dos/dta.h"
#include "platform/hardware/interrupts.h"
#include "runtime/heap.h"
#include "runtime/program_end.h"

namespace {

namespace fs = std::filesystem;

// WORK is the current directory; PATH leads through a missing directory to
// BIN and TOOLS.
void MakeTree() {
  // The tree and the current directory are set up for the first input only. Later inputs rely on
  // every call leaving WORK current, which the comparison of the surroundings enforces.
  static bool made = false;
  if (made) return;
  made = true;
  const fs::path root = fuzzsupport::Scratch().host();
  for (const char* d : {"WORK/SUB", "BIN", "TOOLS", "TEMP"}) fs::create_directories(root / d);
  // The programs cover the extensions EXE, COM, BAT and BTM; DATA.TXT is a file that exists
  // without being a program.
  for (const char* f : {"WORK/HERE.EXE", "WORK/DATA.TXT", "WORK/SUB/MAKE.BAT", "BIN/LIST.COM", "BIN/TOOL.EXE",
                        "BIN/GO.BTM", "TOOLS/SETUP.BAT", "TOOLS/COMMAND.COM"})
    std::ofstream(root / f) << "x";
  fs::current_path(root / "WORK");
}

bool Wildcards(const std::string& s) { return s.find_first_of("?*") != std::string::npos; }

// What no call may change.
struct Surroundings {
  // The initializers take the snapshot, so constructing a Surroundings records the present state
  // and two of them compare member by member.
  std::string dir = platform::CurrentDirDos();
  platform::FarPtr dta = platform::Int21_2F_GetDta();
  platform::FarPtr criticalError = platform::Int21_35_GetVector(0x24);
  uint32_t heap = rt::MemAvail();
  bool operator==(const Surroundings&) const = default;
};

void CheckAnalysis(const std::string& name, uint16_t options) {
  std::string drive, dir, file, ext, full;
  const int16_t r = launcher::AnalysePath(name, options, drive, dir, file, ext, full);
  // Negative results are errors, with CriticalErrorHappened the lowest of them; anything else is a
  // set of flags.
  if (r < 0) {
    FUZZ_CHECK(r >= launcher::CriticalErrorHappened, "an error code beyond the defined ones: " + std::to_string(r));
    FUZZ_CHECK(full.empty(), "a full path after an error");
    return;
  }
  // The mask leaves out bits 6, 7 and 15, so a result of 0x40 fails.
  FUZZ_CHECK((r & ~0x7F3F) == 0, "flags beyond the defined ones: " + std::to_string(r));
  FUZZ_CHECK(full == drive + dir + file + ext, "the full path is not its parts: " + full);
  // 0x41 to 0x60 are 32 values, the letters A to Z and the six codes after them, so drives beyond
  // Z: pass.
  FUZZ_CHECK(drive.size() == 2 && drive[1] == ':' && drive[0] >= 0x41 && drive[0] <= 0x60,
             "a drive of another form: " + drive);
  // The root, a single backslash, satisfies both ends at once.
  FUZZ_CHECK(!dir.empty() && dir.front() == '\\' && dir.back() == '\\', "a directory of another form: " + dir);
  FUZZ_CHECK(file.size() <= 8, "a file name of " + std::to_string(file.size()) + " characters");
  // Four characters because the dot belongs to the extension; the name before it has at most 8.
  FUZZ_CHECK(ext.empty() || (ext[0] == '.' && ext.size() <= 4), "an extension of another form: " + ext);
  FUZZ_CHECK(bool(r & launcher::HasName) == !file.empty(), "the name flag and the name disagree");
  FUZZ_CHECK(bool(r & launcher::HasExt) == !ext.empty(), "the extension flag and the extension disagree");
  FUZZ_CHECK(bool(r & launcher::HasWildcard) == Wildcards(file + ext), "the wildcard flag and the name disagree");
  // Checked against a second opinion: the full path must also be a file for IsExistingFile.
  if (r & launcher::Exists) {
    FUZZ_CHECK(!(r & launcher::AttrDirectoryFlag), "an existing file that is a directory");
    FUZZ_CHECK(launcher::IsExistingFile(full), "Exists for a name that is no file: " + full);
  }
}

// Takes a copy because FindProgram puts the path it found into its argument; the checks below look
// at that path, not at the text given.
void CheckFinding(std::string name) {
  const int16_t kind = launcher::FindProgram(name);
  FUZZ_CHECK(kind >= launcher::NoInterpreter && kind <= launcher::Interpreter,
             "a kind beyond the defined ones: " + std::to_string(kind));
  // The other kinds do not promise a file of their own, so there is nothing more to compare.
  if (kind != launcher::DirectProgram && kind != launcher::BatchFile) return;
  FUZZ_CHECK(launcher::IsExistingFile(name), "found a program that is no file: " + name);
  const std::size_t dot = name.find_last_of('.'), slash = name.find_last_of('\\');
  // A dot counts only after the last backslash: C:\A.B\RUN has no extension, C:\A.B\RUN.BAT has
  // .BAT.
  std::string ext = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? name.substr(dot) : "";
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  const bool batch = ext == ".BAT" || ext == ".BTM";
  // Works both ways: a batch extension must give BatchFile, and any other must give DirectProgram.
  FUZZ_CHECK(batch == (kind == launcher::BatchFile), "the kind does not go with the extension: " + name);
}

void CheckRedirections(std::string parameters) {
  // The parser starts at the first redirection sign, so a text without one is not a case for it.
  const std::size_t at = parameters.find_first_of("<>");
  if (at == std::string::npos) return;
  const uint32_t heap = rt::MemAvail();
  launcher::Redirections names{};
  const bool ok = launcher::ParseRedirections(parameters, at, names);
  for (platform::FarPtr p : {names.InName, names.OutName, names.ErrName}) {
    if (p.IsNull()) continue;
    std::string stored = launcher::RedirectionName(p);
    // A stored name may carry one leading '>' as a mark; >LOG is checked as LOG, and a lone >
    // fails as empty.
    if (!stored.empty() && stored[0] == '>') stored.erase(0, 1);
    FUZZ_CHECK(!stored.empty(), "an empty redirection name kept");
    for (char c : stored) FUZZ_CHECK(!launcher::IsDelimiter(c), "a name with a delimiter: " + stored);
  }
  // clang-format off
  if (ok) FUZZ_CHECK(parameters.find_first_of("<>") == std::string::npos, "a redirection left in the parameters: " + parameters);
  // clang-format on
  launcher::FreeRedirections(names);
  // The names are freed after a refused parse as well, so the heap must balance whether or not the
  // parser accepted the text.
  FUZZ_CHECK(rt::MemAvail() == heap, "heap memory not given back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzzsupport::ByteReader in(data, size);
  fuzzsupport::FreshInput();
  MakeTree();
  const std::string& root = fuzzsupport::Scratch().dos();
  // The path mixes the awkward forms: a directory that does not exist, an empty entry between two
  // semicolons, and entries with and without a closing backslash.
  platform::SetEnv("PATH", root + "\\MISSING;;" + root + "\\BIN;" + root + "\\TOOLS\\");
  platform::SetEnv("COMSPEC", root + "\\TOOLS\\COMMAND.COM");
  launcher::ComSpec.clear();

  // The low two bits pick the check and bit 7 is the option for AnalysePath: 0x84 analyses the
  // text with options 1.
  const uint8_t mode = in.Byte();
  // Names are DOS strings: at most 255 characters.
  const std::string text = in.Take(255);
  // Taken after the tree, the environment and ComSpec are set, so that only the call under test
  // can make a difference.
  const Surroundings before;
  try {
    switch (mode % 4) {
      case 0: CheckAnalysis(text, mode >> 7); break;
      case 1: CheckFinding(text); break;
      case 2: CheckRedirections(text); break;
      // The answer is not looked at; this case tests that the call returns and leaves the
      // surroundings alone.
      default: launcher::IsExistingFile(text); break;
    }
  } catch (const rt::ProgramEnd& end) {
    // No text may end the program, so unlike a refused drop file every program end counts as a
    // failure here.
    fuzzsupport::Fail(__FILE__, __LINE__, "run-time error " + std::to_string(end.code));
  }
  FUZZ_CHECK(Surroundings() == before, "the current directory, the transfer area, the vector or the heap changed");
  return 0;
}
