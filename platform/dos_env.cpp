#include "platform/dos_env.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/codepage.h"
#include "platform/dos_names.h"

extern char** environ;

namespace platform {

namespace {
bool ready = false;
std::vector<std::string> environment;
std::vector<std::string> arguments;
// Empty means not worked out yet; ProgramHost then fills it.
std::string programHost;

constexpr std::string_view TempVariables[] = {"TMP", "TEMP", "TEMP4DOS", "TMPARC"};

std::string_view NameOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

bool NameIs(std::string_view entry, std::string_view name) { return DosNamesEqual(NameOf(entry), name); }

bool IsTempVariable(std::string_view name) {
  for (auto t : TempVariables)
    if (DosNamesEqual(name, t)) return true;
  return false;
}

// "/usr/bin:/bin" becomes "C:\usr\bin;C:\bin". Empty entries (the host's
// way of naming the current directory) are dropped: DOS searches the
// current directory first anyway.
std::string PathListToDos(std::string_view list) {
  std::string out;
  std::size_t start = 0;
  // With "/usr/bin:/bin" (13 characters) the entries start at 0 and 9; start then becomes 14 and
  // the loop ends.
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view entry = list.substr(start, end - start);
    if (!entry.empty()) {
      if (!out.empty()) out += ';';
      if (entry[0] == '/') {
        out += HostPathToDos(entry);
      } else {
        for (char c : Utf8ToCp437(entry)) out += c == '/' ? '\\' : c;
      }
    }
    start = end + 1;
  }
  return out;
}

std::string HostTempDir() {
  std::error_code ec;
  auto dir = std::filesystem::temp_directory_path(ec);
  return ec ? std::string("/tmp") : dir.string();
}

// argv[0] as started when it names a path; the kernel's record of the
// executable when the shell found it through PATH.
std::string ProgramHostPath(const char* argv0) {
  // A relative argv[0] is completed from the current directory of this moment, so this has to run
  // before the process changes directory.
  if (argv0 && std::strchr(argv0, '/')) return std::filesystem::absolute(argv0).lexically_normal().string();
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  // readlink adds no terminating zero, so the length has to come from its result.
  if (n > 0) return std::string(buf, std::size_t(n));
  return argv0 ? argv0 : "";
}

void EnsureReady() {
  if (!ready) InitDosEnvironment(0, nullptr);
}
}  // namespace

void InitDosEnvironment(int argc, char** argv) {
  ready = true;
  environment.clear();
  arguments.clear();
  programHost = ProgramHostPath(argc > 0 && argv ? argv[0] : nullptr);
  for (int i = 1; i < argc && argv; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");

  bool hasComspec = false, hasTemp = false;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry = *e;
    std::size_t eq = entry.find('=');
    if (eq == 0 || eq == std::string_view::npos || eq + 1 == entry.size()) continue;  // DOS has no empty variables
    std::string_view name = entry.substr(0, eq), value = entry.substr(eq + 1);
    std::string dosValue;
    if (DosNamesEqual(name, "PATH")) {
      dosValue = PathListToDos(value);
    } else if (IsTempVariable(name) && value[0] == '/') {
      dosValue = HostPathToDos(value);
    } else {
      dosValue = Utf8ToCp437(value);
    }
    if (dosValue.empty()) continue;
    if (DosNamesEqual(name, "COMSPEC")) hasComspec = true;
    if (IsTempVariable(name)) hasTemp = true;
    environment.push_back(Utf8ToCp437(name) + "=" + dosValue);
  }
  if (!hasComspec) environment.insert(environment.begin(), "COMSPEC=Z:\\" + std::string(CommandComName));
  if (!hasTemp) environment.push_back("TEMP=" + HostPathToDos(HostTempDir()));
}

const std::vector<std::string>& DosEnvironment() {
  EnsureReady();
  return environment;
}

std::string GetEnv(std::string_view name) {
  EnsureReady();
  for (const auto& entry : environment)
    if (NameIs(entry, name)) return entry.substr(entry.find('=') + 1);
  return {};
}

std::string ProgramPathDos() {
  EnsureReady();
  return HostPathToDos(programHost);
}

const std::vector<std::string>& CommandLineArgs() {
  EnsureReady();
  return arguments;
}

}  // namespace platform
