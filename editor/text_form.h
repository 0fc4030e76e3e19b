// The text form of the event file: TOML (UTF-8), one [[event]] table per
// record, in file order, for version control, diffs and editing many
// events at once. Text and file go back and forth byte for byte:
//
//   active, marked      true/false (another byte value as its number)
//   article             the article's name, or its number
//   advert, extra       the item's name when the byte is 1 and the amount
//                       is that item; else true, or the byte's number
//   direction           "up" or "down" (another byte value as its number)
//   cash / amount       the amount: "cash" for an event without article,
//                       advert and extra, "amount" otherwise; the shortest
//                       decimal that gives back the same 6-byte real
//   amount_bytes        the amount's six bytes in hex, written beside the
//                       value only when no number gives them back
//   text                the eight lines
//   raw                 bytes no other key gives, by offset in the record,
//                       in hex; only the non-zero ones (what lies behind a
//                       line's length, SpareByte, Reserved, SpareText)
//
// A key left out stands for zero bytes.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor/event_file.h"

namespace editor {

std::string EventsToText(std::span<const EventRecord> records);

// Where a text goes wrong: line and column counted from 1, and what is
// wrong there.
struct TextFormMistake {
  int line = 1;
  int column = 1;
  std::string what;
};

struct TextFormResult {
  std::vector<EventRecord> records;  // empty when there is a mistake
  std::optional<TextFormMistake> mistake;
};

// The records of a text, or its first mistake. A text without any event
// is a mistake too: an event file holds at least one record.
TextFormResult EventsFromText(std::string_view text);

}  // namespace editor
