// The multiplier, increment and output bits are those of the Windows C
// runtime, so a given srand() seed yields the same values as on the original
// platform.
#include "gamemath/crt_rand.h"

namespace {
uint32_t crtState = 1;
}  // namespace

void CrtSrand(uint32_t seed) { crtState = seed; }

int32_t CrtRand() {
  crtState = crtState * 214013u + 2531011u;
  return static_cast<int32_t>((crtState >> 16) & kCrtRandMax);
}
