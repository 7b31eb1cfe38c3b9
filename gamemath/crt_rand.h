// The C library's pseudo-random generator in its 15-bit form: the linear
// congruential generator of the Windows C runtime, whose rand() yields 0 to
// 32767. The game's cosmetic draws divide rand() by 32768, which glibc's
// 31-bit rand() would throw far out of range, so the game calls these instead
// of the C library. One state for the whole program; main thread only.
#pragma once

#include <cstdint>

inline constexpr int32_t kCrtRandMax = 0x7FFF;

// Sets the state, as srand() does; the state before any call is 1.
void CrtSrand(uint32_t seed);

// Next value, 0 to kCrtRandMax.
int32_t CrtRand();
