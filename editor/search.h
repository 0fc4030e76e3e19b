// Jumps to another record: by its number (direct selection) or by a piece
// of its text (search from the current record on).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace editor {

// Where a search found its text: the line (1..8) and the column of the
// first matching character (1..70), and the text as the record spells it.
struct SearchHit {
  int line = 0;
  int column = 0;
  std::string matched;
};

// Asks "Welche Datensatz-Nr. ? " and returns the record typed (counted from
// 1 by the user), or c when the entry names no other record of the file.
int32_t DirectSelect(int32_t c);

// Asks for a search text (LastSearchText offered) and searches from record
// c on. The record found, or -1 after Esc, an empty text or no hit (the
// last is reported in a window that waits for a key).
int32_t SearchDialog(int32_t c, SearchHit& hit);

// The first record from s on, up to the last one, whose text contains t,
// with a..z matched in either case; lines in order, the leftmost place in a
// line first. -1 when there is none; no wrap-around.
int32_t FindText(int32_t s, std::string_view t, SearchHit& hit);

// ALT-D and the space bar, ALT-S: the main loop's part after the dialogs
// (the record view, and the hit written blinking yellow on red in place).
void SelectDirectly();
void SearchFromCurrent();

}  // namespace editor
