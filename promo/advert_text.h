// The words of the intro: the scrolling advert and the closing contact block.
#pragma once
#include <string_view>

#include "runtime/text.h"

namespace promo {

constexpr int AdvertLineCount = 8;
// Capitals, codes 0..127 only (the range of the BIOS character table),
// each line ending in ten dots.
extern const rt::ShortString<255> AdvertLines[AdvertLineCount];

constexpr int ContactLineCount = 4;
// Banner, telephone with city and country, the sysops, the FidoNet address.
extern const std::string_view ContactLines[ContactLineCount];

}  // namespace promo
