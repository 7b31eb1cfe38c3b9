/*
 * Times a single draw along three paths: WeightedPick over a row table, a weighted WeightedTable
 * pick, and the same call on a table whose weights are all 1. The generator is seeded alike before
 * each loop so runs are comparable, and views are attached outside it, which keeps index building
 * out of the timing.
 */
#include <benchmark/benchmark.h>

#include "gamemath/random.h"
#include "gamemath/weighted.h"

namespace {
template <size_t N>
constexpr std::array<WeightedEntry, N> Stops(int32_t weight) {
  std::array<WeightedEntry, N> stops{};
  for (size_t i = 0; i < N; ++i) stops[i] = WeightedEntry(static_cast<int32_t>(i % 8), weight, 0);
  return stops;
}
constexpr auto kWeighted34 = MakeWeightedTable(Stops<34>(100));
constexpr auto kUniform33 = MakeWeightedTable(Stops<33>(1));
// The weights add up to 10000, so the first row takes 60% of the draws and the last 0.3%.
const WeightedPickRow kClasses[] = {{0, 6000, 0}, {1, 1500, 0}, {2, 900, 0}, {3, 600, 0}, {4, 400, 0},
                                    {5, 300, 0},  {6, 200, 0},  {7, 70, 0},  {8, 30, 0},  kPickTableEnd};
}  // namespace

static void BM_WeightedPick(benchmark::State& state) {
  SeedState(5489u);
  for (auto _ : state) benchmark::DoNotOptimize(WeightedPick(kClasses));
}
BENCHMARK(BM_WeightedPick);

static void BM_TablePickWeighted(benchmark::State& state) {
  SeedState(5489u);
  WeightedTable view;
  view.Attach(kWeighted34.data());
  for (auto _ : state) benchmark::DoNotOptimize(view.Pick(true));
}
BENCHMARK(BM_TablePickWeighted);

static void BM_TablePickUniform(benchmark::State& state) {
  SeedState(5489u);
  WeightedTable view;
  view.Attach(kUniform33.data());
  for (auto _ : state) benchmark::DoNotOptimize(view.Pick(true));
}
BENCHMARK(BM_TablePickUniform);
