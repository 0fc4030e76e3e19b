/*
 * Table-driven checks of the strutil text functions: number and hex conversion, padding, trimming,
 * directory names and upper case. The tests share no state and can run in any order. Text is
 * handled as single code page 437 bytes, which the _cp437 literals produce, and lengths are tried
 * up to 255 characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/text.h"
#include "strutil/strutil.h"

namespace {

using namespace rt::literals;
using namespace strutil;

// Negative numbers give "0" rather than a sign. The smallest int32_t is spelled as a difference
// because 2147483648 does not fit an int.
TEST(NumToStr, WritesDigitsWithoutSignOrLeadingZeros) {
  struct Case {
    int32_t n;
    const char* text;
  } cases[] = {{0, "0"},   {-5, "0"}, {-2147483647 - 1, "0"},    {987, "987"},
               {10, "10"}, {7, "7"},  {2147483647, "2147483647"}};
  for (const Case& c : cases) EXPECT_EQ(NumToStr(c.n), c.text) << c.n;
}

// The width is a minimum: "7" at width 2 gains one '0', while "123" at width 2 comes back whole.
TEST(Padding, FillsUpToTheWidthAndNeverCuts) {
  struct Case {
    std::string got;
    std::string want;
  } cases[] = {
      {PadLeftWith("7", 2, '0'), "07"},
      {PadLeftWith("123", 2, '0'), "123"},
      {PadLeftWith("", 3, '*'), "***"},
      {PadLeftWith("ab", 2, '.'), "ab"},
      {PadLeft("ab", 4), "  ab"},
      {PadRightWith("ab", 4, '.'), "ab.."},
      {PadRightWith("abc", 0, '.'), "abc"},
      {PadRight("abc", 2), "abc"},
      {PadRight("", 3), "   "},
      {Replicate('x', 0), ""},
      {Replicate('\xCD', 3), std::string("═══"_cp437)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
  EXPECT_EQ(PadRight("", 255).size(), 255u);
  EXPECT_EQ(Replicate('-', 255), std::string(255, '-'));
  // A longer argument is read as its first 255 characters.
  EXPECT_EQ(PadLeft(std::string(300, 'a'), 10), std::string(255, 'a'));
}

TEST(Blanks, AreExactlyNulTabSpaceAnd255) {
  for (int c = 0; c < 256; ++c) EXPECT_EQ(IsBlank(char(c)), c == 0 || c == 9 || c == 32 || c == 255) << c;
}

TEST(Trimming, RemovesEveryKindOfBlank) {
  // The length is given because the text contains a NUL, where a plain literal would end: tab,
  // NUL, space, x, space, y, 0xFF and space make 8. Trimming on the right leaves the first 6.
  const std::string mixed = std::string("\t\0 x y\xFF ", 8);
  EXPECT_EQ(TrimLeft(mixed), "x y\xFF ");
  EXPECT_EQ(TrimRight(mixed), std::string("\t\0 x y", 6));
  EXPECT_EQ(Trim(mixed), "x y");
  EXPECT_EQ(TrimLeft(std::string(255, ' ')), "");
  EXPECT_EQ(TrimRight(std::string(255, '\xFF')), "");
  EXPECT_EQ(Trim(""), "");
  EXPECT_EQ(LastChar(""), '\0');
  EXPECT_EQ(LastChar("C:\\"), '\\');
}

// Blanks around the name go first, and a name that is then empty stays empty. "C:" gets no
// backslash, since "C:\" would name the root instead of the drive's current directory.
TEST(AddBackslash, EndsADirectoryWithOneBackslash) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"C:", "C:"},       {"  C:\\DOOR  ", "C:\\DOOR\\"}, {"", ""}, {"   ", ""}, {"C:\\", "C:\\"},
               {"DOOR", "DOOR\\"}, {"\tA:\\X\\ ", "A:\\X\\"}};
  for (const Case& c : cases) EXPECT_EQ(AddBackslash(c.in), c.out) << '"' << c.in << '"';
  // A full string has no room for the backslash.
  EXPECT_EQ(AddBackslash(std::string(255, 'D')), std::string(255, 'D'));
}

TEST(UpperCase, KnowsTheCodePageLettersWithAnUpperCaseForm) {
  const std::string_view lower = "abcdefghijklmnopqrstuvwxyzüöäéñçæå"_cp437;
  const std::string_view upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZÜÖÄÉÑÇÆÅ"_cp437;
  ASSERT_EQ(lower.size(), upper.size());
  for (std::size_t i = 0; i < lower.size(); ++i) EXPECT_EQ(UpCaseChar(lower[i]), upper[i]) << i;
  // The loop above shows that the 34 listed letters change correctly. This one covers all 256 byte
  // values, so a letter outside the list that changes is caught too.
  int changed = 0;
  for (int c = 0; c < 256; ++c) {
    const char up = UpCaseChar(char(c));
    if (up != char(c)) {
      ++changed;
      EXPECT_NE(lower.find(char(c)), std::string_view::npos) << c;
    }
  }
  EXPECT_EQ(changed, int(lower.size()));  // nothing else changes: ß, à, ÿ, capitals, digits
  EXPECT_EQ(UpCaseChar("ß"_cp437[0]), "ß"_cp437[0]);
  EXPECT_EQ(UpperCase("Würstchen mit Soße, à la carte"_cp437), "WÜRSTCHEN MIT SOßE, à LA CARTE"_cp437);
}

TEST(StrToNum, ReadsTheTrimmedTextAsADecimalNumberOrGivesZero) {
  // Anything but one whole decimal number in the int32_t range gives 0: "1 2" has an inner blank
  // and 2147483648 is one too large. The NUL and the 5 are separate literals because "\05" would
  // be read as a single octal character.
  struct Case {
    std::string text;
    int32_t value;
  } cases[] = {
      // clang-format off
      {" 42 ", 42},  {"4x", 0},       {"", 0},     {"-17", -17},       {"+8", 8},  {std::string("\t99\xFF"), 99},
      {"$10", 0},    {"1 2", 0},      {"2147483648", 0},                {"-2147483648", -2147483647 - 1},
      {std::string("\0" "5", 2), 5},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(StrToNum(c.text), c.value) << '"' << c.text << '"';
}

TEST(Hex, TwoDigitsPerByteAndBack) {
  EXPECT_EQ(HexByte(0x0F), "0F");
  EXPECT_EQ(HexByte(0xA0), "A0");
  EXPECT_EQ(HexDigits, "0123456789ABCDEF");
  for (int b = 0; b < 256; ++b) {
    const std::string h = HexByte(uint8_t(b));
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(HexToByte(h), b) << h;
    std::string lower = h;
    for (char& c : lower) c = char(std::tolower(uint8_t(c)));
    EXPECT_EQ(HexToByte(lower), b) << lower;
  }
  // Characters that are no hex digits do not make the conversion fail, and only the last two
  // digits count: in "1A2" the 1 drops out and 0xA2 remains.
  struct Case {
    const char* text;
    uint8_t value;
  } cases[] = {{"ff", 255}, {"G1", 1}, {"1A2", 0xA2}, {"", 0}, {"xyz", 0}, {"0x1f", 0x1F}, {"12-34", 0x34}, {"7", 7}};
  for (const Case& c : cases) EXPECT_EQ(HexToByte(c.text), c.value) << c.text;
}

}  // namespace
