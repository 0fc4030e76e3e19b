/*
 * Looks up the terminal's control sequences in terminfo and appends them, with parameters filled
 * in, to a caller's string. LoadTerminalCaps must succeed first: it fills the shared tables and
 * flags that the other functions read. Nothing is written to the terminal here.
 */
#include "platform/host/terminal_caps.h"

// term.h defines lower-case macros (lines, columns, bell...): it stays in
// this file, and only the tiget* names are used.
#include <curses.h>
#include <term.h>

namespace platform::host {

namespace {

// The order must match enum Cap, whose values index this table and caps.
const char* const kCapNames[] = {"sgr0",  "blink", "bold",  "rev",   "smul",  "civis",
                                 "cnorm", "cvvis", "smcup", "rmcup", "clear", "bel"};
constexpr int CapCount = sizeof kCapNames / sizeof kCapNames[0];

const char* caps[CapCount] = {};
const char* cup = nullptr;
const char* setaf = nullptr;
const char* setab = nullptr;
int colours = 0;
bool direct = false;
bool rgbFlag = false;
bool wraps = false;
bool repeats = false;

// The tputs callback receives only a character, so the string being filled is passed through this
// pointer.
std::string* target = nullptr;
int Collect(int c) {
  *target += char(c);
  return c;
}

// tputs, for the padding some descriptions still carry.
void Put(std::string& out, const char* s) {
  if (!s) return;
  target = &out;
  tputs(s, 1, Collect);
  target = nullptr;
}

const char* String(const char* name) {
  char* s = tigetstr(name);
  // tigetstr returns -1 for a name that is no string capability and null for an absent one; both
  // become null, which Put skips.
  return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

}  // namespace

bool LoadTerminalCaps(const char* termType, int fd) {
  int error = 0;
  if (cur_term) del_curterm(cur_term);
  if (setupterm(termType, fd, &error) != OK) return false;
  cup = String("cup");
  if (!cup) return false;
  for (int i = 0; i < CapCount; ++i) caps[i] = String(kCapNames[i]);
  setaf = String("setaf");
  setab = String("setab");
  // Stays 0 unless both colour sequences exist, so a count of 8 or more means foreground and
  // background can be set.
  colours = setaf && setab ? tigetnum("colors") : 0;
  rgbFlag = tigetflag("RGB") > 0 || tigetflag("Tc") > 0;
  direct = tigetflag("RGB") > 0 && colours >= 0x1000000;
  // With xenl the cursor waits at the last column until the next character, so am alone counts as
  // wrapping.
  wraps = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  repeats = String("rep") != nullptr;
  return true;
}

bool HasCap(Cap cap) { return caps[int(cap)] != nullptr; }
void AppendCap(std::string& out, Cap cap) { Put(out, caps[int(cap)]); }
void AppendMove(std::string& out, int row, int col) { Put(out, tiparm(cup, row, col)); }
void AppendForeground(std::string& out, int colour) { Put(out, tiparm(setaf, colour)); }
void AppendBackground(std::string& out, int colour) { Put(out, tiparm(setab, colour)); }
int TerminalColours() { return colours; }
bool TerminalDirectColour() { return direct; }
bool TerminalRgbFlag() { return rgbFlag; }
bool LastColumnWraps() { return wraps; }
bool TerminalRepeats() { return repeats; }

}  // namespace platform::host
