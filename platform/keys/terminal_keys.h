// The BIOS codes of the keys a terminal can report: what a PC keyboard
// delivers through interrupt 16h function 00h for each of them.
#pragma once
#include <cstdint>
#include <optional>

#include "platform/keys/key_event.h"

namespace platform {

// clang-format off
enum class NamedKey { Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12 };
// clang-format on

// Modifier bits as xterm counts them (its parameter is 1 + these).
constexpr int ModShift = 1, ModAlt = 2, ModCtrl = 4;

// The key with modifiers; nullopt for combinations the BIOS has no code
// for (Alt-Up, Ctrl-Shift-F1 ...).
std::optional<KeyEvent> NamedKeyCode(NamedKey key, int mods);
KeyEvent ShiftTabKey();
KeyEvent EscKey();
// Alt with a letter or digit (either case); nullopt for other characters.
std::optional<KeyEvent> AltKey(uint8_t c);
// Keypad keys in application mode (ESC O M, ESC O p ...).
std::optional<KeyEvent> KeypadKey(uint8_t final);
// A plain byte below 80h other than Esc: control codes and ASCII.
std::optional<KeyEvent> ByteKey(uint8_t b);
// A typed Unicode character: its CP437 code, or the bell when it has none.
std::optional<KeyEvent> UnicodeKey(char32_t u);

}  // namespace platform
