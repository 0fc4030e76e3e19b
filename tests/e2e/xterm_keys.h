// What xterm sends for the keys a user of the programs presses.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// DECCKM: programs that switch the keypad on (ncurses does) get the cursor
// keys, Home and End as Esc O x instead of Esc [ x.
enum class CursorKeys { Normal, Application };

// The bytes of a named key: "Up", "Down", "Left", "Right", "Home", "End",
// "PgUp", "PgDn", "Ins", "Del", "F1".."F10", "Alt-F1".."Alt-F10",
// "Ctrl-Left", "Ctrl-Right", "Shift-Tab", "Enter", "Esc", "Tab",
// "Backspace", "Ctrl-A".."Ctrl-Z", "Alt-A".."Alt-Z" (Alt as an Esc prefix,
// xterm's metaSendsEscape). Throws std::invalid_argument for other names.
std::string XtermKey(std::string_view name, CursorKeys mode = CursorKeys::Normal);

// Every name XtermKey knows, in a fixed order.
const std::vector<std::string>& XtermKeyNames();

}  // namespace e2e
