// The terminal colour each PC colour is shown in. The PC counts its colour
// bits blue, green, red, ANSI counts red, green, blue; 8-15 are the bright
// ANSI colours. Written out here on its own, not taken from the presenter,
// so that the tests check the presenter's table against it.
#pragma once
#include <array>
#include <cstdint>

#include "tests/e2e/terminal_session.h"

namespace e2e {

constexpr std::array<uint8_t, 16> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// PC colour 0..15 as the terminal holds it.
inline Colour PcColour(int pc) { return Colour::Palette(kAnsiOfPc.at(size_t(pc))); }

}  // namespace e2e
