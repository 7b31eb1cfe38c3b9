/*
 * Times WinCheck with mark mode off and on, over 256 grids drawn from a reel band set after a
 * fixed seed. SearchGrids runs before the timed loop, so building the grids is not measured.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "gamemath/random.h"
#include "gamemath/reel_bands.h"
#include "gamemath/win_eval.h"

// Grids from random stops of band set 0, as the reel searches make them.
static std::vector<std::array<int32_t, 9>> SearchGrids() {
  SeedState(5489u);
  LoadReelBandSet(0, true, 0);
  WeightedTable views[3];
  for (int r = 0; r < 3; ++r) views[r].Attach(WorkingBands[r]);
  std::vector<std::array<int32_t, 9>> grids(256);
  for (auto& g : grids) {
    for (int r = 0; r < 3; ++r) {
      const int32_t stop = views[r].Pick(true);
      // Cells run row by row: row 2 of reel index 1 is cell 7.
      for (int row = 0; row < 3; ++row) g[row * 3 + r] = views[r].ValueAt(stop + row);
    }
  }
  return grids;
}

static void BM_WinCheck(benchmark::State& state) {
  const auto grids = SearchGrids();
  size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index only while the grid count is 256; change both together.
    WinCheck(grids[i++ & 255].data(), false);
    benchmark::DoNotOptimize(TotalLineWin);
  }
}
BENCHMARK(BM_WinCheck);

static void BM_WinCheckMarked(benchmark::State& state) {
  const auto grids = SearchGrids();
  size_t i = 0;
  for (auto _ : state) {
    WinCheck(grids[i++ & 255].data(), true);
    benchmark::DoNotOptimize(TotalLineWin);
  }
}
BENCHMARK(BM_WinCheckMarked);
