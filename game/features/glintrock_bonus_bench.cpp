// The asteroid bonus's simulation twin, one whole bonus per iteration, in
// the opened game (its sprites and cabinet as the simulation sees them). The
// simulation plays it inside batches of millions of games, so it must stay
// cheap and must not allocate.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "game/common/stake_index.h"
#include "game/features/glintrock_bonus.h"
#include "game/flow/main_game.h"
#include "game/testing/bench_test_support.h"
#include "gamemath/feature_select.h"
#include "gamemath/outcome.h"
#include "gamemath/random.h"

namespace {

std::atomic<long> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// These are the replacements of the global forms, so malloc'ed memory is what
// they release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

void BM_SimulateGlintrockBonusToDone(benchmark::State& state) {
  benchsupport::BenchScratch scratch;
  benchsupport::BenchSession session(100000);
  if (!session.ReachOrSkip(state, MG_WAITSTART)) return;
  ResetFeatureSelect();
  GetForceBonusFlag() = true;
  ChooseFeatureType();
  SeedState(5489);
  GetGlintrockBonus().state.Set(AST_SETUP);
  long steps = 0;
  const long before = allocations.load();
  for (auto _ : state) {
    *GetGameWin() = 0;
    while (!SimulateGlintrockBonus()) ++steps;
    benchmark::DoNotOptimize(*GetGameWin());
  }
  state.counters["allocations"] = static_cast<double>(allocations.load() - before);
  state.counters["steps"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kAvgIterations);
  *GetGameWin() = 0;
}
BENCHMARK(BM_SimulateGlintrockBonusToDone);

}  // namespace
