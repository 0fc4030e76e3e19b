/*
 * Turns the host's environment into DOS strings and back, and keeps the DOS strings in emulated
 * memory, in the block that the current PSP names. The strings are not cached: a read parses the
 * block into a list, and a change edits that list and writes the whole block anew. The program's
 * path lies behind the strings, so it counts in the block's size and must be known before a block
 * is written. LoadEnvironment allocates a block; InitDosEnvironment stores the path and arguments,
 * then refills the block in force.
 */
#include "platform/dos/dos_env.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/codepage.h"
#include "platform/dos/dos_memory.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/psp.h"
#include "platform/hardware/memory.h"

extern char** environ;

namespace platform {

namespace {
std::vector<std::string> arguments;
std::string programHost;

constexpr std::string_view TempVariables[] = {"TMP", "TEMP", "TEMP4DOS", "TMPARC"};
constexpr uint32_t SpareBytes = 1024;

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
  // The <= gives the piece behind the last colon its turn; there end is the size, and start = size
  // + 1 ends the loop. "/a::/b" has pieces at 0, 3 and 4, and the empty one adds no separator.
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

// A DOS path in host form: "C:\usr\bin" is "/usr/bin"; a relative one
// keeps its place with "/" for "\".
std::string DosPathToHost(std::string_view dos) {
  // Only a name that resolves on drive C: has a host path to return. Otherwise the drive letter is
  // dropped and the rest merely has its slashes turned: "D:\tmp" then gives "/tmp".
  if (dos.size() >= 2 && dos[1] == ':') {
    DosPath p = ResolveDosName(dos);
    if (!p.error && p.drive == DriveC) return p.host;
    dos.remove_prefix(2);
  }
  std::string out;
  for (char c : Cp437ToUtf8(dos)) out += c == '\\' ? '/' : c;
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
  if (argv0 && std::strchr(argv0, '/')) return std::filesystem::absolute(argv0).lexically_normal().string();
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) return std::string(buf, std::size_t(n));
  return argv0 ? argv0 : "";
}

// The path can be needed before argv is known, as in LoadEnvironment; the null argument then picks
// the kernel's record.
const std::string& ProgramHost() {
  if (programHost.empty()) programHost = ProgramHostPath(nullptr);
  return programHost;
}

// The DOS environment the host's environment gives.
std::vector<std::string> FromHost() {
  std::vector<std::string> env;
  bool hasComspec = false, hasTemp = false;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry = *e;
    std::size_t eq = entry.find('=');
    // Past this line value has at least one character, which value[0] below relies on.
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
    // A PATH of nothing but colons comes out empty. The flags are set only after this test, so a
    // dropped variable does not count as present.
    if (dosValue.empty()) continue;
    if (DosNamesEqual(name, "COMSPEC")) hasComspec = true;
    if (IsTempVariable(name)) hasTemp = true;
    env.push_back(Utf8ToCp437(name) + "=" + dosValue);
  }
  if (!hasComspec) env.insert(env.begin(), "COMSPEC=Z:\\" + std::string(CommandComName));
  if (!hasTemp) env.push_back("TEMP=" + HostPathToDos(HostTempDir()));
  return env;
}

// The closing empty string (1), the count word (2), then the path and the strings, each with its
// zero. "A=B" with the path "C:\X" needs 1 + 2 + 5 + 4 = 12.
uint32_t BlockBytes(const std::vector<std::string>& env, const std::string& path) {
  uint32_t n = 1 + 2 + uint32_t(path.size()) + 1;
  for (const auto& e : env) n += uint32_t(e.size()) + 1;
  return n;
}

uint16_t CurrentEnvironment() { return PeekWord(CurrentPsp(), PspEnvironment); }

// Writes the strings, dropping those at the end that do not fit; false
// when some had to be dropped.
bool WriteBlock(uint16_t segment, uint32_t capacity, std::vector<std::string> env) {
  std::string path = ProgramPathDos();
  bool all = true;
  // The path is counted in each round, so strings give way to it. The cut to capacity further down
  // can act only when no string is left.
  while (!env.empty() && BlockBytes(env, path) > capacity) {
    env.pop_back();
    all = false;
  }
  std::string bytes;
  for (const auto& e : env) bytes.append(e).push_back('\0');
  bytes.push_back('\0');
  bytes.push_back('\1');
  bytes.push_back('\0');
  bytes.append(path).push_back('\0');
  if (bytes.size() > capacity) bytes.resize(capacity);
  // Clears the whole block first, so that nothing of a longer earlier content stays behind the new
  // end.
  FillMemory(Linear(segment, 0), 0, capacity);
  CopyToMemory(Linear(segment, 0), bytes.data(), bytes.size());
  return all;
}

