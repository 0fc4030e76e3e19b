#include "platform/drivers/command_com.h"

#include <cstdlib>

#include "platform/codepage.h"
#include "platform/dos/command_tail.h"
#include "platform/dos/dos_exec.h"
#include "platform/dos/dos_names.h"

namespace platform {

namespace {
std::string ShellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

bool EndsWithCaseBlind(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && DosNamesEqual(s.substr(s.size() - end.size()), end);
}

// The host file a DOS name leads to, if it names an existing file.
bool ExistingHostFile(std::string_view word, std::string& host) {
  if (word.empty()) return false;
  DosPath p = ResolveDosName(word);
  if (p.error || !p.exists || p.isDir || p.drive != DriveC) return false;
  host = p.host;
  return true;
}

std::string InteractiveShell() {
  const char* shell = std::getenv("SHELL");
  return shell && *shell ? shell : "/bin/sh";
}

}  // namespace

std::vector<std::string> CommandComArguments(std::string_view tail) {
  // Find /C among the leading words; everything before it is an option.
  std::size_t i = 0;
  while (true) {
    while (i < tail.size() && CommandTailBlank(tail[i])) ++i;
    if (i >= tail.size()) return {InteractiveShell()};
    if (i + 1 < tail.size() && tail[i] == '/' && (tail[i + 1] == 'C' || tail[i + 1] == 'c') &&
        (i + 2 == tail.size() || CommandTailBlank(tail[i + 2]))) {
      i += 2;
      break;
    }
    if (tail[i] != '/') return {InteractiveShell()};  // no /C: an interactive shell, as DOS's /P or /E alone
    while (i < tail.size() && !CommandTailBlank(tail[i])) ++i;
  }
  std::string_view line = tail.substr(i);
  while (!line.empty() && CommandTailBlank(line.front())) line.remove_prefix(1);
  std::size_t wordEnd = 0;
  while (wordEnd < line.size() && !CommandTailBlank(line[wordEnd]) && line[wordEnd] != '<' && line[wordEnd] != '>' &&
         line[wordEnd] != '|')
    ++wordEnd;
  std::string_view word = line.substr(0, wordEnd), rest = line.substr(wordEnd);
  std::string host;
  if (ExistingHostFile(word, host)) {
    if (EndsWithCaseBlind(word, ".BAT") || EndsWithCaseBlind(word, ".BTM")) {
      std::vector<std::string> argv{"/bin/sh", host};
      for (auto& a : SplitCommandTail(rest)) argv.push_back(Cp437ToUtf8(a));
      return argv;
    }
    // The program gets its words as DOS would hand them over, every
    // character kept (the shell would eat backslashes); the interpreter's
    // redirections and pipes stay the shell's.
    std::string command = ShellQuoted(host);
    for (const CommandTailToken& t : CommandTailTokens(rest, true))
      command += " " + (t.isOperator ? t.text : ShellQuoted(Cp437ToUtf8(t.text)));
    return {"/bin/sh", "-c", command};
  }
  return {"/bin/sh", "-c", Cp437ToUtf8(line)};
}

void InstallCommandCom() { SetInterpreter(CommandComArguments); }

}  // namespace platform
