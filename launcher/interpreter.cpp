#include "launcher/find_program.h"
#include "launcher/redirections.h"
#include "launcher/run_command.h"
#include "platform/machine.h"

namespace launcher {

std::string ComSpec;
std::string ComSpecArgs;

namespace {
const bool comSpecReset = platform::ResetAtPowerOn("launcher/interpreter", [] {
  ComSpec.clear();
  ComSpecArgs.clear();
});
}  // namespace

namespace {
void SkipBlanks(std::string& s) {
  std::size_t n = 0;
  while (n < s.size() && IsBlank(s[n])) ++n;
  s.erase(0, n);
}
}  // namespace

void LauncherInit() { ComSpec.clear(); }

void SplitInterpreter(std::string Value, std::string& Name, std::string& Options) {
  SkipBlanks(Value);
  std::size_t cut = 0;
  while (cut < Value.size() && !IsDelimiter(Value[cut])) ++cut;
  Options = Value.substr(cut);
  SkipBlanks(Options);
  Value.resize(cut);
  Name = Value;
}

void DetermineInterpreter() {
  if (!ComSpec.empty()) return;
  std::string value = EnvironmentValue("COMSPEC");
  ComSpecArgs.clear();
  int16_t kind = NotFound;
  if (!value.empty()) {
    SplitInterpreter(value, ComSpec, ComSpecArgs);
    if (!ComSpecArgs.empty()) ComSpecArgs += ' ';
    // A value of options or blanks alone names no interpreter: the empty
    // name finds none (ComSpec being empty), and that is not the missing
    // COMSPEC that COMMAND.COM stands in for.
    kind = FindProgram(ComSpec);
  }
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
