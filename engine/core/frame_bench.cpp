// The engine's own per-frame work outside GL (clock, blink phases, the game
// hook), and whole frames on two windows under the software renderer.
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/core/frame.h"
#include "engine/render/render_target.h"
#include "engine/testing/standin/test_game.h"
#include "engine/testing/test_engine.h"

namespace {

void BM_FrameUpdate(benchmark::State& state) {
  ResetTestGame();
  FrameClock.frequency = 1000000000ull;
  FrameClock.startTick = 0;
  for (auto _ : state) {
    UpdateFrame(0);
    // The stand-in game records every call; keep its record from growing.
    if (TestGame.updates.size() > 4096) TestGame.updates.clear();
  }
}
BENCHMARK(BM_FrameUpdate);

void BM_TwoWindowFrame(benchmark::State& state) {
  if (!StartTestEngine(2)) {
    state.SkipWithError("no display");
    return;
  }
  for (auto _ : state) RunTestFrames(1);
  state.SetItemsProcessed(state.iterations());  // items per second = frames per second
  StopTestEngine();
}
BENCHMARK(BM_TwoWindowFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
