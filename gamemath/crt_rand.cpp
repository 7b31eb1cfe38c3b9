// The multiplier, increment and output bits are those of the classic 15-bit
// C runtime generator the game's cosmetic draws were tuned on, so a given
// seed yields the same sequence, and the same looks, on every machine.
#include "gamemath/crt_rand.h"

namespace {
uint32_t crtState = 1;
}  // namespace

void CrtSrand(uint32_t seed) { crtState = seed; }

int32_t CrtRand() {
  crtState = crtState * 214013u + 2531011u;
  return static_cast<int32_t>((crtState >> 16) & kCrtRandMax);
}
