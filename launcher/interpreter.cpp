/*
 * Settles which command interpreter is used: COMSPEC, split into path and arguments, or else
 * COMMAND.COM. An empty ComSpec means none is known, and FindProgram relies on that for empty
 * names.
 */
#include "launcher/run_command.h"

#include "launcher/find_program.h"
#include "launcher/redirections.h"

namespace launcher {

std::string ComSpec;
std::string ComSpecArgs;

namespace {
void SkipBlanks(std::string& s) {
  std::size_t n = 0;
  while (n < s.size() && IsBlank(s[n])) ++n;
  s.erase(0, n);
}
}  // namespace

void LauncherInit() { ComSpec.clear(); }

void DetermineInterpreter() {
  // A path once found stays until LauncherInit clears it; a failed search is repeated at the next
  // call.
  if (!ComSpec.empty()) return;
  ComSpec = EnvironmentValue("COMSPEC");
  ComSpecArgs.clear();
  int16_t kind = NotFound;
  if (!ComSpec.empty()) {
    SkipBlanks(ComSpec);
    std::size_t cut = 0;
    while (cut < ComSpec.size() && !IsDelimiter(ComSpec[cut])) ++cut;
    if (cut < ComSpec.size()) {
      ComSpecArgs = ComSpec.substr(cut);
      ComSpec.resize(cut);
      SkipBlanks(ComSpecArgs);
      if (!ComSpecArgs.empty()) ComSpecArgs += ' ';
    }
    // An empty name here would stand for the interpreter itself.
    kind = ComSpec.empty() ? NotFound : FindProgram(ComSpec);
  }
  // Only a name not found falls back to COMMAND.COM; one that cannot be analysed does not.
  if (kind < 0) {
    ComSpec.clear();
    return;
  }
  if (kind == NotFound) {
    ComSpec = "COMMAND.COM";
    ComSpecArgs.clear();
    if (FindProgram(ComSpec) <= NotFound) ComSpec.clear();
  }
}

}  // namespace launcher
