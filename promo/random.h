// The intro's pseudo-random generator: a 32-bit linear congruential seed.
#pragma once
#include <cstdint>

namespace promo {

constexpr uint32_t StartSeed = 4845267;  // 0049EED3h: every run draws the same
extern uint32_t RandomSeed;

// Moves the seed on, then scales it to 0..n-1.
uint16_t Random(uint16_t n);

}  // namespace promo
