/*
 * Times one 53-bit real and one bounded integer drawn from the shared state, next to the standard
 * library's engine producing the same real.
 */
#include <benchmark/benchmark.h>

#include <random>

#include "gamemath/random.h"

static void BM_RealDraw(benchmark::State& state) {
  SeedState(5489u);
  MTRand53 gen;
  for (auto _ : state) benchmark::DoNotOptimize(gen.Next());
}
BENCHMARK(BM_RealDraw);

static void BM_RandomRange(benchmark::State& state) {
  SeedState(5489u);
  // GameRandom stays in plain mode here, so the loop takes the inline path: two state words, a
  // scale and a truncation.
  for (auto _ : state) benchmark::DoNotOptimize(GameRandom.RandomRange(0, 9999));
}
BENCHMARK(BM_RandomRange);

// The yardstick: the standard library's MT19937 making the same 53-bit real
// from two words.
static void BM_StdMt19937Real(benchmark::State& state) {
  std::mt19937 gen(5489u);
  for (auto _ : state) {
    const uint32_t a = gen() >> 5, b = gen() >> 6;
    benchmark::DoNotOptimize((a * 67108864.0 + b) * (1.0 / 9007199254740992.0));
  }
}
BENCHMARK(BM_StdMt19937Real);
