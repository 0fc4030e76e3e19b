#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::AppendUtf8;
using platform::Cp437ToUtf8;
using platform::Utf8ToCp437;

TEST(Codepage, EveryCodeSurvivesTheRoundTripExceptTheControlsThatShareAGlyph) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += char(c);
  std::string back = Utf8ToCp437(Cp437ToUtf8(all));
  ASSERT_EQ(back.size(), 256u);
  for (int c = 1; c < 256; ++c) {
    if (c == 32) continue;
    // The glyphs of the control codes come back as those codes: ☺ is 1.
    EXPECT_EQ(uint8_t(back[c]), c) << c;
  }
  // 0 is shown blank, as the PC shows it.
  EXPECT_EQ(back[0], ' ');
}

TEST(Codepage, KnownCharacters) {
  struct {
    std::string cp437, utf8;
  } cases[] = {
      // clang-format off
      {"W\x81rstchen", "Würstchen"},
      {"\xe1\x8e\x99\x9a", "ßÄÖÜ"},
      {"\xc9\xcd\xbb\xb0\xb1\xb2\xdb", "╔═╗░▒▓█"},
      {"\x01\x1e\x1f\x7f", "☺▲▼⌂"},
      {"\xf8\xfd\xe6\xff", "°²µ\u00a0"},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437ToUtf8(c.cp437), c.utf8);
    EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437);
  }
}

TEST(Codepage, TextWithoutCp437FormOrMalformedBytes) {
  EXPECT_EQ(Utf8ToCp437("5 €"), "5 ?");
  EXPECT_EQ(Utf8ToCp437("a\xf0\x9f\x98\x80z"), "a?z");
  EXPECT_EQ(Utf8ToCp437("a\x80z"), "az");
  EXPECT_EQ(Utf8ToCp437("a\xc3"), "a");  // cut off at the end
  EXPECT_EQ(Utf8ToCp437("\xc3"
                        "A"),
            "A");                                  // cut off by a letter
  EXPECT_EQ(Utf8ToCp437("..\xc0\xaf.."), "....");  // an overlong slash is no slash
  EXPECT_EQ(Utf8ToCp437("\xe0\x80\xaf"), "");
  EXPECT_EQ(Utf8ToCp437("\xed\xa0\x80"), "");      // surrogate
  EXPECT_EQ(Utf8ToCp437("\xf4\x90\x80\x80"), "");  // beyond U+10FFFF
}

TEST(Codepage, AppendUtf8AtTheEncodingBoundaries) {
  struct {
    char32_t u;
    std::string bytes;
  } cases[] = {
      // clang-format off
      {0x7F, "\x7f"},          {0x80, "\xc2\x80"},         {0x7FF, "\xdf\xbf"},
      {0x800, "\xe0\xa0\x80"}, {0xFFFF, "\xef\xbf\xbf"},   {0x10000, "\xf0\x90\x80\x80"},
      {0x10FFFF, "\xf4\x8f\xbf\xbf"},
      {0xD800, "\xef\xbf\xbd"},  // surrogates and values past Unicode become U+FFFD
      {0x110000, "\xef\xbf\xbd"},
  };
  // clang-format on
  for (const auto& c : cases) {
    std::string out = "x";
    AppendUtf8(out, c.u);
    EXPECT_EQ(out, "x" + c.bytes) << std::hex << uint32_t(c.u);
  }
}

}  // namespace

namespace {

// A small Latin letter's capital in code page 437 is the code of the
// Unicode capital, where the code page has one (é É, but â has no Â); no
// other code changes: ß, ÿ, the Greek letters and the symbols stay.
TEST(Codepage, UpperCaseFoldsExactlyTheLatinLettersWithACapitalInTheCodePage) {
  int folded = 0;
  for (int c = 0; c < 256; ++c) {
    const char32_t u = platform::UnicodeFromCp437(uint8_t(c));
    const bool smallLatin = (u >= U'a' && u <= U'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7);
    const int capital = smallLatin ? platform::Cp437FromUnicode(u - 0x20) : -1;
    const uint8_t expected = uint8_t(capital >= 0 ? capital : c);
    EXPECT_EQ(platform::Cp437UpperCase(uint8_t(c)), expected) << c;
    folded += expected != c;
  }
  EXPECT_EQ(folded, 26 + 8);
}

}  // namespace
