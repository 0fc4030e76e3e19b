/*
 * Checks the text types of the runtime: ShortString, which keeps a length byte beside a fixed
 * buffer, CharSet, which keeps one bit for each of 256 codes, and the _cp437 literal, which turns
 * source text into one byte per character. Sizes are checked at compile time, since records depend
 * on the exact layout.
 */
#include "runtime/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace rt::literals;

TEST(ShortString, ADamagedLengthByteIsReadAsTheCapacity) {
  // A field inside a record: the byte after it belongs to the next field.
  struct {
    rt::ShortString<5> field;
    uint8_t next = 0xEE;
  } record;
  // Fills the buffer directly, so that the length byte can be set to wrong values on its own.
  std::memcpy(record.field.data, "ABCDE", 5);
  for (uint8_t len : {uint8_t(6), uint8_t(200), uint8_t(255)}) {
    record.field.len = len;
    EXPECT_EQ(record.field.Length(), 5u);
    EXPECT_EQ(record.field.str(), "ABCDE");
    EXPECT_EQ(record.field.view(), "ABCDE");
  }
  record.field.len = 3;
  EXPECT_EQ(std::string(record.field), "ABC");
  record.field = "0123456789";
  EXPECT_EQ(record.field.str(), "01234");
  // The text was cut before it was copied, so the neighbouring byte is untouched.
  EXPECT_EQ(record.next, 0xEE);
  static_assert(sizeof(rt::ShortString<70>) == 71);
  static_assert(sizeof(rt::ShortString<255>) == 256);
}

TEST(ShortString, AssignmentCutsToTheCapacityAndSetsTheLength) {
  rt::ShortString<4> s;
  s = "Pommes";
  EXPECT_EQ(s.len, 4);
  EXPECT_EQ(s.str(), "Pomm");
  s = "ab";
  EXPECT_EQ(s.len, 2);
  EXPECT_EQ(s.str(), "ab");  // what stays behind the length is not read
  s.Clear();
  EXPECT_EQ(s.str(), "");
  // The explicit length keeps the zero byte and the b; without it the string would end after the
  // a.
  const std::string withNul("a\0b", 3);
  s = withNul;
  EXPECT_EQ(s.str(), withNul);
}

TEST(CharSet, IsA256BitSetStoredByteByByte) {
  static_assert(sizeof(rt::CharSet) == 32);
  rt::CharSet set;
  set.Add(0x41).Add(0).Add(255);
  EXPECT_EQ(set.bits[8], 0x02);  // code 41h: byte 8, bit 1
  EXPECT_EQ(set.bits[0], 0x01);
  EXPECT_EQ(set.bits[31], 0x80);
  set.Remove(0x41);
  EXPECT_FALSE(set.Has(0x41));
  EXPECT_TRUE(set.Has(0));
}

TEST(CharSet, RangesAndListsHoldExactlyTheirCodes) {
  constexpr rt::CharSet printable = rt::CharSet::Range(32, 255);
  // The zero that ends the literal is not a member, as the loop confirms for code 0.
  constexpr rt::CharSet keys = rt::CharSet::Of("\x01\x02\r\x1b");
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(printable.Has(uint8_t(c)), c >= 32) << c;
    EXPECT_EQ(keys.Has(uint8_t(c)), c == 1 || c == 2 || c == 13 || c == 27) << c;
  }
  // Both ends of a range belong to it, so equal ends give a single code.
  EXPECT_EQ(rt::CharSet::Range(7, 7), rt::CharSet().Add(7));
  EXPECT_FALSE(printable == keys);
}

TEST(Cp437Literal, GermanTextBecomesOneBytePerCharacter) {
  static_assert("Würstchen"_cp437.size() == 9);  // made at compile time
  // The escape ends before the r, which is not a hexadecimal digit.
  EXPECT_EQ("Würstchen"_cp437, "W\x81rstchen");
  struct Case {
    std::string_view text;
    const char* bytes;
  } cases[] = {
      {"ÄÖÜäöüß"_cp437, "\x8E\x99\x9A\x84\x94\x81\xE1"},
      {"═║╔╗╚╝"_cp437, "\xCD\xBA\xC9\xBB\xC8\xBC"},
      {"░▒▓█"_cp437, "\xB0\xB1\xB2\xDB"},
      {"▲▼·"_cp437, "\x1E\x1F\xFA"},
      {"Geht der Bestand (H)OCH"_cp437, "Geht der Bestand (H)OCH"},
      {""_cp437, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, std::string_view(c.bytes)) << c.bytes;
}

}  // namespace
