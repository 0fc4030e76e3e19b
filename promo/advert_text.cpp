#include "promo/advert_text.h"

#include <algorithm>

namespace promo {

namespace {

constexpr std::string_view AdvertWords[AdvertLineCount] = {
    "DIE NACHTSCHICHT BOX IN MUSTERSTADT..........",
    "EURE SYSOPS: PIXEL-PAUL UND MODEM-MARTHA..........",
    "WAEHLT 0000-1234567..........",
    "NETMAIL AN FIDONET 2:999/9999..........",
    "HOLT EUCH DORT DIE NEUESTEN PROGRAMME VON UNS!..........",
    "PROGRAMMIERER HIER?..........",
    "TESTET UNS!..........",
    "MACHT'S GUT, LEUTE..........",
};

// The scroller's timing rests on these lengths.
constexpr int AdvertLengths[AdvertLineCount] = {45, 50, 29, 39, 56, 29, 21, 28};

constexpr bool WellFormed(std::string_view line, std::size_t length) {
  if (line.size() != length || !line.ends_with("..........")) return false;
  return std::all_of(line.begin(), line.end(), [](char c) { return uint8_t(c) < 128 && !(c >= 'a' && c <= 'z'); });
}

constexpr bool AllWellFormed() {
  for (int i = 0; i < AdvertLineCount; ++i)
    if (!WellFormed(AdvertWords[i], std::size_t(AdvertLengths[i]))) return false;
  return true;
}
static_assert(AllWellFormed(), "an advert line has the wrong length, lower case, or no ten closing dots");

// "TESTET UNS!" and its ten dots give len 21. The length must fit one byte, which the checked
// lengths, at most 56, do.
constexpr rt::ShortString<255> Stored(std::string_view s) {
  rt::ShortString<255> line;
  line.len = uint8_t(s.size());
  std::copy(s.begin(), s.end(), line.data);
  return line;
}

}  // namespace

// Spelled out one by one: a further advert line needs its words, its length, the count and an
// entry here, or it would be left out.
const rt::ShortString<255> AdvertLines[AdvertLineCount] = {
    Stored(AdvertWords[0]), Stored(AdvertWords[1]), Stored(AdvertWords[2]), Stored(AdvertWords[3]),
    Stored(AdvertWords[4]), Stored(AdvertWords[5]), Stored(AdvertWords[6]), Stored(AdvertWords[7]),
};

const std::string_view ContactLines[ContactLineCount] = {
    "*** Die Nachtschicht Box ***",
    "Telefon 0000-1234567, Musterstadt, Deutschland",
    "Sysops: Pixel-Paul und Modem-Martha",
    "FidoNet 2:999/9999",
};

}  // namespace promo
