/*
 * Turns the item numbers of an event's effect into display names through three fixed tables. Each
 * lookup checks the range before it indexes and otherwise answers an empty view, so a number from
 * a damaged record cannot read past a table.
 */
#include "editor/item_names.h"

#include "runtime/text.h"

namespace editor {

using namespace rt::literals;

namespace {
constexpr std::string_view kArticles[ArticleCount] = {
    "Pommes Frites"_cp437, "Würstchen"_cp437,   "Hot-Dog"_cp437,     "Cola"_cp437,
    "Schoko-Eis"_cp437,    "Erdbeer-Eis"_cp437, "Vanille-Eis"_cp437, "Himbeer-Eis"_cp437,
    "Zigaretten"_cp437,    "Brötchen"_cp437,    "Zeitung"_cp437,     "Lotterielos"_cp437,
};

constexpr std::string_view kAdverts[AdvertCount] = {
    "Handzettel (klein)"_cp437,      "Handzettel (mittel)"_cp437,     "Handzettel (gross)"_cp437,
    "Plakate (fest)"_cp437,          "Plakate (laufend)"_cp437,       "Werbewand"_cp437,
    "Zeitungswerbung (klein)"_cp437, "Zeitungswerbung (gross)"_cp437, "Radiowerbung"_cp437,
    "Fernsehwerbung"_cp437,
};

// Indexed by the stored number; 9 has no item.
constexpr std::string_view kExtras[ExtraStaffNumber + 1] = {
    {},
    "Preistafel"_cp437,
    "Zeitungsständer"_cp437,
    "Supermülleimer"_cp437,
    "Eiswürfelmaschine"_cp437,
    "Dunstabzugshaube"_cp437,
    "Grosse Eistruhe"_cp437,
    "Fritiermaschine"_cp437,
    "Spülmaschine"_cp437,
    {},
    "Mitarbeiter"_cp437,
};
}  // namespace

// Numbers count from 1 and the table from 0: 12 reads kArticles[11], "Lotterielos", while 0 and 13
// give the empty view.
std::string_view ArticleName(int number) {
  return number >= 1 && number <= ArticleCount ? kArticles[number - 1] : std::string_view{};
}

std::string_view AdvertName(int number) {
  return number >= 1 && number <= AdvertCount ? kAdverts[number - 1] : std::string_view{};
}

// Nothing is subtracted here because slot 0 is a blank filler: 10 reads "Mitarbeiter", and 9
// passes the range check but finds an empty slot.
std::string_view ExtraName(int number) {
  return number >= 1 && number <= ExtraStaffNumber ? kExtras[number] : std::string_view{};
}

}  // namespace editor
