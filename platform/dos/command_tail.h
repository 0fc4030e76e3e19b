// A program's command tail split into words, as a DOS C run time's
// start-up splits it, and as the interpreter reads it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline bool CommandTailBlank(char c) { return c == ' ' || c == '\t'; }

struct CommandTailToken {
  std::string text;
  bool isOperator = false;
};

// The words of a command tail: blanks and tabs separate, double quotes
// group (a backslash before a quote keeps it), the quotes themselves are
// dropped. With operators, an unquoted <, >, >> or | also ends a word and
// is a token of its own (the interpreter's redirections and pipes).
std::vector<CommandTailToken> CommandTailTokens(std::string_view tail, bool operators);

// Just the words.
std::vector<std::string> SplitCommandTail(std::string_view tail);

}  // namespace platform
