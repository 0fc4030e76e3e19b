// The fixed parts of the main screen: title bar, record box, labels and
// key bar, drawn once at start-up. The record view fills in the rest.
#pragma once
#include <cstdint>
#include <string_view>

namespace editor {

constexpr char FullBlock = char(219);  // █

// Fills row y from column x to column 80 with the fill character, then
// writes the text at (x, y) or centred on the row. With noScroll the last
// cell of the row (and of the screen) is written without wrapping or
// scrolling, and centring counts 81 columns, as if the window were one
// column wider.
void WriteBar(int x, int y, std::string_view text, char fill, uint8_t textColour, uint8_t background,
              uint8_t fillColour, bool noScroll, bool centre);

// Blank screen, record box, key bar, title bar and labels.
void DrawMainScreen();

}  // namespace editor
