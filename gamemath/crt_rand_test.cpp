/*
 * Checks the generator against exact outputs, its full range and repeatability, seeding before
 * each sequence because the state is one global that earlier draws leave advanced.
 */
#include "gamemath/crt_rand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

TEST(CrtRand, KnownSequencesOfTheWindowsRuntime) {
  struct Case {
    uint32_t seed;
    std::array<int32_t, 5> values;
  };
  // Seed 0 steps to 2531011, and 2531011 >> 16 is 38, its first value.
  const Case cases[] = {
      {1, {41, 18467, 6334, 26500, 19169}},
      {0, {38, 7719, 21238, 2437, 8855}},
  };
  for (const Case& c : cases) {
    CrtSrand(c.seed);
    for (size_t i = 0; i < c.values.size(); ++i) {
      EXPECT_EQ(CrtRand(), c.values[i]) << "seed " << c.seed << " value " << i;
    }
  }
}

TEST(CrtRand, StaysWithinFifteenBitsAndCoversThem) {
  CrtSrand(12345);
  int32_t lo = kCrtRandMax, hi = 0;
  // About six draws per possible value, enough to reach both ends; the fixed seed makes every run
  // identical.
  for (int i = 0; i < 200000; ++i) {
    const int32_t v = CrtRand();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, kCrtRandMax);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, kCrtRandMax);
}

TEST(CrtRand, ReseedingRepeatsTheSequence) {
  CrtSrand(777);
  const int32_t a = CrtRand(), b = CrtRand();
  CrtSrand(777);
  EXPECT_EQ(CrtRand(), a);
  EXPECT_EQ(CrtRand(), b);
}
