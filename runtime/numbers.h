// Number conversions of the language: Round, Str and Val.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace rt {

// Halves away from zero; a value outside 32 bits raises run-time error 207.
int32_t Round(double value);
int32_t Trunc(double value);

// Str(n:width): right-aligned in width (never cut).
std::string StrInt(int64_t value, int width = 0);
// Str(x:width:decimals): fixed point with decimals digits after the point,
// rounded (halves away from zero), right-aligned in width. The whole part is
// written in full, however large. Negative decimals give the scientific form.
std::string StrFixed(double value, int width, int decimals);
// Str(x) without width: the language's scientific form " 1.2345000000E+01";
// with a width, the decimals shrink to fit it (width - 7, at least 1).
std::string StrSci(double value, int width = 0);

// Val: code 0 on success, otherwise the 1-based position of the first
// character that could not be used; the value is then 0.
// Integers accept leading blanks, then a sign and decimal digits, or "$"
// followed by hexadecimal digits (all 32 bits: $FFFFFFFF is -1).
// Reals accept leading blanks, a sign, digits with an optional point and
// fraction (digits on both sides of it) and an optional exponent. A text
// that ends too early gives the position after its last character; so does
// a real beyond the range of the 6-byte real, while an integer beyond 32
// bits gives the position of the digit that overflows.
void ValInt(std::string_view text, int32_t& value, int& code);
void ValReal(std::string_view text, double& value, int& code);

}  // namespace rt
