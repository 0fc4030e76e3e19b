#include "runtime/real48.h"

#include <cmath>

#include "runtime/program_end.h"

namespace rt {

namespace {
constexpr int Bias = 129;
constexpr int FractionBits = 39;
constexpr uint64_t FractionMask = (uint64_t(1) << FractionBits) - 1;

uint64_t Fraction(const uint8_t* b) {
  uint64_t f = 0;
  for (int i = 5; i >= 1; --i) f = (f << 8) | b[i];
  return f & FractionMask;
}
}  // namespace

double Real48Max() { return std::ldexp(2.0 - std::ldexp(1.0, -FractionBits), 255 - Bias); }

bool FitsReal48(double value) {
  // Everything below the largest value plus half a unit in its last place
  // rounds into the format; the exact half rounds up (the largest value is odd).
  return std::fabs(value) < std::ldexp(2.0 - std::ldexp(1.0, -FractionBits - 1), 255 - Bias);
}

double Real48::ToDouble() const {
  const uint8_t e = bytes[0];
  if (e == 0) return 0.0;
  // 40 significant bits and exponents -128..126 lie well inside a double.
  double magnitude = std::ldexp(double((uint64_t(1) << FractionBits) | Fraction(bytes)), e - Bias - FractionBits);
  return (bytes[5] & 0x80) ? -magnitude : magnitude;
}

Real48 Real48::FromDouble(double value) {
  if (std::isnan(value)) RunError(207);   // invalid floating-point operation
  if (!FitsReal48(value)) RunError(205);  // floating-point overflow
  Real48 r;
  if (value == 0.0) return r;
  const bool negative = std::signbit(value);
  int exp2 = 0;
  const double m = std::frexp(std::fabs(value), &exp2);  // m in [0.5, 1)
  int e = exp2 - 1 + Bias;
  uint64_t f;
  if (e < 1) {
    // Below the smallest normal value there is only 0 or that value; take the nearer.
    if (std::fabs(value) < std::ldexp(1.0, 1 - Bias - 1)) return r;
    e = 1;
    f = 0;
  } else {
    // The 39 bits after the leading one, rounded to nearest, ties to even.
    const double scaled = std::ldexp(m * 2.0 - 1.0, FractionBits);  // exact: at most 52 bits
    const double whole = std::floor(scaled);
    f = uint64_t(whole);
    const double rest = scaled - whole;
    if (rest > 0.5 || (rest == 0.5 && (f & 1))) ++f;
    if (f > FractionMask) {  // rounded up into the next power of two
      f = 0;
      ++e;
    }
  }
  r.bytes[0] = uint8_t(e);
  for (int i = 1; i <= 5; ++i) r.bytes[i] = uint8_t(f >> (8 * (i - 1)));
  if (negative) r.bytes[5] |= 0x80;
  return r;
}

}  // namespace rt
