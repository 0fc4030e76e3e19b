// The host's kind of command-line options ("--help", "--version", "-h"):
// one table per program says which exist, how many operands each takes
// and which go only with another; everything else that starts with "-"
// is refused. A file whose name starts with "-" is still given as ./-NAME;
// a lone "-" (standard input) is an operand of an option that takes one.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// What a program does for an option, in its own numbering; 0 is "no
// option given": the program reads its operands in its own way.
constexpr int NoOption = 0;

struct ProgramOption {
  std::string_view name;           // "--export", "-h"
  int action;                      // several names may share one action
  int operandCount = 0;            // operands that must follow the option
  std::string_view operands = {};  // their names in the usage: "EVENTS.DAT"
  // Non-zero: a modifier that goes only with this action ("--force").
  int modifies = NoOption;
  std::string_view help = {};  // what it does, for OptionsHelp
};

struct ProgramOptions {
  std::string_view program;  // "PIVARA", as messages name it
  std::span<const ProgramOption> table;
  // Whether the program takes operands of its own without an option (file
  // names), and how many at most (0: any number); a program that does not
  // refuses every operand.
  bool takesOperands = false;
  int mostOperands = 0;
};

struct OptionChoice {
  int action = NoOption;
  std::vector<int> operands;   // indices into the arguments given, in order
  std::vector<int> modifiers;  // actions of the modifiers given
  std::string refusal;         // non-empty: why the command line is refused

  bool Has(int modifier) const;
};

// The option of that exact name, or null.
const ProgramOption* FindOption(const ProgramOptions& options, std::string_view name);

// Reads the arguments (without the program's name; operands are given by
// their index into args, 0 the first argument). At most one action; an
// unknown option, a modifier without its action, two actions, or the wrong
// number of operands gives a refusal.
OptionChoice ChooseOption(const ProgramOptions& options, const std::vector<std::string>& args);
// The same for the process's own arguments; operand indices then count
// from 1, as argv does.
OptionChoice ChooseOption(const ProgramOptions& options, int argc, char** argv);

// Writes "PROGRAM: refusal" as one line to standard error and returns the
// exit code of a refused command line, 2.
int RefuseCommandLine(const ProgramOptions& options, const OptionChoice& choice);
constexpr int RefusedCommandLine = 2;

// The options as a help text, one action a line with all its names, its
// operands and modifiers, and what it does: "  --help, -h   this help".
std::string OptionsHelp(const ProgramOptions& options);

// "PROGRAM VERSION" as one line on standard output; returns 0.
int ShowVersion(std::string_view program, std::string_view version);

}  // namespace rt
