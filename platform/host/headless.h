// The headless presenter of the in-process tests: keys come from a script,
// the screen is read back as cells.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform::host {

// Raised when the program waits for a key after the script has run out, so
// that a test fails clearly instead of hanging.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the program waits for a key, but the key script has run out") {}
};

// Installs the headless presenter with an empty script and a blank screen.
void StartHeadless();

// Script keys. A key is delivered when the program waits for input (a key
// read on an empty buffer, or the DOS idle call), one key per wait. Once
// the script has run out, a wait descriptor (presenter.h) with data ends a
// wait as on the host.
void ScriptKey(uint8_t ch, uint8_t scan = 0);
void ScriptExtended(uint8_t scan);        // 0, scan
void ScriptText(std::string_view cp437);  // each byte one key
size_t ScriptRemaining();
void ClearScript();

// The screen as text: row 1..25 as UTF-8, 80 characters.
std::string RowText(int row);
// Columns x1..x2 of a row (1-based, inclusive) as UTF-8.
std::string TextAt(int x, int y, int length);
uint8_t CharAt(int x, int y);  // CP437 code
uint8_t AttrAt(int x, int y);

// What the program sent to the bell, and how often it presented.
int BellCount();
int PresentCount();

}  // namespace platform::host
