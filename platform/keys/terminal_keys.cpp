#include "platform/keys/terminal_keys.h"

#include "platform/codepage.h"

namespace platform {

namespace {

struct ScanCodes {
  uint8_t plain, shift, ctrl, alt;  // 0: the BIOS has no code for it
};

// Shifted grey keys read like the plain ones; Ctrl and Alt only where the
// original keyboard BIOS knows the combination.
constexpr ScanCodes kNamed[] = {
    // clang-format off
    {72, 72, 0, 0},   {80, 80, 0, 0},     {75, 75, 115, 0},  {77, 77, 116, 0},   // Up Down Left Right
    {71, 71, 119, 0}, {79, 79, 117, 0},   {73, 73, 132, 0},  {81, 81, 118, 0},   // Home End PgUp PgDn
    {82, 82, 0, 0},   {83, 83, 0, 0},                                            // Ins Del
    {59, 84, 94, 104}, {60, 85, 95, 105}, {61, 86, 96, 106}, {62, 87, 97, 107},  // F1..F4
    {63, 88, 98, 108}, {64, 89, 99, 109}, {65, 90, 100, 110}, {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, 113},                                      // F9 F10
    {133, 135, 137, 139}, {134, 136, 138, 140},                                  // F11 F12 (enhanced)
};
// clang-format on

// Scan codes of the US keyboard for the ASCII characters 20h..7Eh.
constexpr uint8_t kAsciiScan[95] = {
    57, 2,  40, 4,  5,  6,  8,  40, 10, 11, 9,  13, 51, 12, 52, 53,  //  !"#$%&'()*+,-./
    11, 2,  3,  4,  5,  6,  7,  8,  9,  10, 39, 39, 51, 13, 52, 53,  // 0..9 :;<=>?
    3,  30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24,  // @A..O
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 26, 43, 27, 7,  12,  // P..Z [\]^_
    41, 30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24,  // `a..o
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 26, 43, 27, 41,      // p..z {|}~
};

uint8_t AsciiScan(uint8_t c) { return c >= 0x20 && c < 0x7F ? kAsciiScan[c - 0x20] : 0; }

}  // namespace

std::optional<KeyEvent> NamedKeyCode(NamedKey key, int mods) {
  const ScanCodes& s = kNamed[int(key)];
  uint8_t scan = mods == 0          ? s.plain
                 : mods == ModShift ? s.shift
                 : mods == ModCtrl  ? s.ctrl
                 : mods == ModAlt   ? s.alt
                                    : 0;
  if (scan == 0) return std::nullopt;
  return KeyEvent{0, scan};
}

KeyEvent ShiftTabKey() { return {0, 15}; }
KeyEvent EscKey() { return {27, 1}; }

std::optional<KeyEvent> AltKey(uint8_t c) {
  if (c >= 'a' && c <= 'z') c = uint8_t(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return KeyEvent{0, AsciiScan(c)};
  if (c >= '1' && c <= '9') return KeyEvent{0, uint8_t(120 + c - '1')};
  if (c == '0') return KeyEvent{0, 129};
  if (c == '-') return KeyEvent{0, 130};
  if (c == '=') return KeyEvent{0, 131};
  return std::nullopt;
}

std::optional<KeyEvent> KeypadKey(uint8_t final) {
  // ESC O p..y are the digits 0..9; their scan codes are those of the pad.
  constexpr uint8_t digitScan[10] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};
  if (final >= 'p' && final <= 'y') return KeyEvent{uint8_t('0' + final - 'p'), digitScan[final - 'p']};
  switch (final) {
    case 'M': return KeyEvent{13, 28};
    case 'j': return KeyEvent{'*', 55};
    case 'k': return KeyEvent{'+', 78};
    case 'm': return KeyEvent{'-', 74};
    case 'n': return KeyEvent{'.', 83};
    case 'o': return KeyEvent{'/', 53};
    default: return std::nullopt;
  }
}

std::optional<KeyEvent> ByteKey(uint8_t b) {
  switch (b) {
    case 0: return std::nullopt;  // Ctrl-@ has no plain BIOS code
    case 8:
    case 127: return KeyEvent{8, 14};
    case 9: return KeyEvent{9, 15};
    case 13: return KeyEvent{13, 28};
    case 28: return KeyEvent{28, 43};
    case 29: return KeyEvent{29, 27};
    case 30: return KeyEvent{30, 7};
    case 31: return KeyEvent{31, 12};
    default: break;
  }
  if (b < 27) return KeyEvent{b, AsciiScan(uint8_t('A' + b - 1))};  // Ctrl-letter
  if (b < 0x7F) return KeyEvent{b, AsciiScan(b)};
  return std::nullopt;
}

std::optional<KeyEvent> UnicodeKey(char32_t u) {
  if (u >= 0x80 && u < 0xA0) return std::nullopt;  // C1 controls: no character
  int c = Cp437FromUnicode(u);
  // The glyphs of the control codes are not typed as those controls: a
  // pasted note sign must not press Enter.
  if (c < 32 || c == 127) return KeyEvent{0, 0, true};
  if (c < 0x80) return ByteKey(uint8_t(c));
  return KeyEvent{uint8_t(c), 0};
}

}  // namespace platform
