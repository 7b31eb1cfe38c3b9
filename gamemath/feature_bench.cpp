// The per-game feature decisions: the teaser after every outcome, the type
// choice of a feature and the pots' share of every stake.
#include <benchmark/benchmark.h>

#include "gamemath/category.h"
#include "gamemath/compensation.h"
#include "gamemath/feature_select.h"
#include "gamemath/outcome.h"
#include "gamemath/planet_pots.h"
#include "gamemath/random.h"
#include "gamemath/reel_bands.h"
#include "gamemath/test_cabinet.h"
#include "gamemath/win_eval.h"

namespace {

const int32_t StakeIndexTwo = 2;

// A losing grid of the working bands, evaluated, as most games leave it.
void StandOnALosingGrid(int32_t* grid) {
  LoadReelBandSet(0, true, 0);
  for (int32_t s = 0; s < 34; ++s) {
    for (int32_t r = 0; r < 3; ++r) {
      WeightedTable& view = GetOutcomeReels().BandView(r);
      view.Attach(WorkingBands[r]);
      view.SetPositions(view.Position(), s);
    }
    ReadSearchGrid(grid);
    WinCheck(grid, false);
    if (CurrentWin() == 0) return;
  }
}

}  // namespace

static void BM_DecideWildTeaser(benchmark::State& state) {
  TestCabinet cabinet;
  cabinet.stake = 100;
  SetStakeIndexSource(&StakeIndexTwo);
  SeedState(5489u);
  int32_t grid[9];
  StandOnALosingGrid(grid);
  for (auto _ : state) {
    DecideWildTeaser(grid);
    benchmark::DoNotOptimize(GetWildTeaserCount());
  }
}
BENCHMARK(BM_DecideWildTeaser);

static void BM_ChooseFeatureType(benchmark::State& state) {
  SeedState(5489u);
  for (auto _ : state) {
    ChooseFeatureType();
    benchmark::DoNotOptimize(GetFeatureType());
  }
}
BENCHMARK(BM_ChooseFeatureType);

static void BM_ContributeToPots(benchmark::State& state) {
  TestCabinet cabinet;
  cabinet.stake = 100;
  SetMachineCategory(CATEGORY_C);
  SetStakeIndexSource(&StakeIndexTwo);
  SeedState(5489u);
  SetCompSimulationFlag(true);
  CreatePots();
  for (auto _ : state) {
    ContributeToPots();
    benchmark::DoNotOptimize(GetCompValue(COMP_JACKPOT));
  }
  DestroyPots();
  SetCompSimulationFlag(false);
}
BENCHMARK(BM_ContributeToPots);
