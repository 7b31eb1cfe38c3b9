// The simulation's cost: one simulated game over the game's mix (the step
// machine alone, no presentation, the trace off), a frame's batch of 1000
// games, and the outcome decision alone for comparison. The game is opened
// on the engine under a private X server against the cabinet-host emulator.
#include <benchmark/benchmark.h>

#include "engine/files/trace.h"
#include "engine/testing/test_engine.h"
#include "game/flow/main_game.h"
#include "game/simulation/simulation.h"
#include "game/testing/bench_test_support.h"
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
