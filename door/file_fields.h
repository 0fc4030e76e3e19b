// Fields of the BBS files (drop file, LIMITS.RA, UserOn.BBS, the language
// file): 16- and 32-bit little-endian numbers, read and written byte by
// byte, and length-prefixed strings. A field that does not lie wholly
// inside its buffer reads as 0 (or empty) and is not written.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace door {

inline bool FieldFits(std::size_t size, std::size_t offset, std::size_t width) {
  return offset <= size && width <= size - offset;
}

inline uint8_t GetByte(std::span<const uint8_t> b, std::size_t offset) {
  return FieldFits(b.size(), offset, 1) ? b[offset] : 0;
}

inline uint16_t GetLe16(std::span<const uint8_t> b, std::size_t offset) {
  if (!FieldFits(b.size(), offset, 2)) return 0;
  return uint16_t(b[offset] | (b[offset + 1] << 8));
}

inline uint32_t GetLe32(std::span<const uint8_t> b, std::size_t offset) {
  if (!FieldFits(b.size(), offset, 4)) return 0;
  return uint32_t(b[offset]) | uint32_t(b[offset + 1]) << 8 | uint32_t(b[offset + 2]) << 16 |
         uint32_t(b[offset + 3]) << 24;
}

inline void PutByte(std::span<uint8_t> b, std::size_t offset, uint8_t v) {
  if (FieldFits(b.size(), offset, 1)) b[offset] = v;
}

inline void PutLe16(std::span<uint8_t> b, std::size_t offset, uint16_t v) {
  if (!FieldFits(b.size(), offset, 2)) return;
  b[offset] = uint8_t(v);
  b[offset + 1] = uint8_t(v >> 8);
}

inline void PutLe32(std::span<uint8_t> b, std::size_t offset, uint32_t v) {
  if (!FieldFits(b.size(), offset, 4)) return;
  for (int i = 0; i < 4; ++i) b[offset + std::size_t(i)] = uint8_t(v >> (8 * i));
}

// A string of up to capacity characters: a length byte, then the text. A
// length byte beyond the capacity (a damaged file) reads as the capacity.
inline std::string GetString(std::span<const uint8_t> b, std::size_t offset, std::size_t capacity) {
  if (!FieldFits(b.size(), offset, 1)) return {};
  std::size_t len = std::min<std::size_t>(b[offset], capacity);
  len = std::min(len, b.size() - offset - 1);
  return std::string(reinterpret_cast<const char*>(b.data() + offset + 1), len);
}

// Cut to the capacity; the bytes behind the text stay as they are.
inline void PutString(std::span<uint8_t> b, std::size_t offset, std::size_t capacity, std::string_view text) {
  if (!FieldFits(b.size(), offset, capacity + 1)) return;
  std::size_t len = std::min(text.size(), capacity);
  b[offset] = uint8_t(len);
  std::copy_n(reinterpret_cast<const uint8_t*>(text.data()), len, b.begin() + std::ptrdiff_t(offset + 1));
}

}  // namespace door
