#include "launcher/run_command.h"

#include "launcher/child_run.h"
#include "launcher/find_program.h"
#include "launcher/redirections.h"
#include "launcher/swap_media.h"
#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_files.h"
#include "platform/machine.h"
#include "runtime/exec.h"
#include "runtime/heap.h"
#include "strutil/strutil.h"

namespace launcher {

uint16_t LauncherResult = 0;

namespace {
const bool resultReset = platform::ResetAtPowerOn("launcher/run_command", [] { LauncherResult = 0; });
}  // namespace

namespace {
constexpr uint32_t kLeastHeap = 4096;
constexpr uint16_t kAllMedia = SwapToEms | SwapToXms | SwapToFile | NoPreallocOnNetwork;

void SkipLeading(std::string& s) {
  std::size_t n = 0;
  while (n < s.size() && s[n] == ' ') ++n;
  s.erase(0, n);
}

// A name DOS reports attributes for that is neither a directory nor a
// volume label.
bool IsFileEntry(const std::string& name) {
  platform::DosResult r = platform::Int21_4300_GetAttributes(name);
  return r.ok() && !(r.value & (platform::AttrDirectory | platform::AttrVolume));
}

// The program word as written, else in each directory of PATH: the name
// found (the directory as PATH writes it), or empty.
std::string FindAlongPath(const std::string& word) {
  if (IsFileEntry(word)) return word;
  std::string path = EnvironmentValue("PATH");
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find(';', at);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(at, end - at);
    at = end + 1;
    if (!dir.empty() && dir.back() != ':' && dir.back() != '\\') dir += '\\';
    if (IsFileEntry(dir + word)) return dir + word;
  }
  return {};
}

// A run of a program chosen by RunCommand: with swapping through
// ExecProgram, or plainly for a pipe. For a pipe the interpreter is the
// one COMSPEC names, its options in front of the parameters.
uint16_t Run(bool piped, const std::string& program, const std::string& parameters, uint16_t flags) {
  if (!piped) return ExecProgram(program, parameters, flags);
  std::string runs = program, tail = parameters;
  if (program.empty()) {
    std::string options;
    SplitInterpreter(EnvironmentValue("COMSPEC"), runs, options);
    if (!options.empty()) tail = options + " " + tail;
  }
  if (tail.size() > MaxCommandTail) return CommandLineTooLong;
  return RunWithoutSwapping(runs, tail);
}

uint16_t Choose(const std::string& line, bool piped) {
  std::string command = line;
  SkipLeading(command);
  std::size_t blank = command.find(' ');
  std::string word = command.substr(0, blank);
  // The parameters follow the word and the one character behind it.
  std::string parameters = blank == std::string::npos ? std::string() : command.substr(blank + 1);
  auto throughInterpreter = [&] { return Run(piped, "", "/C " + command, kAllMedia | HiddenSwapFile); };

  if (word.find('.') != std::string::npos) {
    if (strutil::UpperCase(command).find(".BTM") != std::string::npos) return throughInterpreter();
    if (word.find('\\') != std::string::npos)
      return Run(piped, word, parameters, kAllMedia | HiddenSwapFile | XmsFirst);
    std::string found = FindAlongPath(word);
    if (found.empty()) return throughInterpreter();
    return Run(piped, found, parameters, kAllMedia | HiddenSwapFile);
  }
  if (command.empty()) {
    // The interpreter COMSPEC names, with the options written behind it.
    std::string interpreter, options;
    SplitInterpreter(EnvironmentValue("COMSPEC"), interpreter, options);
    return Run(piped, interpreter, options, kAllMedia | HiddenSwapFile | XmsFirst);
  }
  return throughInterpreter();
}
}  // namespace

uint16_t ExecProgram(std::string Program, std::string Parameters, uint16_t SwapFlags) {
  DetermineInterpreter();
  int16_t kind = FindProgram(Program);
  if (kind <= NotFound) return uint16_t(ProgramNotFound + uint16_t(-kind));
  if (kind == BatchFile || kind == Interpreter) {
    if (ComSpec.empty()) return InterpreterUnknown;
    Parameters = kind == BatchFile ? ComSpecArgs + "/C " + Program + " " + Parameters : ComSpecArgs + Parameters;
    Program = ComSpec;
  }
  Redirections names;
  uint16_t result;
  std::size_t at = Parameters.find_first_of("<>");
  if (at != std::string::npos && !ParseRedirections(Parameters, at, names)) {
    result = FaultyRedirection;
  } else if (Parameters.size() > MaxCommandTail) {
    result = CommandLineTooLong;
  } else {
    result = SwapAndRun(Program, Parameters, SwapFlags, names);
  }
  FreeRedirections(names);
  return result;
}

uint16_t RunCommand(const std::string& CommandLine) {
  if (rt::MaxAvail() < kLeastHeap) return LauncherResult = HeapTooSmall;
  bool redirected = CommandLine.find_first_of("<>") != std::string::npos;
  bool piped = CommandLine.find('|') != std::string::npos;
  // The heap above what is in use goes back to DOS while the child runs;
  // a pipe's plain EXEC finds no memory otherwise, whatever it redirects.
  bool shrink = !redirected || piped;
  if (shrink) {
    if (uint16_t error = rt::ShrinkToHeapTop()) return LauncherResult = error;
  }
  uint16_t result = Choose(CommandLine, piped);
  if (shrink) {
    if (uint16_t error = rt::GrowToHeapEnd()) result = error;
  }
  return LauncherResult = result;
}

}  // namespace launcher
