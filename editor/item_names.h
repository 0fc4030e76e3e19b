// The names of the articles, advertising items and extra items that an
// event's effect can concern (CP437).
#pragma once
#include <string_view>

namespace editor {

constexpr int ArticleCount = 12;
constexpr int AdvertCount = 10;
constexpr int ExtraListCount = 9;     // entries of the selection list
constexpr int ExtraStaffNumber = 10;  // the ninth list entry is stored as 10

// Article 1..12; empty for any other number.
std::string_view ArticleName(int number);
// Advertising item 1..10; empty for any other number.
std::string_view AdvertName(int number);
// Extra item 1..8 and 10; empty for 9 and any other number.
std::string_view ExtraName(int number);

}  // namespace editor
