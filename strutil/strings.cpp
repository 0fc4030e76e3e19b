/*
 * String helpers for texts of at most 255 characters. Functions that take a string cut it through
 * Arg, directly or by way of another helper, and return a new value, leaving the argument as it
 * was.
 */
#include <algorithm>

#include "platform/codepage.h"
#include "runtime/numbers.h"
#include "strutil/strutil.h"

namespace strutil {

namespace {
constexpr std::size_t MaxLength = 255;

std::string_view Arg(std::string_view s) { return s.substr(0, MaxLength); }
}  // namespace

std::string NumToStr(int32_t n) {
  std::string out;
  // Digits come off the low end and go in at the front: 305 builds "5", "05", "305".
  while (n > 0) {
    out.insert(out.begin(), char('0' + n % 10));
    n /= 10;
  }
  return out.empty() ? "0" : out;
}

std::string Replicate(char ch, uint8_t count) { return std::string(count, ch); }

std::string PadLeftWith(std::string_view s, uint8_t width, char ch) {
  s = Arg(s);
  // A text already wide enough comes back uncut. The test also keeps the unsigned subtraction
  // below from wrapping.
  if (s.size() >= width) return std::string(s);
  return std::string(width - s.size(), ch) + std::string(s);
}

std::string PadLeft(std::string_view s, uint8_t width) { return PadLeftWith(s, width, ' '); }

std::string PadRightWith(std::string_view s, uint8_t width, char ch) {
  std::string out(Arg(s));
  if (out.size() < width) out.append(width - out.size(), ch);
  return out;
}

std::string PadRight(std::string_view s, uint8_t width) { return PadRightWith(s, width, ' '); }

char LastChar(std::string_view s) {
  s = Arg(s);
  return s.empty() ? '\0' : s.back();
}

bool IsBlank(char ch) {
  // Where char is signed, code 255 is held as -1 and would not compare equal to 255.
  const uint8_t c = uint8_t(ch);
  return c == 0 || c == 9 || c == 32 || c == 255;
}

std::string TrimLeft(std::string_view s) {
  s = Arg(s);
  const auto first = std::find_if_not(s.begin(), s.end(), IsBlank);
  return std::string(first, s.end());
}

std::string TrimRight(std::string_view s) {
  s = Arg(s);
  std::size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  return std::string(s.substr(0, n));
}

// The cut to 255 comes before the trimming: 300 characters with 10 leading blanks leave at most
// 245.
std::string Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

std::string AddBackslash(std::string_view s) {
  std::string out = Trim(s);
  if (!out.empty() && out.back() != ':' && out.back() != '\\') out += '\\';
  // A text of 255 characters grows to 256 with the backslash and loses it again here. An empty
  // text stays empty.
  return out.substr(0, MaxLength);
}

char UpCaseChar(char ch) { return char(platform::Cp437UpperCase(uint8_t(ch))); }

std::string UpperCase(std::string_view s) {
  std::string out(Arg(s));
  std::transform(out.begin(), out.end(), out.begin(), UpCaseChar);
  return out;
}

int32_t StrToNum(std::string_view s) {
  const std::string text = Trim(s);
  if (!text.empty() && text[0] == '$') return 0;  // decimal only
  int32_t value = 0;
  int code = 0;
  rt::ValInt(text, value, code);
  // A partly numeric text such as "12x" counts as no number at all.
  return code == 0 ? value : 0;
}

std::string HexByte(uint8_t b) { return {HexDigits[b >> 4], HexDigits[b & 15]}; }

uint8_t HexToByte(std::string_view s) {
  uint8_t value = 0;
  for (char c : UpperCase(s)) {
    const std::size_t digit = HexDigits.find(c);
    // The cast drops the higher digits: "1A2" goes 1, 26, then 26 * 16 + 2 = 418, which is kept as
    // 162, or A2h.
    if (digit != std::string_view::npos) value = uint8_t(value * 16 + digit);
  }
  return value;
}

}  // namespace strutil
