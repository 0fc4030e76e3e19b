// The 6-byte real: byte 0 the exponent biased by 129 (0 means the value 0),
// bytes 1..5 the 39-bit fraction, least significant first, with the sign in
// bit 7 of byte 5.
#pragma once
#include <cstdint>

namespace rt {

struct Real48 {
  uint8_t bytes[6] = {};

  // Round to nearest (ties to even). Values below the smallest become 0 or
  // the smallest, whichever is nearer; NaN raises run-time error 207; values too
  // large for the format raise run-time error 205 (floating-point overflow).
  static Real48 FromDouble(double value);
  // Exact: every Real48 is a double.
  double ToDouble() const;
  bool operator==(const Real48&) const = default;
};
static_assert(sizeof(Real48) == 6);

// The largest value the format holds.
double Real48Max();
// True when FromDouble takes the value without overflow.
bool FitsReal48(double value);

}  // namespace rt
