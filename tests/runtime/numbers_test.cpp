/*
 * Checks how the run time rounds numbers, turns them into text and reads them back. The tests are
 * mostly tables that cover halves, the ends of the 32-bit range, the limits of the 6-byte real and
 * malformed text. Two kinds of failure are kept apart: Round and Trunc raise a run-time error,
 * which ErrorOf catches, while the Val functions hand back a position, which ExpectVal compares.
 * Some tests join both directions and read back text that StrFixed wrote.
 */
#include "runtime/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runtime/program_end.h"
#include "runtime/real48.h"

namespace {

// Calls f and gives the code of the ProgramEnd it throws, or 0 if it returns normally.
template <typename F>
int ErrorOf(F f) {
  try {
    f();
  } catch (const rt::ProgramEnd& end) { return end.code; }
  return 0;
}

// Each case: the text, the value and the code Val gives for it.
template <typename Case, std::size_t N, typename T>
void ExpectVal(const Case (&cases)[N], void (*val)(std::string_view, T&, int&)) {
  for (const Case& c : cases) {
    // Neither 99 nor the code -1 is expected in any table, so an output that Val leaves unset is
    // noticed. Bad text must therefore set the value to 0 as well.
    T value = 99;
    int code = -1;
    val(c.text, value, code);
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(code, c.code) << '"' << c.text << '"';
  }
}

TEST(Round, HalvesGoAwayFromZero) {
  struct Case {
    double in;
    // The last two rows lie just outside the 32-bit range as reals but round to its ends, so they
    // are still accepted.
    int32_t round, trunc;
  } cases[] = {
      // clang-format off
      {0.5, 1, 0},     {-0.5, -1, 0},   {1.5, 2, 1},      {2.5, 3, 2},         {-2.5, -3, -2},
      {2.4999, 2, 2},  {-2.9, -3, -2},  {12.0, 12, 12},   {99999.0, 99999, 99999},
      {2147483647.4, 2147483647, 2147483647},             {-2147483648.4, -2147483648, -2147483648},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(rt::Round(c.in), c.round) << c.in;
    EXPECT_EQ(rt::Trunc(c.in), c.trunc) << c.in;
  }
}

TEST(Round, OutsideThirtyTwoBitsIsRunTimeError207) {
  // The first two are the nearest halves that go wrong: 2147483647.5 rounds away from zero to
  // 2147483648, one more than fits.
  for (double v : {2147483647.5, -2147483648.5, 1e38, -rt::Real48Max(), double(NAN)}) {
    EXPECT_EQ(ErrorOf([&] { rt::Round(v); }), 207) << v;
  }
  EXPECT_EQ(ErrorOf([] { rt::Trunc(2147483648.0); }), 207);
  // The fraction is dropped before the range counts, so this gives 2147483647 and no error,
  // although Round would refuse the same value.
  EXPECT_EQ(ErrorOf([] { rt::Trunc(2147483647.9); }), 0);
}

TEST(Str, IntegersAreRightAlignedAndNeverCut) {
  EXPECT_EQ(rt::StrInt(0), "0");
  EXPECT_EQ(rt::StrInt(-5, 4), "  -5");
  EXPECT_EQ(rt::StrInt(123, 2), "123");
  // Needs more than 32 bits, so the argument must not be narrowed on the way.
  EXPECT_EQ(rt::StrInt(-9000000000LL), "-9000000000");
}

TEST(Str, FixedPointIsRoundedAndRightAligned) {
  struct Case {
    double value;
    // The width is a minimum: "150.00" has six characters and is written whole in a width of 3.
    // 0.125 is exact in binary, so it is a true half and goes up to 0.13.
    int width, decimals;
    const char* text;
  } cases[] = {
      // clang-format off
      {150.0, 3, 2, "150.00"},   {0.5, 3, 2, "0.50"},      {99999.0, 3, 2, "99999.00"},
      {12.5, 8, 2, "   12.50"},  {1.5, 2, 0, " 2"},        {0.0, 0, 3, "0.000"},
      {0.125, 0, 2, "0.13"},     {-0.125, 0, 2, "-0.13"},  {2.5, 0, 0, "3"},        {-2.5, 0, 0, "-3"},
      {9.999, 0, 2, "10.00"},    {999.5, 0, 0, "1000"},    {-999.96, 9, 1, "  -1000.0"},
      // The binary value decides: the double nearest 1.005 lies just below it.
      {1.005, 0, 2, "1.00"},     {0.005, 0, 2, "0.01"},
      // No sign on a value that rounds to zero.
      {-0.001, 0, 2, "0.00"},    {-0.0, 0, 1, "0.0"},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(rt::StrFixed(c.value, c.width, c.decimals), c.text) << c.value << ":" << c.width << ":" << c.decimals;
  }
}

TEST(Str, HugeValuesAreWrittenInFull) {
  struct Case {
    double value;
    // Digits before the point. 1e38 has 38 rather than 39 because the nearest double lies slightly
    // below it and begins 99999.
    std::size_t digits;
  } cases[] = {{1e38, 38}, {1.5e38, 39}, {rt::Real48Max(), 39}, {-rt::Real48Max(), 39}, {2.5e300, 301}};
  for (const Case& c : cases) {
    const double v = c.value;
    SCOPED_TRACE(v);
    const std::string s = rt::StrFixed(v, 3, 2);
    EXPECT_EQ(s.size(), (v < 0 ? 1 : 0) + c.digits + 3);
    EXPECT_EQ(s.substr(s.size() - 3), ".00");
    // The first character that is neither sign nor digit must be the point, so no exponent has
    // slipped in.
    EXPECT_EQ(s.find_first_not_of("-0123456789"), s.size() - 3);
    // Read back, the text is the value again.
    if (rt::FitsReal48(v)) {
      // Values beyond the 6-byte real are left out, as ValReal refuses them.
      double back = 0;
      int code = -1;
      rt::ValReal(s, back, code);
      EXPECT_EQ(code, 0);
      EXPECT_EQ(back, v);
    }
  }
  const std::string many = rt::StrFixed(1e-300, 0, 255);
  // "0." and 255 decimals.
  EXPECT_EQ(many.size(), 2u + 255u);
}

TEST(Str, ScientificFormHasTenDecimalsOrFitsTheWidth) {
  struct Case {
    double value;
    // Sign place, digit, point and exponent take 7 characters, and the width left over goes to
    // decimals: 10 leaves three. Width 0 gives all ten, and a larger width adds spaces in front.
    int width;
    const char* text;
  } cases[] = {
      // clang-format off
      {12.345, 0, " 1.2345000000E+01"},
      {0.0, 0, " 0.0000000000E+00"},
      {-1.5, 0, "-1.5000000000E+00"},
      {1e-30, 0, " 1.0000000000E-30"},
      {rt::Real48Max(), 0, " 1.7014118346E+38"},
      {99999.0, 10, " 1.000E+05"},   // rounding carries into the exponent
      {12.345, 1, " 1.2E+01"},       // never fewer than one decimal
      {12.345, 20, "    1.2345000000E+01"},
      {-2.5, 9, "-2.50E+00"},
  };
  // clang-format on
  for (const Case& c : cases) { EXPECT_EQ(rt::StrSci(c.value, c.width), c.text) << c.value << ":" << c.width; }
  // A negative number of decimals selects the scientific form.
  EXPECT_EQ(rt::StrFixed(12.345, 8, -1), rt::StrSci(12.345, 8));
}

TEST(Val, IntegersReportThePositionOfTheFirstBadCharacter) {
  struct Case {
    const char* text;
    int32_t value;
    // Positions count from 1 and include leading spaces, so " 1 2" fails at 3. Text that ends too
    // early gives the place after its end: "-" gives 2. A number too large is reported at the
    // digit that goes over, as with the tenth one of 2147483648.
    int code;
  } cases[] = {
      // clang-format off
      {"42", 42, 0},           {"  42", 42, 0},          {"+7", 7, 0},            {"-5", -5, 0},
      {"$1F", 31, 0},          {"$ff", 255, 0},          {"  $10", 16, 0},        {"$FFFFFFFF", -1, 0},
      {"2147483647", 2147483647, 0},                     {"-2147483648", -2147483647 - 1, 0},
      {"2147483648", 0, 10},   {"-2147483649", 0, 11},   {"$123456789", 0, 10},
      {"4x", 0, 2},            {"7 ", 0, 2},             {" 1 2", 0, 3},          {"1.5", 0, 2},
      {"", 0, 1},              {"   ", 0, 4},            {"-", 0, 2},             {"$", 0, 2},
      {"-$5", 0, 2},           {"$1G", 0, 3},            {"abc", 0, 1},
  };
  // clang-format on
  ExpectVal(cases, rt::ValInt);
}

TEST(Val, RealsNeedDigitsOnBothSidesOfThePoint) {
  struct Case {
    const char* text;
    double value;
    // A value too large is noticed only after the whole text is read, so "1e39" gives 5, one past
    // its end. One too small is no error and becomes 0.
    int code;
  } cases[] = {
      // clang-format off
      {"1.5", 1.5, 0},        {"12.50", 12.5, 0},    {"-3", -3, 0},          {"+7", 7, 0},
      {"1e3", 1000, 0},       {"1E+3", 1000, 0},     {"2.5e-1", 0.25, 0},    {" 7", 7, 0},
      {"1.7e38", 1.7e38, 0},  {"1e-999", 0, 0},      {"0e99999", 0, 0},      {"000.000", 0, 0},
      {"7 ", 0, 2},           {"1.2.3", 0, 4},       {"1,5", 0, 2},          {"", 0, 1},
      {".5", 0, 1},           {"1.", 0, 3},          {"1e", 0, 3},           {"1e+", 0, 4},
      {"abc", 0, 1},          {"-", 0, 2},           {"1.5x", 0, 4},         {"1e3.5", 0, 4},
      // Beyond the 6-byte real: no number.
      {"1e39", 0, 5},         {"-2e38", 0, 6},       {"1e999", 0, 6},        {"1000e306", 0, 9},
  };
  // clang-format on
  ExpectVal(cases, rt::ValReal);
}

TEST(Val, FixedPointTextReadsBackToTheSameText) {
  for (double v : {0.5, 12.25, 150.0, 99999.0, -37.75, 1234.56}) {
    double back = 0;
    int code = -1;
    rt::ValReal(rt::StrFixed(v, 0, 2), back, code);
    EXPECT_EQ(code, 0);
    // Texts are compared, not doubles, since two decimals are all that the text promises to keep.
    EXPECT_EQ(rt::StrFixed(back, 0, 2), rt::StrFixed(v, 0, 2));
  }
}

}  // namespace
