// The text form of the event file: TOML (UTF-8), one [[event]] table per
// record, in file order, for version control, diffs and editing many
// events at once. Text and file go back and forth byte for byte:
//
//   active, marked      true/false
//   article             the article's name, or its number
//   advert, extra       the item's name when the byte is 1 and the amount
//                       is that item; else true
//   direction           "up" or "down" (another byte value as its number;
//                       0 written out where an amount goes neither way)
//   cash / amount       the amount: "cash" for an event without article,
//                       advert and extra, "amount" otherwise; the shortest
//                       decimal that gives back the same 6-byte real
//   amount_bytes        the amount's six bytes in hex, written beside the
//                       value only when no number gives them back
//   text                the eight lines
//   raw                 bytes no other key gives, by offset in the record,
//                       in hex; only the non-zero ones (what lies behind a
//                       line's length, SpareByte, Reserved, SpareText, and
//                       a flag byte other than 0 and 1)
//
// A key left out stands for zero bytes. A line's own text wins over raw
// bytes it covers, so a line lengthened by hand takes the place of what an
// older, longer line left behind it.
//
// The reader takes the text one [[event]] table at a time, behind a scan
// that refuses what would overwhelm the TOML parser or the event file
// before the parser sees it: deep nesting, long keys, a huge table, more
// events than a DOS file holds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor/event_file.h"

namespace editor {

std::string EventsToText(std::span<const EventRecord> records);
// The same in pieces, for a file read a few records at a time: the lines
// the text starts with, then each record's [[event]] table.
std::string EventTextHeading(uint64_t records);
void WriteEvent(std::string& out, const EventRecord& r);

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

// The limits of the scan. A file of DOS keeps its length in 32 bits.
constexpr uint64_t MaxTextEvents = 0xFFFFFFFFu / sizeof(EventRecord);
constexpr std::size_t MaxTextNesting = 16;   // [ and { inside each other
constexpr std::size_t MaxTextKeyParts = 16;  // a.b.c
constexpr std::size_t MaxTextKeyBytes = 256;
constexpr std::size_t MaxTextTableBytes = 256 * 1024;  // one [[event]] with its comments

// Where the text's tables start: the part before the first [[event]] and
// each [[event]] line. Fed as the text arrives, so that a text read from a
// pipe can be refused before it is all there.
struct EventTextScan {
  struct Piece {
    std::size_t begin;  // byte offset of its first line
    int line;
  };
  // Without keepPieces only the current one is kept: a check of the whole
  // text in memory of its own size.
  bool keepPieces = true;
  std::vector<Piece> pieces{{0, 1}};  // the current one last
  uint64_t events = 0;                // [[event]] lines so far
  std::optional<TextFormMistake> mistake;

  // The scan's own state: where it stands in the TOML grammar.
  std::size_t at = 0, lineBegin = 0;
  int line = 1, column = 0;
  uint8_t in = 0, quotes = 0;
  bool escaped = false, lineStart = true, keyMode = true, inKey = false, headerOpen = false;
  uint8_t header = 0;
  std::size_t keyBytes = 0, keyParts = 0;
  int keyLine = 0, keyColumn = 0;
  int openLine = 0, openColumn = 0;      // the outermost [ or { still open
  int stringLine = 0, stringColumn = 0;  // the multi-line string still open
  std::string headerKey;
  std::vector<char> nesting;
};

// Scans the next bytes of the text; stops at the first mistake.
void ScanEventText(EventTextScan& scan, std::string_view more);

// Reads a text as it comes, in one pass: each [[event]] table is scanned
// whole before the parser sees it, parsed once the next one begins (or the
// text ends), and its record handed to take, in order. Memory stays that
// of a table or two, however long the text. Records handed over before a
// mistake are not to be used. A text without any event is a mistake too:
// an event file holds at least one record.
class EventTextReader {
 public:
  explicit EventTextReader(std::function<void(const EventRecord&)> take);
  // The next bytes of the text; false once there is a mistake, so that the
  // rest need not be read.
  bool Read(std::string_view more);
  // The text has ended: its last table is read. The first mistake.
  std::optional<TextFormMistake> End();

 private:
  void ReadWholeTables(bool atEnd);

  std::function<void(const EventRecord&)> take_;
  EventTextScan scan_;
  std::string held_;        // the text from the first table not read yet
  std::size_t heldAt_ = 0;  // where held_ starts in the text
  uint64_t count_ = 0;      // events read
  bool first_ = true;       // the part before the first [[event]] comes next
  std::optional<TextFormMistake> mistake_;
};

// An upper bound of a text's [[event]] headers, counted as the text comes:
// the scan takes a header only where a line starts with "[", blanks
// aside. A text with no more such lines than a DOS file holds records
// cannot hold too many events, and one shorter than
// ShortestTextOfTooManyEvents need not be counted (a header takes ten
// bytes with its line end).
struct EventHeaderBound {
  uint64_t lines = 0;  // that start with "["
  uint64_t fed = 0;
  bool lineStart = true;  // only blanks since the last line end
  void Count(std::string_view more);
  bool MayPass() const { return lines > MaxTextEvents; }
};
constexpr uint64_t ShortestTextOfTooManyEvents = 10 * MaxTextEvents + 9;

// A whole text through EventTextReader; the first mistake. A text of more
// events than a DOS file holds is refused before any record is handed over.
std::optional<TextFormMistake> ReadEventText(std::string_view text,
                                             const std::function<void(const EventRecord&)>& take);

// The records of a text, or its first mistake.
TextFormResult EventsFromText(std::string_view text);

}  // namespace editor
