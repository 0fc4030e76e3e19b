/*
 * Turns a command line into an OptionChoice by looking each argument up in the program's table,
 * and builds the texts that go with it. ChooseOption first sorts the arguments into one action,
 * modifiers and operands, and only then checks that they fit together, so options and operands may
 * come in any order. A refusal is returned as text in the choice; RefuseCommandLine prints it.
 * OptionsHelp builds its lines from the same table.
 */
#include "runtime/program_options.h"

#include <algorithm>
#include <cstdio>

namespace rt {

namespace {
std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// "PIVARA --import-text EVENTS.TOML EVENTS.DAT [--force]"
std::string Usage(const ProgramOptions& options, const ProgramOption& option) {
  std::string usage = std::string(options.program) + " " + std::string(option.name);
  if (!option.operands.empty()) usage += " " + std::string(option.operands);
  for (const ProgramOption& o : options.table)
    if (o.modifies == option.action) usage += " [" + std::string(o.name) + "]";
  return usage;
}

// Several names may share an action; the first in the table stands for it in messages.
const ProgramOption* FirstOfAction(const ProgramOptions& options, int action) {
  for (const ProgramOption& o : options.table)
    if (o.action == action) return &o;
  return nullptr;
}
}  // namespace

bool OptionChoice::Has(int modifier) const {
  return std::find(modifiers.begin(), modifiers.end(), modifier) != modifiers.end();
}

const ProgramOption* FindOption(const ProgramOptions& options, std::string_view name) {
  for (const ProgramOption& o : options.table)
    if (o.name == name) return &o;
  return nullptr;
}

OptionChoice ChooseOption(const ProgramOptions& options, const std::vector<std::string>& args) {
  OptionChoice choice;
  const ProgramOption* action = nullptr;
  std::vector<const ProgramOption*> modifiers;
  auto refuse = [&](std::string why) {
    // Starting afresh drops operands and modifiers gathered so far, so a refused choice holds its
    // reason and nothing else.
    choice = OptionChoice{};
    choice.refusal = std::move(why);
    return choice;
  };

  auto unknown = [&](const std::string& arg) {
    std::string why = "unknown option " + Quoted(arg);
    if (options.takesOperands) why += "; a file of that name is given as ./" + arg;
    return refuse(why);
  };
  // A lone "-", the usual name of standard input, is an operand of an
  // option; the program's own operands are files, where it stays refused.
  bool loneDash = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty argument counts as an operand, and so does ./-NAME, as it starts with a dot.
    if (arg.empty() || arg[0] != '-' || arg == "-") {
      // Only noted here, because the option that takes it may still follow.
      loneDash = loneDash || arg == "-";
      choice.operands.push_back(int(i));
      continue;
    }
    const ProgramOption* option = FindOption(options, arg);
    if (!option) return unknown(arg);
    if (option->modifies != NoOption) {
      modifiers.push_back(option);
      continue;
    }
    // Two names of one action, or the same name twice, pass; only differing actions clash.
    if (action && action->action != option->action)
      return refuse(std::string(action->name) + " and " + std::string(option->name) + " do not go together");
    action = option;
  }

  // Checked after the loop, so a modifier may stand before its action: --force --import-text
  // EVENTS.TOML EVENTS.DAT is accepted, with operands 2 and 3.
  for (const ProgramOption* m : modifiers) {
    if (!action || action->action != m->modifies) {
      const ProgramOption* owner = FirstOfAction(options, m->modifies);
      return refuse(std::string(m->name) + " goes only with " + std::string(owner ? owner->name : "another option"));
    }
    choice.modifiers.push_back(m->action);
  }

  if (loneDash && (!action || action->operandCount == 0)) return unknown("-");
  if (action) {
    // The count must match exactly. Where none is allowed, a mismatch means at least one operand
    // is there to quote.
    if (int(choice.operands.size()) != action->operandCount) {
      if (action->operandCount == 0)
        return refuse(std::string(action->name) + " takes no argument, but was given " +
                      Quoted(args[std::size_t(choice.operands.front())]));
      return refuse("usage: " + Usage(options, *action));
    }
    choice.action = action->action;
  } else if (!options.takesOperands && !choice.operands.empty()) {
    return refuse("takes no arguments, but was given " + Quoted(args[std::size_t(choice.operands.front())]));
  } else if (options.mostOperands > 0 && int(choice.operands.size()) > options.mostOperands) {
    // Rather than one of them silently left unused.
    std::string why = options.mostOperands == 1 ? "takes one file name"
                                                : "takes " + std::to_string(options.mostOperands) + " file names";
    // Commas separate the names, with "and" before the last: "A", "B" and "C".
    why += ", but was given";
    // clang-format off
    for (std::size_t i = 0; i < choice.operands.size(); ++i)
      why += (i == 0 ? " " : i + 1 == choice.operands.size() ? " and " : ", ") + Quoted(args[std::size_t(choice.operands[i])]);
    // clang-format on
    return refuse(why);
  }
  return choice;
}

OptionChoice ChooseOption(const ProgramOptions& options, int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  OptionChoice choice = ChooseOption(options, args);
  // The copy left out argv[0], so each index moves up by one to fit argv again.
  for (int& index : choice.operands) ++index;
  return choice;
}

int RefuseCommandLine(const ProgramOptions& options, const OptionChoice& choice) {
  // A string_view need not end in a zero byte, so its length is passed along.
  std::fprintf(stderr, "%.*s: %s\n", int(options.program.size()), options.program.data(), choice.refusal.c_str());
  std::fflush(stderr);
  return RefusedCommandLine;
}

std::string OptionsHelp(const ProgramOptions& options) {
  constexpr std::size_t HelpColumn = 32;
  std::string text;
  std::vector<int> shown;
  for (const ProgramOption& o : options.table) {
    // Each action gets one entry, at its first row in the table; later names of it are added
    // there.
    if (std::find(shown.begin(), shown.end(), o.action) != shown.end()) continue;
    shown.push_back(o.action);
    std::string usage = "  " + std::string(o.name);
    std::string_view help = o.help;
    for (const ProgramOption& alias : options.table)
      if (&alias != &o && alias.action == o.action) {
        usage += ", " + std::string(alias.name);
        // The help text may stand at any one of the names; the first that is not empty is used.
        if (help.empty()) help = alias.help;
      }
    if (!o.operands.empty()) usage += " " + std::string(o.operands);
    for (const ProgramOption& m : options.table)
      if (o.modifies == NoOption && m.modifies == o.action) usage += " [" + std::string(m.name) + "]";
    // A usage of more than 30 characters would leave under two blanks before the help, which then
    // starts on the next line at the same column. Shorter ones are padded: "  --help, -h" has 12
    // characters and gets 20 blanks.
    if (usage.size() + 2 > HelpColumn) usage += "\n" + std::string(HelpColumn, ' ');
    else usage.resize(HelpColumn, ' ');
    text += usage + std::string(help) + "\n";
  }
  return text;
}

int ShowVersion(std::string_view program, std::string_view version) {
  std::printf("%.*s %.*s\n", int(program.size()), program.data(), int(version.size()), version.data());
  std::fflush(stdout);
  return 0;
}

}  // namespace rt
