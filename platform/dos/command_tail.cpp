/*
 * Scans the tail once from left to right, taking an operator or a word after each run of blanks;
 * SplitCommandTail uses the same scan with operators off.
 */
#include "platform/dos/command_tail.h"

namespace platform {

namespace {
bool Operator(char c) { return c == '<' || c == '>' || c == '|'; }
}  // namespace

std::vector<CommandTailToken> CommandTailTokens(std::string_view tail, bool operators) {
  std::vector<CommandTailToken> out;
  std::size_t i = 0;
  while (true) {
    while (i < tail.size() && CommandTailBlank(tail[i])) ++i;
    if (i >= tail.size()) break;
    if (operators && Operator(tail[i])) {
      std::size_t n = tail[i] == '>' && i + 1 < tail.size() && tail[i + 1] == '>' ? 2 : 1;
      out.push_back({std::string(tail.substr(i, n)), true});
      i += n;
      continue;
    }
    std::string arg;
    bool quoted = false;
    while (i < tail.size() && (quoted || !(CommandTailBlank(tail[i]) || (operators && Operator(tail[i]))))) {
      char c = tail[i];
      // Tested before the plain quote, so an escaped one does not toggle quoting; any other
      // backslash stays, as in C:\DIR.
      if (c == '\\' && i + 1 < tail.size() && tail[i + 1] == '"') {
        arg += '"';
        i += 2;
      } else if (c == '"') {
        quoted = !quoted;
        ++i;
      } else {
        arg += c;
        ++i;
      }
    }
    // A bare pair of quotes still gives an empty word, and an unclosed quote runs to the end.
    out.push_back({arg});
  }
  return out;
}

std::vector<std::string> SplitCommandTail(std::string_view tail) {
  std::vector<std::string> out;
  for (auto& t : CommandTailTokens(tail, false)) out.push_back(std::move(t.text));
  return out;
}

}  // namespace platform
