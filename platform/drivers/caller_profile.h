// The caller's terminal, found at the start of a call: the character set
// it shows (code page 437, as the BBS terminals of old; UTF-8, as today's
// terminals), the keys it sends, and the size of its window. The line
// translates between it and the program, which goes on speaking code page
// 437 and reading the keys of a BBS terminal:
//   - a code page 437 BBS terminal gets the bytes as they are;
//   - a UTF-8 terminal gets the UTF-8 form of each glyph, while the codes
//     a terminal acts on (NUL, bell, backspace, tab, line feed, form feed,
//     carriage return), ANSI (ESC [ ... final, ESC and one byte) and, for
//     an AVATAR caller, AVATAR's commands (^V and ^Y, with the argument
//     bytes of each; the characters they draw as glyphs) pass as they are;
//     the other control codes and 127 are glyphs (the PC shows them so).
//     Its UTF-8 becomes code page 437, a character without a code page 437
//     form rings its bell, invalid UTF-8 is dropped; a character split
//     across packets waits for its rest;
//   - an xterm-like terminal (UTF-8, or a terminal type such as xterm,
//     putty, linux, vt220) has its keys decoded: VT220/xterm Home, End,
//     Ins, Del, PgUp, PgDn, F1..F12 and the arrows come as the keyboard's
//     extended codes (0, scan code), whatever modifier is held (Ctrl-Left
//     and Ctrl-Right as themselves), 127 as Backspace; an unknown sequence
//     is dropped whole.
// A cursor position report (ESC [ row ; column R) is never a key, for any
// caller at any time of the call: a terminal may answer the probe late.
// The pause that tells a lone Esc counts only while the caller's next
// bytes could have been read.
//
// How it is found (FOSSIL function 04h, the first start of a call): the
// telnet terminal type (TTYPE) where the caller answers, and a cursor
// probe: a character that is two bytes in UTF-8, then a cursor position
// request; a cursor that moved one column is a UTF-8 terminal. Within
// CallerProbeDeadlineMs, or the caller counts as code page 437 (unless his
// terminal type is xterm-like). A plain-text caller gets no probe: his
// terminal type alone tells. The window's size comes by NAWS (a
// subnegotiation of exactly four bytes), at any time of the call.
//
// Usage:
//   platform::FossilUseSocket(fd, error);
//   platform::SetCallerCharset(platform::CallerCharset::Detect);
//   platform::Int14_04_Init(0);                  // finds the profile
//   platform::FossilCallerProfile().utf8 ...
#pragma once
#include <cstdint>
#include <string>

namespace platform {

enum class CallerCharset : uint8_t {
  Detect,  // find it out at the start of the call
  Cp437,   // a BBS terminal: the bytes and keys as they are
  Utf8,    // a UTF-8, xterm-like terminal
};

// What the caller's drop file says his terminal does: plain text (no
// escape sequence is sent to him, not even the probe), ANSI, or AVATAR
// (whose commands the line then passes with their arguments).
enum class CallerEmulation : uint8_t { Ascii, Ansi, Avatar };

struct CallerProfile {
  bool utf8 = false;               // glyphs as UTF-8 both ways
  bool xtermKeys = false;          // the caller's keys are decoded
  std::string terminalType;        // the first TTYPE answer; empty without one
  bool probeAnswered = false;      // the terminal reported its cursor
  uint16_t columns = 0, rows = 0;  // the window by NAWS; 0 while not told
};

constexpr int CallerProbeDeadlineMs = 1000;

// The character set for the line attached now (a new line starts with
// Detect). Takes effect at the first start of the call.
void SetCallerCharset(CallerCharset charset);
// The emulation for the line attached now (a new line starts with Ansi).
// Takes effect at the first start of the call; AVATAR's parsing at once.
void SetCallerEmulation(CallerEmulation emulation);
// The profile of the caller on port 0; the empty profile without a caller.
const CallerProfile& FossilCallerProfile();

// Terminal types that send xterm's keys and, today, show UTF-8.
bool XtermLikeTerminalType(const std::string& terminalType);

}  // namespace platform
