// The list of all events (ALT-L), "Ereignisliste": a window of one row per
// record over the record view, moved through with the cursor keys, searched
// by typing, left with Enter on a record or with Esc. It reads only the rows
// it shows, so a file of millions of records opens as fast as a short one;
// it reads without sharing locks, so that it stands against no other
// program's open of the file, and it never writes the file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/event_file.h"

namespace editor {

// The rows of records the window shows at once.
constexpr int EventListRows = 20;
// The longest text typing builds, as long as a search text.
constexpr std::size_t EventListFindWidth = 20;

// Opens the list with record c highlighted and returns the record chosen
// with Enter -- the last one when the chosen row has gone from the file
// meanwhile -- or -1 after Esc (and for a file without a whole record).
// The screen is restored either way.
int32_t EventList(int32_t c);

// ALT-L: a record chosen in the list becomes the current one and is shown.
void ListEvents();

// The effect as a row of the list names it: "Cola 12 ▲", "DM 150.00 ▼",
// "Werbewand ▼"; empty for an event without effect.
std::string EffectShortForm(const EventRecord& r);

// The first record from s on whose text lines contain t, the letters of
// code page 437 matched in either case (Ä and ä alike); after the last
// record the search goes on from the first, up to the one before s. -1 when
// no record holds t.
int32_t FindInList(int32_t s, std::string_view t);

}  // namespace editor
