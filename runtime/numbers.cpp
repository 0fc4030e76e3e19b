/*
 * Turns numbers into text and text into numbers by the language's rules, and rounds reals to
 * 32-bit integers. The Str functions have the C library print many more digits than are wanted,
 * round that digit string themselves in RoundDigits, and pad the result on the left. The Val
 * functions check the text character by character and report through code: 0 for success,
 * otherwise the 1-based position where reading failed, with value left at 0. Round and Trunc raise
 * a run-time error instead.
 */
#include "runtime/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "runtime/program_end.h"
#include "runtime/real48.h"

namespace rt {

namespace {

constexpr int MaxWidth = 255;  // a string holds no more
// Digits printed beyond the ones kept, so that rounding by hand sees the
// exact binary value (the C library prints it exactly).
constexpr int GuardDigits = 40;

int32_t CheckedInt32(double whole) {
  // Written as a negated range test so that NaN, for which both comparisons are false, is refused
  // too.
  if (!(whole >= -2147483648.0 && whole <= 2147483647.0)) RunError(207);  // invalid floating-point operation
  return int32_t(whole);
}

// Only ever lengthens: text wider than the field comes back whole, and a negative width counts as
// 0.
std::string PadTo(std::string s, int width) {
  width = std::clamp(width, 0, MaxWidth);
  if (int(s.size()) < width) s.insert(0, std::size_t(width) - s.size(), ' ');
  return s;
}

// The first snprintf only measures, so a value of hundreds of digits fits as well; the extra byte
// holds the terminating zero.
std::string Printf(const char* format, int precision, double value) {
  const int n = std::snprintf(nullptr, 0, format, precision, value);
  std::vector<char> buf(std::size_t(n) + 1);
  std::snprintf(buf.data(), buf.size(), format, precision, value);
  return std::string(buf.data(), std::size_t(n));
}

// Keeps the first `keep` digits of a digit string, rounding half away from
// zero on the digit after them. Returns true when the carry ran out of the
// front (the result then has one digit more: "1" followed by zeros).
bool RoundDigits(std::string& digits, std::size_t keep) {
  const bool up = keep < digits.size() && digits[keep] >= '5';
  digits.resize(std::min(keep, digits.size()), '0');
  if (!up) return false;
  // The carry runs leftwards through nines. "1296" kept to 3 becomes "130" and returns false;
  // "996" kept to 2 becomes "00", then "100", and returns true.
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
  return true;
}

// Leaves out untouched and returns false for an ordinary number. NAN is written without a sign.
bool NonFinite(double value, std::string& out) {
  if (std::isnan(value)) out = "NAN";
  else if (std::isinf(value)) out = value < 0 ? "-INF" : "INF";
  else return false;
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::size_t SkipBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return i;
}

}  // namespace

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The range is checked after rounding, so
// 2147483647.5 is an error here while Trunc accepts it.
int32_t Round(double value) { return CheckedInt32(std::round(value)); }
int32_t Trunc(double value) { return CheckedInt32(std::trunc(value)); }

std::string StrInt(int64_t value, int width) { return PadTo(std::to_string(value), width); }

// A negative number of decimals selects the exponent form.
std::string StrFixed(double value, int width, int decimals) {
  if (decimals < 0) return StrSci(value, width);
  std::string special;
  if (NonFinite(value, special)) return PadTo(special, width);
  decimals = std::min(decimals, MaxWidth);
  const std::string printed = Printf("%.*f", decimals + GuardDigits, std::fabs(value));
  const std::size_t point = printed.find('.');
  // The digits are rounded without their point, and whole remembers where it belongs. For 0.125
  // with 2 decimals, "0125..." kept to 3 becomes "013", which prints as 0.13.
  std::string digits = printed.substr(0, point) + printed.substr(point + 1);
  std::size_t whole = point;
  // A carry out of the front adds a digit before the point: 99.5 with no decimals turns from
  // "995..." into "100", and whole grows from 2 to 3.
  if (RoundDigits(digits, whole + std::size_t(decimals))) ++whole;
  std::string out;
  // The sign is decided after rounding, so -0.001 with 2 decimals prints as 0.00 without a minus.
  if (std::signbit(value) && digits.find_first_not_of('0') != std::string::npos) out = "-";
  out += digits.substr(0, whole);
  if (decimals > 0) out += "." + digits.substr(whole);
  return PadTo(out, width);
}

std::string StrSci(double value, int width) {
  std::string special;
  if (NonFinite(value, special)) return PadTo(special, width);
  // The default form has ten decimals (17 characters); a width shortens
  // it, down to one decimal.
  const int decimals = width <= 0 ? 10 : std::clamp(width - 7, 1, 10);
  const std::string printed = Printf("%.*e", decimals + GuardDigits, std::fabs(value));
  const std::size_t e = printed.find('e');
  std::string digits = printed.substr(0, 1) + printed.substr(2, e - 2);
  int exponent = std::stoi(printed.substr(e + 1));
  // Only one digit may stand before the point, so a carry drops the last zero and raises the
  // exponent: 9.96 with one decimal goes from "996..." to "100", then "10", and prints as 1.0E+01.
  if (RoundDigits(digits, std::size_t(decimals) + 1)) {
    digits.pop_back();
    ++exponent;
  }
  if (value == 0.0) exponent = 0;
  // A number that is not negative gets a blank in the sign column, and so does negative zero.
  std::string out = std::signbit(value) && value != 0.0 ? "-" : " ";
  out += digits.substr(0, 1) + "." + digits.substr(1) + "E" + (exponent < 0 ? "-" : "+");
  const std::string expDigits = std::to_string(std::abs(exponent));
  if (expDigits.size() < 2) out += '0';
  out += expDigits;
  return PadTo(out, width);
}

// Blanks are skipped only in front; one at the end is an error. "12a" gives code 3, and an empty
// text gives code 1. A sign cannot stand before the $, so "-$1" gives code 2.
void ValInt(std::string_view text, int32_t& value, int& code) {
  value = 0;
  auto fail = [&](std::size_t at) { code = int(at) + 1; };
  std::size_t i = SkipBlanks(text);
  if (i < text.size() && text[i] == '$') {
    ++i;
    const std::size_t first = i;
    uint64_t v = 0;
    for (; i < text.size(); ++i) {
      const int d = HexDigit(text[i]);
      if (d < 0) break;
      v = v * 16 + uint64_t(d);
      // Checking after each digit stops long before the 64-bit v could overflow, and makes code
      // point at the digit that was too much.
      if (v > 0xFFFFFFFFu) return fail(i);
    }
    if (i == first || i < text.size()) return fail(i);
    value = int32_t(uint32_t(v));  // hexadecimal fills all 32 bits
    code = 0;
    return;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t first = i;
  int64_t v = 0;
  // The negative side reaches one further, so -2147483648 is accepted while 2147483648 fails at
  // its tenth character. The 64-bit v can hold that magnitude before it is negated.
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    v = v * 10 + (text[i] - '0');
    if (v > limit) return fail(i);
  }
  if (i == first || i < text.size()) return fail(i);
  value = int32_t(negative ? -v : v);
  code = 0;
}

void ValReal(std::string_view text, double& value, int& code) {
  value = 0;
  auto fail = [&](std::size_t at) { code = int(at) + 1; };
  std::size_t i = SkipBlanks(text);
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t mantissa = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  const std::size_t wholeDigits = i - mantissa;
  // At least one digit is needed before the point, and below at least one after it: ".5" gives
  // code 1 and "5." gives code 3.
  if (wholeDigits == 0) return fail(i);
  if (i < text.size() && text[i] == '.') {
    const std::size_t fraction = ++i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == fraction) return fail(i);
  }
  const std::size_t mantissaEnd = i;
  long exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t first = i;
    // The exponent stops growing at 100000, so a long row of digits cannot overflow it. It serves
    // only the out-of-range decision below; from_chars reads the exponent from the text itself.
    for (; i < text.size() && IsDigit(text[i]); ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), 100000L);
    if (i == first) return fail(i);
    if (negative) exponent = -exponent;
  }
  if (i < text.size()) return fail(i);

  // The scan above has already accepted the whole text, so from_chars never meets forms such as
  // "inf" or trailing characters. text[start] exists because at least one digit was found.
  const std::size_t from = text[start] == '+' ? start + 1 : start;  // from_chars takes no plus sign
  double v = 0;
  const auto result = std::from_chars(text.data() + from, text.data() + text.size(), v);
  if (result.ec == std::errc::result_out_of_range) {
    // Too far from 1 for a double: decide by the decimal magnitude.
    const std::string_view m = text.substr(mantissa, mantissaEnd - mantissa);
    const std::size_t firstNonZero = m.find_first_not_of("0.");
    if (firstNonZero == std::string_view::npos) {
      v = 0;
    } else {
      const std::size_t pointAt = std::min(m.find('.'), m.size());
      // The power of ten of the first nonzero digit: 2 for "123", -3 for "0.001".
      const long magnitude = firstNonZero < pointAt ? long(pointAt - firstNonZero) - 1 : -long(firstNonZero - pointAt);
      // Too large is an error, with code one past the end since no single character is at fault;
      // too small becomes 0. "1E400" gives 0 + 400 and fails with code 6, while "1E-400" yields 0.
      if (magnitude + exponent > 0) return fail(text.size());
      v = 0;
    }
  }
  // The language's real is the 6-byte one: what it cannot hold is no number.
  if (!FitsReal48(v)) return fail(text.size());
  value = v;
  code = 0;
}

}  // namespace rt
