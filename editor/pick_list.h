// A vertical selection list in a framed window: Up and Down move the
// highlight bar (wrapping at both ends), Enter chooses, Esc cancels.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace editor {

constexpr int PickListMaxItems = 20;

// The first entry at column X of row Y, the others below it. The window is
// as wide as the first entry; pad the entries to its width. Returns 1..Count
// for the chosen entry, 0 for Esc. The window stays on the screen: the
// caller restores the screen. Count is cut to 20 and to the entries given;
// without any entry the list returns 0 at once.
int PickList(int X, int Y, uint8_t NormalFg, uint8_t NormalBg, uint8_t HighlightFg, uint8_t HighlightBg, int Count,
             std::span<const std::string_view> Items);

}  // namespace editor
