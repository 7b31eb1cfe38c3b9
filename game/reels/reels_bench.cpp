// The reels' per-frame work: the controller's update of a spin in progress,
// the update and drawing of the game's reels (the drawing measured as the
// CPU time of issuing it, on the engine under a private X server), and a
// whole spin at a fixed frame time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/game_hooks.h"
#include "engine/graphics/screen_element.h"
#include "engine/render/render_target.h"
#include "engine/testing/test_engine.h"
#include "game/flow/main_game.h"
#include "game/reels/game_reels.h"
#include "game/reels/reel_set.h"
#include "game/testing/bench_test_support.h"
#include "hostlink/hw_interface.h"
#include "tools/cabhost/host_emulator.h"

namespace {

namespace fs = std::filesystem;

constexpr float kDt = 1.0f / 60.0f;

int32_t BandQuery(int32_t, int32_t code, int32_t a, int32_t b, int32_t) {
  if (code == RQ_SYMBOLSPRITE) return 12 + a;
  if (code == RQ_STRIPSYMBOL) return (a + b) % 8;
  return -1;
}

const ReelPoint kRects[6] = {{120, -84}, {385, 1105}, {385, -84}, {650, 1105}, {650, -84}, {1168, 1105}};
const int32_t kTarget[9] = {1, 2, 3, 4, 5, 6, 7, 0, 1};
const int32_t kFlags[3] = {SPIN_NOWINDUP, SPIN_NOWINDUP, SPIN_NOWINDUP};

struct BareReels {
  BareReels()
      : window{{246, 192, 0, 1}, {512, 192, 1, 1}, {777, 192, 2, 1}, {246, 377, 0, 1}, {512, 377, 1, 1},
               {777, 377, 2, 1}, {246, 562, 0, 1}, {512, 562, 1, 1}, {777, 562, 2, 1}},
        outer{{246, 7, 0, 1},   {512, 7, 1, 1},   {777, 7, 2, 1},
              {246, 747, 0, 1}, {512, 747, 1, 1}, {777, 747, 2, 1}} {
    set.Init(3, 3, BandQuery, kRects, strips, window, outer, 0, 0);
  }
  ReelStrip strips[3];
  SpriteElement window[9];
  SpriteElement outer[6];
  ReelSet set;
};

// One frame of the controller while a spin runs; a spin that ends starts again.
void BM_ReelSetUpdateFrame(benchmark::State& state) {
  BareReels reels;
  reels.set.StartSpin(kTarget, kFlags, nullptr);
  for (auto _ : state) {
    if (reels.set.Update(kDt)) reels.set.StartSpin(kTarget, kFlags, nullptr);
  }
}
BENCHMARK(BM_ReelSetUpdateFrame);

// A whole spin of the game's flags at 60 frames a second, from its start to
// the end of the last bounce.
void BM_ReelSetWholeSpin(benchmark::State& state) {
  BareReels reels;
  int frames = 0;
  for (auto _ : state) {
    reels.set.StartSpin(kTarget, kFlags, nullptr);
    frames = 0;
    while (!reels.set.Update(kDt)) ++frames;
  }
  state.counters["frames"] = frames;
}
BENCHMARK(BM_ReelSetWholeSpin);

// The game's reels in a spin on the opened game: update, the render pass's
// draw and the game draw's wild cells, per frame.
void BM_GameReelsUpdateAndDrawFrame(benchmark::State& state) {
  BenchScratch scratch;
  BenchSession session(1000);
  if (!session.started) {
    state.SkipWithError("the engine did not start");
    return;
  }
  session.WaitFor(MG_WAITSTART);
  if (GameState.current != MG_WAITSTART) {
    state.SkipWithError("the game did not open");
  } else {
    ReelSet& set = GetReelSet(GetReelSetIndex());
    SelectRenderTarget(0);
    set.StartSpin(GetResultGrid(), GetSpinFlags(), nullptr);
    for (auto _ : state) {
      if (set.Update(kDt)) set.StartSpin(GetResultGrid(), GetSpinFlags(), nullptr);
      DrawReels(0);
      DrawReels(1);
    }
  }
}
BENCHMARK(BM_GameReelsUpdateAndDrawFrame);

}  // namespace