// The memory control block lies one paragraph before its block and gives the size in paragraphs:
// 32 of them are 512 bytes.
uint32_t CapacityOf(uint16_t segment) { return uint32_t(ReadMcb(uint16_t(segment - 1)).size) * 16; }
}  // namespace

// Stops at the first empty string, so the count and the path behind it are not returned. The limit
// ends the reading in a block without that mark and keeps offsets within 16 bits.
std::vector<std::string> EnvironmentStrings(uint16_t segment) {
  std::vector<std::string> out;
  if (segment == 0) return out;
  uint32_t limit = std::min<uint32_t>(CapacityOf(segment), MaxEnvironmentBytes);
  uint32_t at = 0;
  while (at < limit) {
    std::string s;
    while (at < limit && PeekByte(segment, uint16_t(at)) != 0) s += char(PeekByte(segment, uint16_t(at++)));
    ++at;
    if (s.empty()) break;
    out.push_back(std::move(s));
  }
  return out;
}

uint16_t LoadEnvironment() {
  std::vector<std::string> env = FromHost();
  uint32_t bytes = std::min(BlockBytes(env, ProgramPathDos()) + SpareBytes, MaxEnvironmentBytes);
  DosResult r = Int21_48_Allocate(uint16_t(Paragraphs(bytes)));
  if (!r.ok()) return 0;
  uint16_t segment = uint16_t(r.value);
  WriteBlock(segment, CapacityOf(segment), env);
  return segment;
}

void InitDosEnvironment(int argc, char** argv) {
  arguments.clear();
  programHost = ProgramHostPath(argc > 0 && argv ? argv[0] : nullptr);
  for (int i = 1; i < argc && argv; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
  uint16_t segment = CurrentEnvironment();
  if (segment) WriteBlock(segment, CapacityOf(segment), FromHost());
}

std::vector<std::string> DosEnvironment() { return EnvironmentStrings(CurrentEnvironment()); }

std::string GetEnv(std::string_view name) {
  for (const auto& entry : DosEnvironment())
    if (NameIs(entry, name)) return entry.substr(entry.find('=') + 1);
  return {};
}

// Edits a copy and checks the size before writing, so WriteBlock has nothing to drop. An existing
// variable keeps its place but takes the spelling of the name given here. Without a block the
// answer is false too.
bool SetEnv(std::string_view name, std::string_view value) {
  uint16_t segment = CurrentEnvironment();
  if (!segment) return false;
  std::vector<std::string> env = DosEnvironment();
  auto it = std::find_if(env.begin(), env.end(), [&](const std::string& e) { return NameIs(e, name); });
  std::string entry = std::string(name) + "=" + std::string(value);
  if (value.empty()) {
    if (it != env.end()) env.erase(it);
  } else if (it != env.end()) {
    *it = entry;
  } else {
    env.push_back(entry);
  }
  if (BlockBytes(env, ProgramPathDos()) > CapacityOf(segment)) return false;
  return WriteBlock(segment, CapacityOf(segment), env);
}

std::string ProgramPathDos() { return HostPathToDos(ProgramHost()); }

const std::vector<std::string>& CommandLineArgs() { return arguments; }

// The way back from FromHost. A string without '=' is only converted to UTF-8, and empty PATH
// parts are dropped as in PathListToDos.
std::string HostFormOfEnvironmentString(std::string_view dosEntry) {
  std::size_t eq = dosEntry.find('=');
  if (eq == std::string_view::npos) return Cp437ToUtf8(dosEntry);
  std::string_view name = dosEntry.substr(0, eq), value = dosEntry.substr(eq + 1);
  std::string host;
  if (DosNamesEqual(name, "PATH")) {
    std::size_t start = 0;
    while (start <= value.size()) {
      std::size_t end = value.find(';', start);
      if (end == std::string_view::npos) end = value.size();
      std::string_view part = value.substr(start, end - start);
      if (!part.empty()) {
        if (!host.empty()) host += ':';
        host += DosPathToHost(part);
      }
      start = end + 1;
    }
  } else if (IsTempVariable(name)) {
    host = DosPathToHost(value);
  } else {
    host = Cp437ToUtf8(value);
  }
  return Cp437ToUtf8(name) + "=" + host;
}

}  // namespace platform
