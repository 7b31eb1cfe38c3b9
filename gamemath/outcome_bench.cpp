// Cost of deciding a game and of each search kind. Besides the mean time per
// call, each benchmark reports the search draws per call on average
// ("draws") and at most ("worst_draws"), and the slowest single call it saw
// ("worst_ns", which on a busy machine mostly measures the scheduler).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "engine/files/meter_store.h"
#include "gamemath/category.h"
#include "gamemath/compensation.h"
#include "gamemath/outcome.h"
#include "gamemath/random.h"
#include "gamemath/reel_bands.h"
#include "gamemath/test_cabinet.h"

namespace {

int32_t TestStakeIndexValue = 0;

TestCabinet Cabinet;

struct CategorySetup {
  int32_t category;
  int32_t maxPrize;
};
const CategorySetup kSetups[] = {{0, 10000}, {1, 40000}, {2, 50000}};

void Prepare(int64_t categoryIndex, int64_t stakeIndex, int64_t balance) {
  SetCabinetInterface(&Cabinet);
  SetMachineCategory(kSetups[categoryIndex].category);
  Cabinet.maxPrize = kSetups[categoryIndex].maxPrize;
  TestStakeIndexValue = static_cast<int32_t>(stakeIndex);
  SetStakeIndexSource(&TestStakeIndexValue);
  std::memset(GetCompRecords(), 0, sizeof(CompRecord) * COMP_METER_COUNT);
  GetCompMeter(static_cast<int32_t>(stakeIndex))->Set(balance);
  SeedState(42);
}

template <typename Fn>
void Timed(benchmark::State& state, Fn fn) {
  int64_t worst = 0, worstDraws = 0;
  const int64_t firstDraw = GetSearchDrawCount();
  for (auto _ : state) {
    const int64_t draws = GetSearchDrawCount();
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    const auto t1 = std::chrono::steady_clock::now();
    worst = std::max<int64_t>(worst, std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
    worstDraws = std::max(worstDraws, GetSearchDrawCount() - draws);
  }
  state.counters["worst_ns"] = static_cast<double>(worst);
  state.counters["worst_draws"] = static_cast<double>(worstDraws);
  state.counters["draws"] = benchmark::Counter(static_cast<double>(GetSearchDrawCount() - firstDraw),
                                               benchmark::Counter::kAvgIterations);
}

// A whole game per category (0 C, 1 B4, 2 B3) and stake index, with a
// balance that blocks nothing (the dearest case: every class is realised).
void BM_PredetermineOutcome(benchmark::State& state) {
  Prepare(state.range(0), state.range(1), int64_t{1} << 50);
  int32_t grid[9];
  Timed(state, [&] {
    PredetermineOutcome(grid);
    GetForceBonusFlag() = false;
    GetForceBonusPotsFlag() = false;
  });
}
BENCHMARK(BM_PredetermineOutcome)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({0, 2})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({1, 3})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({2, 2});

// A game with an empty balance: most classes blocked.
void BM_PredetermineOutcomeBlocked(benchmark::State& state) {
  Prepare(state.range(0), 0, 0);
  int32_t grid[9];
  Timed(state, [&] { PredetermineOutcome(grid); });
}
BENCHMARK(BM_PredetermineOutcomeBlocked)->Arg(0)->Arg(1)->Arg(2);

void BM_ForceLosingSpin(benchmark::State& state) {
  Prepare(state.range(0), 0, 0);
  int32_t grid[9];
  Timed(state, [&] { ForceLosingSpin(grid); });
}
BENCHMARK(BM_ForceLosingSpin)->Arg(0)->Arg(1)->Arg(2);

// Capped search in C at stake index 0, by cap.
void BM_ForceCappedWin(benchmark::State& state) {
  Prepare(0, 0, 0);
  const int32_t cap = static_cast<int32_t>(state.range(0));
  int32_t grid[9];
  Timed(state, [&] { ForceCappedWin(grid, cap); });
}
BENCHMARK(BM_ForceCappedWin)->Arg(100)->Arg(400)->Arg(1000);

// The capped search in B3, whichever paytable B3 uses.
void BM_ForceCappedWinB3(benchmark::State& state) {
  Prepare(2, 0, 0);
  int32_t grid[9];
  Timed(state, [&] { ForceCappedWin(grid, 100); });
}
BENCHMARK(BM_ForceCappedWinB3);

void BM_ForceBigWin(benchmark::State& state) {
  Prepare(0, 0, 0);
  int32_t grid[9];
  Timed(state, [&] { ForceBigWin(grid); });
}
BENCHMARK(BM_ForceBigWin);

void BM_FreeSpinOutcome(benchmark::State& state) {
  Prepare(0, 0, 0);
  const uint16_t held = static_cast<uint16_t>(state.range(0));
  int32_t grid[9];
  Timed(state, [&] { FreeSpinOutcome(grid, held); });
}
BENCHMARK(BM_FreeSpinOutcome)->Arg(0)->Arg(2)->Arg(6);

// Seeds a temporary source each time, as the stored grid's default fill does.
void BM_MakeLosingStartGrid(benchmark::State& state) {
  Prepare(0, 0, 0);
  int32_t grid[9];
  Timed(state, [&] { MakeLosingStartGrid(grid, sizeof(grid)); });
}
BENCHMARK(BM_MakeLosingStartGrid);

// The last resort alone: every triple of set 0 scanned for a losing one.
void BM_LastResortScan(benchmark::State& state) {
  Prepare(0, 0, 0);
  SetSearchDrawLimit(0);
  int32_t grid[9];
  Timed(state, [&] { ForceCappedWin(grid, 0); });
  SetSearchDrawLimit(-1);
}
BENCHMARK(BM_LastResortScan);

}  // namespace
