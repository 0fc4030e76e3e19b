/*
 * Turns a typed file name into drive byte, name and extension in one left-to-right pass. Both
 * fields go through the same helper, which advances the caller's position, so each step resumes
 * where the last one stopped. Nothing is kept between calls.
 */
#include "platform/dos/fcb.h"

#include <cstring>

#include "platform/dos/dos_names.h"

namespace platform {

namespace {
// clang-format off
bool Separator(char c) { return c == ':' || c == '.' || c == ';' || c == ',' || c == '=' || c == '+' || c == ' ' || c == '\t'; }
bool Terminator(char c) {
  return Separator(c) || c == '"' || c == '/' || c == '[' || c == ']' || c == '<' || c == '>' || c == '|' ||
         uint8_t(c) < 0x20;
  // clang-format on
}

// Up to n characters into field; "*" fills the rest with "?".
bool Field(std::string_view text, std::size_t& at, uint8_t* field, std::size_t n) {
  bool wild = false;
  std::size_t i = 0;
  while (at < text.size() && !Terminator(text[at])) {
    char c = text[at++];
    // Characters past the field's width are still consumed: LONGNAME1.TXT loses its 1, but the
    // scan reaches the dot and the extension is found.
    if (i >= n) continue;
    if (c == '*') {
      wild = true;
      while (i < n) field[i++] = '?';
      continue;
    }
    if (c == '?') wild = true;
    field[i++] = DosUpperCase(uint8_t(c));
  }
  return wild;
}
}  // namespace

uint8_t Int21_2901_ParseFileName(std::string_view text, std::size_t& at, uint8_t* fcb) {
  std::memset(fcb + 1, ' ', 11);
  fcb[0] = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  if (at < text.size() && Separator(text[at]) && text[at] != '.') ++at;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  uint8_t result = 0;
  if (at + 1 < text.size() && text[at + 1] == ':') {
    uint8_t letter = DosUpperCase(uint8_t(text[at]));
    if (letter < 'A' || letter > 'Z') return 0xFF;
    fcb[0] = uint8_t(letter - 'A' + 1);
    at += 2;
    // A letter past the last drive still has its name parsed, so at ends behind it; the non-letter
    // above returns at once with at unmoved.
    if (letter - 'A' >= LastDrive) result = 0xFF;
  }
  bool wild = Field(text, at, fcb + 1, 8);
  if (at < text.size() && text[at] == '.') {
    ++at;
    wild |= Field(text, at, fcb + 9, 3);
  }
  if (result == 0xFF) return result;
  return wild ? 1 : 0;
}

}  // namespace platform
