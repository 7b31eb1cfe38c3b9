// The simulation's cost: one simulated game over the game's mix (the step
// machine alone, no presentation, the trace off), a frame's batch of 1000
// games, and the outcome decision alone for comparison. The game is opened
// on the engine under a private X server against the cabinet-host emulator.
#include <benchmark/benchmark.h>

#include "engine/files/trace.h"
#include "engine/testing/test_engine.h"
#include "game/bench_test_support.h"
#include "game/main_game.h"
#include "game/simulation.h"
#include "gamemath/compensation.h"
#include "gamemath/feature_select.h"
#include "gamemath/outcome.h"
#include "gamemath/random.h"

namespace {

bool StartRun(benchmark::State& state, BenchSession& session) {
  if (!session.ReachOrSkip(state, MG_WAITCREDIT)) return false;
  if (TraceOn()) {
    state.SkipWithError("the trace is on: the measurement would include its formatting");
    return false;
  }
  SetSimulationRun(0);
  StartSimulation();
  SeedState(5489);
  return true;
}

void BM_SimulatedGame(benchmark::State& state) {
  BenchScratch scratch;
  BenchSession session(0);
  if (!StartRun(state, session)) return;
  for (auto _ : state) benchmark::DoNotOptimize(PlaySimulatedGames(1));
  state.SetItemsProcessed(state.iterations());
  SetCompSimulationFlag(false);
}
BENCHMARK(BM_SimulatedGame);

void BM_SimulationFrameBatch(benchmark::State& state) {
  BenchScratch scratch;
  BenchSession session(0);
  if (!StartRun(state, session)) return;
  for (auto _ : state) benchmark::DoNotOptimize(RunSimulationBatch());
  state.SetItemsProcessed(state.iterations() * kSimBatchGames);
  SetCompSimulationFlag(false);
}
BENCHMARK(BM_SimulationFrameBatch);

// A whole frame of the program in the simulation: the batch, the statistics
// screen drawn and both windows swapped, with no pacing. 10^8 games take
// 100,000 of these.
void BM_SimulationFrame(benchmark::State& state) {
  BenchScratch scratch;
  BenchSession session(0);
  if (!session.ReachOrSkip(state, MG_WAITCREDIT)) return;
  SetSimulationRun(0);
  GameState.Set(MG_SIMULATION);
  RunTestFrames(1);
  SeedState(5489);
  for (auto _ : state) RunTestFrames(1);
  state.SetItemsProcessed(state.iterations() * kSimBatchGames);
  SetCompSimulationFlag(false);
}
BENCHMARK(BM_SimulationFrame)->Unit(benchmark::kMillisecond);

// The same frame without the batch: what drawing and swapping cost alone.
void BM_SimulationScreenOnly(benchmark::State& state) {
  BenchScratch scratch;
  BenchSession session(0);
  if (!session.ReachOrSkip(state, MG_WAITCREDIT)) return;
  SetSimulationRun(1);
  GameState.Set(MG_SIMULATION);
  RunTestFrames(3);
  for (auto _ : state) RunTestFrames(1);
  SetCompSimulationFlag(false);
}
BENCHMARK(BM_SimulationScreenOnly)->Unit(benchmark::kMillisecond);

// What the simulated game is measured beside: a plainly written 3 x 3,
// five-line game with the same generator, no classes, searches or features.
// One stop drawn per reel, the grid read, every line matched against the
// paytable. The simulated game's cost beyond this is its searches' extra
// draws and its bookkeeping.
void BM_BareGame(benchmark::State& state) {
  SeedState(5489);
  static constexpr int32_t kBand[3][34] = {
      {1, 1, 1, 2, 2, 2, 0, 0, 0, 6, 1, 1, 1, 3, 3, 3, 2, 2, 2, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 5, 4, 0, 0, 0},
      {0, 0, 0, 3, 4, 2, 1, 1, 1, 0, 6, 0, 3, 3, 3, 5, 4, 0, 7, 1, 3, 2, 2, 2, 4, 6, 1, 2, 5, 3, 0, 0, 0, 5},
      {1, 1, 1, 4, 2, 2, 2, 6, 5, 0, 7, 0, 5, 4, 3, 3, 3, 5, 0, 4, 5, 6, 0, 0, 0, 4, 5, 3, 4, 5, 0, 0, 0, 6}};
  static constexpr int32_t kLength[3] = {31, 34, 34};
  static constexpr int32_t kLines[5][3] = {{3, 4, 5}, {0, 1, 2}, {6, 7, 8}, {0, 4, 8}, {6, 4, 2}};
  static constexpr int32_t kPrize[8] = {20, 40, 60, 80, 100, 150, 500, 0};
  int64_t paid = 0;
  for (auto _ : state) {
    int32_t grid[9];
    for (int32_t r = 0; r < 3; ++r) {
      const int32_t stop = GameRandom.Random(kLength[r]);
      for (int32_t row = 0; row < 3; ++row) grid[row * 3 + r] = kBand[r][(stop + row) % kLength[r]];
    }
    int32_t win = 0;
    for (const auto& line : kLines) {
      const int32_t a = grid[line[0]], b = grid[line[1]], c = grid[line[2]];
      const int32_t symbol = a != 7 ? a : b != 7 ? b : c;
      const auto shows = [symbol](int32_t cell) { return cell == symbol || cell == 7; };
      if (shows(a) && shows(b) && shows(c)) win += kPrize[symbol];
    }
    paid += win;
    benchmark::DoNotOptimize(paid);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareGame);

// The decision of one game's outcome and teaser alone, as the simulation's
// floor: everything else a simulated game does is bookkeeping and features.
void BM_OutcomeAndTeaser(benchmark::State& state) {
  BenchScratch scratch;
  BenchSession session(0);
  if (!StartRun(state, session)) return;
  int32_t* grid = GetResultGrid();
  for (auto _ : state) {
    PredetermineOutcome(grid);
    DecideWildTeaser(grid);
    benchmark::DoNotOptimize(grid[0]);
  }
  state.SetItemsProcessed(state.iterations());
  SetCompSimulationFlag(false);
}
BENCHMARK(BM_OutcomeAndTeaser);

}  // namespace
