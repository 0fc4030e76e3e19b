/*
 * Steps a shared seed and scales it to the range asked.
 */
#include "promo/random.h"

namespace promo {

uint32_t RandomSeed = StartSeed;

uint16_t Random(uint16_t n) {
  RandomSeed = RandomSeed * 134775813u + 1u;
  // Keeps the product's upper half: seed 80000000h with n = 6 gives 3.
  return uint16_t((uint64_t(RandomSeed) * n) >> 32);
}

}  // namespace promo
