// The game's own per-frame work outside GL, in the states a frame spends its
// time in, and the open of the game on the generated data folder. The game
// runs on the engine under a private X server against the cabinet-host
// emulator on the loopback.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/game_hooks.h"
#include "engine/render/render_target.h"
#include "engine/testing/test_engine.h"
#include "game/common/stake_index.h"
#include "game/dashboard/dashboard.h"
#include "game/flow/game_draw.h"
#include "game/flow/main_game.h"
#include "game/reels/game_reels.h"
#include "game/testing/bench_test_support.h"
#include "game/winshow/win_show.h"
#include "gamemath/win_eval.h"
#include "hostlink/hw_interface.h"
#include "tools/cabhost/host_emulator.h"

namespace {

namespace fs = std::filesystem;

void RunSteps(benchmark::State& state, uint16_t waiting, int32_t credit) {
  BenchScratch scratch;
  BenchSession session(credit);
  if (!session.started || !session.WaitFor(waiting)) {
    state.SkipWithError("the game did not reach the state");
    return;
  }
  for (auto _ : state) {
    UpdateMainGame(FirstWindow, 1.0f / 60.0f, 60.0f);
    // Idling must not end the measurement.
    ArmIdleTimer();
  }
  if (GameState.current != waiting) state.SkipWithError("the state changed during the measurement");
}

void BM_StepWaitingForCredit(benchmark::State& state) { RunSteps(state, MG_WAITCREDIT, 0); }
BENCHMARK(BM_StepWaitingForCredit);

void BM_StepWaitingForStart(benchmark::State& state) { RunSteps(state, MG_WAITSTART, 1000); }
BENCHMARK(BM_StepWaitingForStart);

void BM_StepCountingUp(benchmark::State& state) {
  BenchScratch scratch;
  BenchSession session(1000);
  if (!session.ReachOrSkip(state, MG_WAITSTART)) return;
  // A count-up that starts again whenever it ends, before it could settle.
  for (auto _ : state) {
    if (GameState.current != MG_COUNTUP) {
      *GetGameWin() = 100000000;
      GameState.Set(MG_COUNTUP);
    }
    UpdateMainGame(FirstWindow, 1.0f / 60.0f, 60.0f);
  }
  *GetGameWin() = 0;
  GameState.Set(MG_WAITCREDIT);
}
BENCHMARK(BM_StepCountingUp);

// The first frame of the program: the whole open behind the loading screen.
void BM_OpenGame(benchmark::State& state) {
  BenchScratch scratch;
  cabhost::HostEmulator host{0};
  HostLinkSettings settings;
  settings.port = host.Port();
  settings.openPlayFile.clear();
  for (auto _ : state) {
    state.PauseTiming();
    InitGlobalHWInterface("Velmorant.?", "1.0.15", settings);
    const bool started = StartGameTestEngine(1);
    state.ResumeTiming();
    if (started) RunTestFrames(1);
    state.PauseTiming();
    const bool opened = GameState.current != MG_OPEN;
    if (started) StopTestEngine();
    ShutdownGlobalHWInterface();
    host.WaitDisconnected(2000);
    state.ResumeTiming();
    if (!started || !opened) {
      state.SkipWithError("the game did not open");
      break;
    }
  }
}
BENCHMARK(BM_OpenGame)->Iterations(5)->Unit(benchmark::kMillisecond);

// The win show's step on a grid of four winning lines, show after show: the
// per-frame work of MG_SHOWLINES outside GL.
void BM_WinShowStep(benchmark::State& state) {
  BenchScratch scratch;
  BenchSession session(1000);
  if (!session.ReachOrSkip(state, MG_WAITSTART)) return;
  constexpr int32_t kFourLines[9] = {2, 2, 2, 3, 2, 5, 2, 2, 2};
  ShowGrid(kFourLines, GetReelSetIndex());
  WinCheck(GetShownGrid(), false);
  for (auto _ : state) {
    int32_t running = 0;
    benchmark::DoNotOptimize(ShowWinningLines(1.0f / 60.0f, &running));
  }
  WinShow = WinShowState{};
}
BENCHMARK(BM_WinShowStep);

// The dashboard's values formatted and drawn, and the whole game drawing of
// a frame in the line show (software GL included, so an upper bound of the
// work outside GL).
void BM_DrawDashboardValues(benchmark::State& state) {
  BenchScratch scratch;
  BenchSession session(1000);
  if (!session.ReachOrSkip(state, MG_WAITSTART)) return;
  SelectRenderTarget(0);
  SetWinDisplayValue(1250);
  for (auto _ : state) DrawDashboardValues();
  SetWinDisplayValue(0);
}
BENCHMARK(BM_DrawDashboardValues);

// The part of the dashboard's drawing outside GL: the four money texts
// formatted and measured in their fonts.
void BM_FormatDashboardValues(benchmark::State& state) {
  BenchScratch scratch;
  BenchSession session(1000);
  if (!session.ReachOrSkip(state, MG_WAITSTART)) return;
  int32_t v = 0;
  for (auto _ : state) {
    for (int32_t d = DISPLAY_STAKE; d <= DISPLAY_BANK; ++d) GetDashboardDisplay(d)->Format(v + d * 137);
    v = (v + 1) % 100000;
  }
}
BENCHMARK(BM_FormatDashboardValues);

void BM_DrawMainGameInTheLineShow(benchmark::State& state) {
  BenchScratch scratch;
  BenchSession session(1000);
  if (!session.ReachOrSkip(state, MG_WAITSTART)) return;
  SelectRenderTarget(0);
  GameState.current = MG_SHOWLINES;
  WinShow.badgeOn = 1;
  WinShow.currentLine = 2;
  SetWinDisplayValue(1250);
  for (auto _ : state) DrawMainGame();
  WinShow = WinShowState{};
  SetWinDisplayValue(0);
  GameState.current = MG_WAITSTART;
}
BENCHMARK(BM_DrawMainGameInTheLineShow);

}  // namespace
