// Language files for the tests: texts by number, each with its colour
// byte, laid out as the BBS's compiler lays them out.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace doortest {

// The stored word v for a file offset: v - v div 256 is the offset.
inline uint16_t StoredPlace(uint32_t offset) {
  for (uint32_t v = offset; v <= 0xFFFF; ++v)
    if (v - v / 256 == offset) return uint16_t(v);
  return 0xFFFF;
}

// Texts 1..the highest number given; a number not given is an empty text.
inline std::string LanguageFile(const std::map<uint16_t, std::pair<uint8_t, std::string>>& texts) {
  uint16_t count = texts.empty() ? 0 : texts.rbegin()->first;
  std::string words(2 + 2 * std::size_t(count), '\0');
  words[0] = char(count & 0xFF);
  words[1] = char(count >> 8);
  std::string body;
  for (uint16_t k = 1; k <= count; ++k) {
    uint16_t v = StoredPlace(uint32_t(words.size() + body.size()));
    words[2 * k] = char(v & 0xFF);
    words[2 * k + 1] = char(v >> 8);
    auto it = texts.find(k);
    body += char(it == texts.end() ? 0 : it->second.first);
    if (it != texts.end()) body += it->second.second;
  }
  return words + body;
}

}  // namespace doortest
