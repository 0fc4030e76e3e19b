/*
 * Converts text between code page 437 and UTF-8, one character at a time by way of its Unicode
 * value. The way to CP437 can lose characters.
 */
#include "platform/codepage.h"

namespace platform {

void AppendUtf8(std::string& out, char32_t u) {
  if ((u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF) u = 0xFFFD;  // not encodable
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    // U+00E9 becomes C3h A9h: its upper bits (3) go into the lead byte, its low six bits (29h)
    // into the second.
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) AppendUtf8(out, UnicodeFromCp437(static_cast<uint8_t>(c)));
  return out;
}

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    // A negative result is no character, so the loop then steps on by itself.
    long u = DecodeUtf8(utf8.data(), utf8.size(), i);
    if (u < 0) {
      ++i;  // skip the byte that cannot start a character here
      continue;
    }
    int c = Cp437FromUnicode(static_cast<char32_t>(u));
    // A character that CP437 lacks leaves a '?', while undecodable bytes leave nothing.
    out += c < 0 ? '?' : static_cast<char>(c);
  }
  return out;
}

}  // namespace platform
