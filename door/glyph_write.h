// Text written so that every byte shows as its glyph, the codes the console
// carries out (7 bell, 8 back, 10 line feed, 13 carriage return) too: a
// line another program wrote into a file stays in its row, each byte one
// column, as the record view shows it and as a field edits it.
#pragma once
#include <string_view>

namespace door {

// At the cursor, in the current colours; the cursor ends behind the text.
// In remote mode the caller gets such a byte as a move one column on.
void WriteGlyphs(std::string_view cp437);

}  // namespace door
