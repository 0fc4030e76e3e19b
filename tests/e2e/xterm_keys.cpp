/*
 * Finds the bytes xterm sends for a named key. The table is built once, on first use, and both
 * public functions walk that same object, so the list of names and the keys that can be looked up
 * cannot drift apart. Fixed rows give the editing and cursor keys, and loops add the function keys
 * and the Ctrl and Alt letters. A row with an application form answers by cursor mode; the others
 * give the same bytes in both modes.
 */
#include "tests/e2e/xterm_keys.h"

#include <stdexcept>

namespace e2e {

namespace {

struct KeyBytes {
  std::string name;
  std::string normal;
  std::string application;  // empty: the same as normal
};

std::vector<KeyBytes> BuildTable() {
  std::vector<KeyBytes> t = {
      // clang-format off
      {"Up", "\x1b[A", "\x1bOA"},    {"Down", "\x1b[B", "\x1bOB"}, {"Right", "\x1b[C", "\x1bOC"},
      {"Left", "\x1b[D", "\x1bOD"},  {"Home", "\x1b[H", "\x1bOH"}, {"End", "\x1b[F", "\x1bOF"},
      {"Ins", "\x1b[2~", ""},        {"Del", "\x1b[3~", ""},       {"PgUp", "\x1b[5~", ""},
      {"PgDn", "\x1b[6~", ""},       {"Ctrl-Left", "\x1b[1;5D", ""}, {"Ctrl-Right", "\x1b[1;5C", ""},
      {"Shift-Tab", "\x1b[Z", ""},   {"Enter", "\r", ""},          {"Esc", "\x1b", ""},
      {"Tab", "\t", ""},             {"Backspace", "\x7f", ""},
  };
  // clang-format on
  // F1-F4 are SS3 P..S; F5 on are CSI n ~ with a gap after F5 (16) as on
  // the VT220. Alt puts modifier 3 into the sequence.
  const char* const ss3 = "PQRS";
  const int tilde[] = {15, 17, 18, 19, 20, 21};
  for (int f = 1; f <= 10; ++f) {
    std::string n = std::to_string(f);
    if (f <= 4) {
      t.push_back({"F" + n, std::string("\x1bO") + ss3[f - 1], ""});
      t.push_back({"Alt-F" + n, std::string("\x1b[1;3") + ss3[f - 1], ""});
    } else {
      // The list starts at F5, so F6 takes tilde[1], which is 17: it sends Esc [ 17 ~, and Alt-F6
      // sends Esc [ 17;3 ~.
      std::string code = std::to_string(tilde[f - 5]);
      t.push_back({"F" + n, "\x1b[" + code + "~", ""});
      t.push_back({"Alt-F" + n, "\x1b[" + code + ";3~", ""});
    }
  }
  for (char c = 'A'; c <= 'Z'; ++c) {
    // Control codes count from 1 at A, so Ctrl-C is 'C' - 'A' + 1 = 3.
    t.push_back({std::string("Ctrl-") + c, std::string(1, char(c - 'A' + 1)), ""});
    t.push_back({std::string("Alt-") + c, std::string("\x1b") + char(c - 'A' + 'a'), ""});
  }
  return t;
}

const std::vector<KeyBytes>& Table() {
  static const std::vector<KeyBytes> table = BuildTable();
  return table;
}

}  // namespace

std::string XtermKey(std::string_view name, CursorKeys mode) {
  for (const KeyBytes& k : Table()) {
    if (k.name == name) return mode == CursorKeys::Application && !k.application.empty() ? k.application : k.normal;
  }
  throw std::invalid_argument("no xterm key named " + std::string(name));
}

const std::vector<std::string>& XtermKeyNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const KeyBytes& k : Table()) out.push_back(k.name);
    return out;
  }();
  return names;
}

}  // namespace e2e
