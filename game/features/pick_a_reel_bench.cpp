// The pick-a-reel twin played from its start to its end, as the simulation
// plays it inside a batch, on the opened game: the picks, the wild grid's
// evaluation and every free spin with its search and evaluation. It counts
// the allocations the feature makes on the measuring thread, which must be
// none.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "engine/files/meter_store.h"
#include "game/common/stake_index.h"
#include "game/features/pick_a_reel.h"
#include "game/flow/main_game.h"
#include "game/reels/game_reels.h"
#include "game/testing/bench_test_support.h"
#include "gamemath/compensation.h"

namespace {

thread_local int64_t allocations = 0;

}  // namespace

// The replacements pair malloc with free; the compiler cannot see that every
// pointer they free came from the replaced new.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t n) {
  ++allocations;
  if (void* p = std::malloc(n != 0 ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

constexpr uint16_t kMeterSearches = 8;

// Arg: the stake meter's compensation level, 0 (no further spins) or 9 (up
// to three after the first win).
void BM_SimulatePickAReelToDone(benchmark::State& state) {
  BenchScratch scratch;
  BenchSession session(1000);
  if (!session.ReachOrSkip(state, MG_WAITSTART)) return;
  CompMeter* meter = GetCompMeter(COMP_STAKE_IDX_0 + GetStakeIndex());
  meter->Set(state.range(0) == 0 ? -(int64_t{1} << 40) : (int64_t{1} << 40));
  int32_t start[kReelGridCells];
  std::copy(GetShownGrid(), GetShownGrid() + kReelGridCells, start);
  const int64_t searches = GameMeters.Get(kMeterSearches);
  const int64_t allocated = allocations;
  for (auto _ : state) {
    // The game that led here: its grid and no win yet.
    ShowGrid(start, GetReelSetIndex());
    *GetGameWin() = 0;
    while (!SimulatePickAReel()) {
    }
  }
  const double features = static_cast<double>(state.iterations());
  state.counters["spins"] = static_cast<double>(GameMeters.Get(kMeterSearches) - searches) / features;
  state.counters["allocations"] = static_cast<double>(allocations - allocated) / features;
  meter->Set(0);
}
BENCHMARK(BM_SimulatePickAReelToDone)->Arg(0)->Arg(9);

}  // namespace
