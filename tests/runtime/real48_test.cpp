#include "runtime/real48.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "runtime/program_end.h"

namespace {

using rt::Real48;

std::string Hex(const Real48& r) {
  std::string out;
  char buf[4];
  for (uint8_t b : r.bytes) {
    // Two digits, the space and the terminating null fill the four chars exactly.
    std::snprintf(buf, sizeof buf, "%02X ", b);
    out += buf;
  }
  // Drops the space left behind the last byte.
  out.pop_back();
  return out;
}

Real48 Bytes(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5) {
  Real48 r;
  const uint8_t b[6] = {b0, b1, b2, b3, b4, b5};
  for (int i = 0; i < 6; ++i) r.bytes[i] = b[i];
  return r;
}

// Gives 0 when the conversion succeeds, otherwise the code carried by the ProgramEnd it threw.
int ErrorOf(double value) {
  try {
    Real48::FromDouble(value);
  } catch (const rt::ProgramEnd& end) { return end.code; }
  return 0;
}

struct Known {
  double value;
  Real48 bytes;
};

TEST(Real48, KnownValuesHaveTheirBytesBothWays) {
  // 12.5 is 1.5625 * 2^3: the exponent byte is 129 + 3 = 84h, and the fraction 0.5625 * 128 = 72
  // gives 48h in byte 5. For a negative value only bit 7 of byte 5 changes, as 43h and C3h show
  // for 99999.
  const Known table[] = {
      {0.0, Bytes(0x00, 0, 0, 0, 0, 0)},
      {1.0, Bytes(0x81, 0, 0, 0, 0, 0)},
      {-1.0, Bytes(0x81, 0, 0, 0, 0, 0x80)},
      {0.5, Bytes(0x80, 0, 0, 0, 0, 0)},
      {12.5, Bytes(0x84, 0, 0, 0, 0, 0x48)},
      {150.0, Bytes(0x88, 0, 0, 0, 0, 0x16)},
      {99999.0, Bytes(0x91, 0x00, 0x00, 0x80, 0x4F, 0x43)},
      {-99999.0, Bytes(0x91, 0x00, 0x00, 0x80, 0x4F, 0xC3)},
      {std::ldexp(1.0, -128), Bytes(0x01, 0, 0, 0, 0, 0)},
      {rt::Real48Max(), Bytes(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F)},
      {-rt::Real48Max(), Bytes(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF)},
  };
  for (const Known& k : table) {
    SCOPED_TRACE(k.value);
    EXPECT_EQ(Hex(Real48::FromDouble(k.value)), Hex(k.bytes));
    EXPECT_EQ(k.bytes.ToDouble(), k.value);
  }
}

TEST(Real48, TinyValueIsTheNearestOne) {
  const Real48 r = Real48::FromDouble(1e-30);
  EXPECT_EQ(Hex(r), "1D 5E F7 5F 42 22");
  // Within half a unit of the last of the 40 significant bits.
  EXPECT_LE(std::fabs(r.ToDouble() - 1e-30), 1e-30 * std::ldexp(1.0, -40));
}

TEST(Real48, LargestValueIsJustBelowTwoTo127) {
  // Exponent FFh means 2^126, and 39 fraction bits set give 2 - 2^-39, so the product is 2^127 -
  // 2^87.
  EXPECT_EQ(rt::Real48Max(), std::ldexp(1.0, 127) - std::ldexp(1.0, 87));
  EXPECT_GT(rt::Real48Max(), 1.7e38);
}

TEST(Real48, ZeroExponentMeansZeroWhateverTheOtherBytes) {
  const Real48 noisy[] = {Bytes(0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF), Bytes(0, 1, 2, 3, 4, 0x80),
                          Bytes(0, 0, 0, 0, 0, 0x80)};
  for (const Real48& r : noisy) {
    EXPECT_EQ(r.ToDouble(), 0.0) << Hex(r);
    // -0.0 compares equal to 0.0, so the sign needs its own check.
    EXPECT_FALSE(std::signbit(r.ToDouble())) << Hex(r);
  }
  EXPECT_EQ(Hex(Real48::FromDouble(-0.0)), "00 00 00 00 00 00");
}

TEST(Real48, RoundsToNearestWithTiesToEven) {
  const double ulp = std::ldexp(1.0, -39);  // one unit of the fraction at 1.0
  struct Case {
    double in, out;
  } cases[] = {
      {1.0 + ulp / 2, 1.0},                                  // tie, even below
      {1.0 + 3 * ulp / 2, 1.0 + 2 * ulp},                    // tie, even above
      {1.0 + ulp / 2 + std::ldexp(1.0, -50), 1.0 + ulp},     // just over half
      {1.0 + ulp / 2 - std::ldexp(1.0, -50), 1.0},           // just under half
      {-(1.0 + 3 * ulp / 2), -(1.0 + 2 * ulp)},              // sign does not change the rule
      {2.0 - ulp / 4, 2.0},                                  // carry into the exponent
      {std::ldexp(1.0, -129) * 1.5, std::ldexp(1.0, -128)},  // below the smallest: nearer to it
      {std::ldexp(1.0, -129) * 0.9, 0.0},                    // nearer to zero
      {-std::ldexp(1.0, -140), 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Real48::FromDouble(c.in).ToDouble(), c.out);
  }
}

TEST(Real48, OverflowIsRunTimeError205) {
  const double halfUlpAtTop = std::ldexp(1.0, 86);
  // Neighbours up here lie 2^87 apart. A quarter of that step rounds down; half a step is a tie,
  // and since the largest value has an odd fraction the tie goes up to 2^127, which does not fit.
  EXPECT_EQ(ErrorOf(rt::Real48Max() + halfUlpAtTop / 2), 0);  // still rounds down to the largest
  EXPECT_EQ(Real48::FromDouble(rt::Real48Max() + halfUlpAtTop / 2).ToDouble(), rt::Real48Max());
  const double tooLarge[] = {
      rt::Real48Max() + halfUlpAtTop, std::ldexp(1.0, 127), -std::ldexp(1.0, 127), 1e300, INFINITY, -INFINITY};
  for (double v : tooLarge) {
    EXPECT_EQ(ErrorOf(v), 205) << v;
    EXPECT_FALSE(rt::FitsReal48(v)) << v;
  }
  EXPECT_TRUE(rt::FitsReal48(rt::Real48Max()));
  EXPECT_EQ(ErrorOf(NAN), 207);
}

TEST(Real48, EveryExponentConvertsToAFiniteDouble) {
  for (int e = 0; e < 256; ++e) {
    for (uint8_t fill : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x5A)}) {
      const Real48 r = Bytes(uint8_t(e), fill, fill, fill, fill, fill);
      const double d = r.ToDouble();
      ASSERT_TRUE(std::isfinite(d)) << Hex(r);
      if (e == 0) continue;
      EXPECT_EQ(std::signbit(d), (fill & 0x80) != 0) << Hex(r);
      // The magnitude lies in [2^(e-129), 2^(e-128)).
      EXPECT_GE(std::fabs(d), std::ldexp(1.0, e - 129)) << Hex(r);
      EXPECT_LT(std::fabs(d), std::ldexp(1.0, e - 128)) << Hex(r);
    }
  }
}

TEST(Real48, RandomBytesSurviveTheTripThroughDouble) {
  std::mt19937_64 rng(48);
  for (int i = 0; i < 200000; ++i) {
    Real48 r;
    const uint64_t bits = rng();
    for (int b = 0; b < 6; ++b) r.bytes[b] = uint8_t(bits >> (8 * b));
    // A double has 52 fraction bits for the 39 needed here, so neither direction rounds and the
    // bytes must return unchanged.
    const Real48 back = Real48::FromDouble(r.ToDouble());
    if (r.bytes[0] == 0) {
      ASSERT_EQ(Hex(back), "00 00 00 00 00 00") << Hex(r);
    } else {
      ASSERT_EQ(Hex(back), Hex(r));
    }
  }
}

}  // namespace
