// The simulation's cost: one simulated game over the game's mix (the step
// machine alone, no presentation, the trace off) beside a bare game and a
// single draw, a batch of 1000 games, a frame's batches and a whole frame,
// and the outcome decision alone for comparison. The game is opened
// on the engine under a private X server against the cabinet-host emulator.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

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

// The draws a game makes on average, counted over games played before the
// timing: with the cost of one draw (BM_Draw) the part of a simulated game
// that is its draws.
double DrawsPerGame() {
  std::vector<RandomDraw> trace;
  trace.reserve(1 << 20);
  GameRandom.SetDrawTrace(&trace);
  constexpr int64_t kGames = 20000;
  PlaySimulatedGames(kGames);
  GameRandom.SetDrawTrace(nullptr);
  return static_cast<double>(trace.size()) / kGames;
}

void BM_SimulatedGame(benchmark::State& state) {
  BenchScratch scratch;
  BenchSession session(0);
  if (!StartRun(state, session)) return;
  const double draws = DrawsPerGame();
  SeedState(5489);
  for (auto _ : state) benchmark::DoNotOptimize(PlaySimulatedGames(1));
  state.SetItemsProcessed(state.iterations());
  state.counters["draws"] = draws;
  SetCompSimulationFlag(false);
}
BENCHMARK(BM_SimulatedGame);

// The unit a frame plays: a batch of 1000 games.
void BM_SimulationFrameBatch(benchmark::State& state) {
  BenchScratch scratch;
  BenchSession session(0);
  if (!StartRun(state, session)) return;
  for (auto _ : state) benchmark::DoNotOptimize(PlaySimulatedGames(kSimBatchGames));
  state.SetItemsProcessed(state.iterations() * kSimBatchGames);
  SetCompSimulationFlag(false);
}
BENCHMARK(BM_SimulationFrameBatch)->Unit(benchmark::kMicrosecond);

// What one frame of the run plays: batches back to back for its share of
// a second. Its rate is the batches' rate less what the clock checks cost.
void BM_SimulationFrameBatches(benchmark::State& state) {
  BenchScratch scratch;
  BenchSession session(0);
  if (!StartRun(state, session)) return;
  const int64_t before = GetSimulatedGamesPlayed();
  for (auto _ : state) benchmark::DoNotOptimize(RunSimulationBatch());
  state.SetItemsProcessed(GetSimulatedGamesPlayed() - before);
  SetCompSimulationFlag(false);
}
BENCHMARK(BM_SimulationFrameBatches)->Unit(benchmark::kMillisecond);

// One draw of the generator, as the reel picks make them.
void BM_Draw(benchmark::State& state) {
  SeedState(5489);
  for (auto _ : state) benchmark::DoNotOptimize(GameRandom.Random(34));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Draw);

// Games a second of batches played back to back, timed over `games` games.
double BatchRate(int64_t games) {
  const auto t0 = std::chrono::steady_clock::now();
  PlaySimulatedGames(games);
  const std::chrono::duration<double> s = std::chrono::steady_clock::now() - t0;
  return static_cast<double>(games) / s.count();
}

// A whole frame of the program in the simulation: its batches, the
// statistics screen drawn and swapped, with no pacing. "of_batch_rate" is
// the frames' games a second over the batches' rate measured just before,
// on the same run: the share of the run's time that goes to the games.
void BM_SimulationFrame(benchmark::State& state) {
  BenchScratch scratch;
  BenchSession session(0);
  if (!session.ReachOrSkip(state, MG_WAITCREDIT)) return;
  SetSimulationRun(0);
  GameState.Set(MG_SIMULATION);
  RunTestFrames(2);
  SeedState(5489);
  const double batchRate = BatchRate(200 * kSimBatchGames);
  const int64_t before = GetSimulatedGamesPlayed();
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) RunTestFrames(1);
  const std::chrono::duration<double> s = std::chrono::steady_clock::now() - t0;
  const int64_t games = GetSimulatedGamesPlayed() - before;
  state.SetItemsProcessed(games);
  state.counters["of_batch_rate"] = static_cast<double>(games) / s.count() / batchRate;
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
