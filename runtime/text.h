// Text as the programs see it: code page 437 bytes, length-prefixed
// strings of fixed capacity, and 256-bit character sets.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/codepage.h"

namespace rt {

// Inside the programs a string is a std::string of CP437 bytes (at most 255
// of them where the original kept a length byte). ShortString<N> is the
// stored form: a length byte and N bytes, exactly as in records on disk.
template <std::size_t N>
struct ShortString {
  static_assert(N >= 1 && N <= 255);
  uint8_t len = 0;
  uint8_t data[N] = {};

  static constexpr std::size_t Capacity = N;

  // The text as the program sees it. A length byte larger than N (a damaged
  // record) is read as N: nothing outside the field is ever touched.
  std::size_t Length() const { return std::min<std::size_t>(len, N); }
  std::string str() const { return std::string(reinterpret_cast<const char*>(data), Length()); }
  std::string_view view() const { return std::string_view(reinterpret_cast<const char*>(data), Length()); }
  operator std::string() const { return str(); }

  // Assignment cuts to N characters, as the language does.
  ShortString& operator=(std::string_view s) {
    len = static_cast<uint8_t>(std::min(s.size(), N));
    std::memcpy(data, s.data(), len);
    return *this;
  }
  void Clear() { len = 0; }
};

// A set of character codes 0..255, 32 bytes, passed by value.
struct CharSet {
  uint8_t bits[32] = {};

  constexpr CharSet() = default;
  // clang-format off
  constexpr bool Has(uint8_t c) const { return (bits[c >> 3] >> (c & 7)) & 1; }
  constexpr CharSet& Add(uint8_t c) { bits[c >> 3] |= uint8_t(1u << (c & 7)); return *this; }
  constexpr CharSet& Remove(uint8_t c) { bits[c >> 3] &= uint8_t(~(1u << (c & 7))); return *this; }
  constexpr CharSet& AddRange(uint8_t from, uint8_t to) {
    for (int c = from; c <= to; ++c) Add(uint8_t(c));
    // clang-format on
    return *this;
  }
  constexpr CharSet& AddAll(std::string_view chars) {
    for (char c : chars) Add(uint8_t(c));
    return *this;
  }
  constexpr bool operator==(const CharSet&) const = default;
  static constexpr CharSet Range(uint8_t from, uint8_t to) { return CharSet().AddRange(from, to); }
  static constexpr CharSet Of(std::string_view chars) { return CharSet().AddAll(chars); }
};

// ---- CP437 literals ---------------------------------------------------
// Source files are UTF-8; "Würstchen"_cp437 is the CP437 text, made at
// compile time. A character without a CP437 form does not compile.

namespace detail {
template <std::size_t N>
struct FixedUtf8 {
  char chars[N] = {};
  constexpr FixedUtf8(const char (&s)[N]) { std::copy_n(s, N, chars); }
};

template <FixedUtf8 S>
struct Cp437Text {
  static constexpr std::size_t Size = [] {
    std::size_t i = 0, n = 0;
    while (i < sizeof(S.chars) - 1) {
      if (platform::DecodeUtf8(S.chars, sizeof(S.chars) - 1, i) < 0) throw "malformed UTF-8 in a CP437 literal";
      ++n;
    }
    return n;
  }();
  // clang-format off
  struct Bytes { char b[Size + 1]; };
  // clang-format on
  static constexpr Bytes Value = [] {
    Bytes out{};
    std::size_t i = 0, n = 0;
    while (i < sizeof(S.chars) - 1) {
      long u = platform::DecodeUtf8(S.chars, sizeof(S.chars) - 1, i);
      int c = platform::Cp437FromUnicode(static_cast<char32_t>(u));
      if (c < 0) throw "character without a CP437 form in a CP437 literal";
      out.b[n++] = static_cast<char>(c);
    }
    return out;
  }();
};
}  // namespace detail

using platform::Cp437FromUnicode;
using platform::UnicodeFromCp437;

inline namespace literals {
// "Würstchen"_cp437 is a std::string_view of CP437 bytes with static storage.
template <detail::FixedUtf8 S>
constexpr std::string_view operator""_cp437() {
  return std::string_view(detail::Cp437Text<S>::Value.b, detail::Cp437Text<S>::Size);
}
}  // namespace literals

using platform::Cp437ToUtf8;
using platform::Utf8ToCp437;

}  // namespace rt
