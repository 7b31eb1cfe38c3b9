// The whole game in this process, as the program runs it: the cabinet
// interface built first, the engine on two 1024 x 768 screens of a private X
// server, the game library's hooks, the generated data, the cabinet-host
// emulator on a free port. One game open per process, so the benchmarks run
// in order on the one open game:
//   - the game's open (the first frame);
//   - frames while waiting, paced as the program paces them (frames per
//     second) and unpaced (what a frame costs), with the game's own update
//     measured apart from the drawing;
//   - the longest update over scripted games, where every host request is
//     made: a request that stalls the frame shows here.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/game_identity.h"
#include "engine/core/engine.h"
#include "engine/core/frame.h"
#include "engine/platform/platform_window.h"
#include "engine/platform/testing/test_display.h"
#include "engine/render/screen.h"
#include "hostlink/cabinet_interface.h"
#include "hostlink/hw_interface.h"
#include "tools/cabhost/host_emulator.h"
#include "tools/cabhost/scripted_play.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

cabhost::HostEmulator* host = nullptr;
bool started = false;
bool opened = false;
double lastUpdateMs = 0;

double MsSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// A folder whose read-only parts link to the generated data, so the game's
// own files do not land in the shared one.
bool EnterPlayFolder() {
  const char* data = std::getenv("GAME_DATA_DIR");
  const fs::path source = data != nullptr ? fs::path(data) : fs::path(GAME_DATA_FOLDER);
  const fs::path dir = fs::path(BENCH_PLAY_DIR);
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir / "variable", ec);
  for (const auto& entry : fs::directory_iterator(source, ec)) {
    const std::string leaf = entry.path().filename().string();
    if (leaf == "System")
      fs::copy(entry.path(), dir / leaf, fs::copy_options::recursive, ec);
    else if (leaf != "variable" && leaf[0] != '.')
      fs::create_symlink(entry.path(), dir / leaf, ec);
  }
  return chdir(dir.c_str()) == 0;
}

bool StartGame() {
  if (started) return FirstWindow != 0;
  started = true;
  if (!UsePrivateDisplay() || !SetTestMonitors(2) || !EnterPlayFolder()) return false;
  host = new cabhost::HostEmulator(0);
  host->SetStartWallet(100000, 0);
  setenv("CABHOST_PORT", std::to_string(host->Port()).c_str(), 1);
  InitGlobalHWInterface(kApplicationId, kGameVersion);
  SetCabinetInterface(GlobalHWInterface);
  EngineInitParams p;
  p.className = kWindowClassName;
  p.title = kGameTitle;
  p.width = kWindowWidth;
  p.height = kWindowHeight;
  p.options = ENGINE_MULTIWINDOW;
  p.screens = 2;
  return StartEngine(p) != 0;
}

// One pass of the message loop: the waiting messages, then one frame.
// False once the game has quit.
bool RunFrame() {
  EngineMessage msg;
  while (PeekEngineMessage(msg)) {
    if (msg.message == WM_QUIT) return false;
    DispatchEngineMessage(msg);
  }
  const Clock::time_point t = Clock::now();
  UpdateFrame(FirstWindow);
  lastUpdateMs = MsSince(t);
  RenderFrame();
  return true;
}

void BM_GameOpen(benchmark::State& state) {
  if (!StartGame()) {
    state.SkipWithError("the engine did not start");
    return;
  }
  for (auto _ : state) {
    if (opened) {
      state.SkipWithError("the game opens once per process");
      return;
    }
    const Clock::time_point t = Clock::now();
    RunFrame();  // the first frame opens the game
    state.SetIterationTime(MsSince(t) / 1000.0);
    opened = true;
  }
  if (!cabhost::WaitLampLit(*host, cabhost::kStartLamp, 0)) {
    // Let the game reach the waiting state before the frame benchmarks.
    for (int i = 0; i < 600 && host->LampState(cabhost::kStartLamp) == 0; ++i) RunFrame();
  }
}
BENCHMARK(BM_GameOpen)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void WaitingFrames(benchmark::State& state, float limit) {
  if (!opened) {
    state.SkipWithError("the game did not open");
    return;
  }
  const float before = GetFrameRateLimit();
  SetFrameRateLimit(limit);
  double updates = 0, longest = 0;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    RunFrame();
    updates += lastUpdateMs;
    longest = std::max(longest, lastUpdateMs);
  }
  const double seconds = MsSince(start) / 1000.0;
  SetFrameRateLimit(before);
  state.counters["frames_per_s"] = static_cast<double>(state.iterations()) / seconds;
  state.counters["update_ms_mean"] = updates / static_cast<double>(state.iterations());
  state.counters["update_ms_max"] = longest;
}

void BM_WaitingFramesPaced(benchmark::State& state) { WaitingFrames(state, 60.0f); }
BENCHMARK(BM_WaitingFramesPaced)->Iterations(120)->Unit(benchmark::kMillisecond);

void BM_WaitingFramesUnpaced(benchmark::State& state) { WaitingFrames(state, 0.0f); }
BENCHMARK(BM_WaitingFramesUnpaced)->Iterations(120)->Unit(benchmark::kMillisecond);

// Frames while the emulator plays games by the cabinet's START: the longest
// update is the frame a host request held up the most.
void BM_ScriptedGamesLongestUpdate(benchmark::State& state) {
  if (!opened) {
    state.SkipWithError("the game did not open");
    return;
  }
  const int games = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::atomic<bool> done{false};
    std::atomic<int> played{0};
    std::thread player([&] {
      for (int i = 0; i < games; ++i) {
        cabhost::PlayedGame g;
        if (!cabhost::PlayOneGame(*host, g, nullptr)) break;
        ++played;
      }
      done = true;
    });
    double longest = 0;
    int frames = 0, stalled = 0;
    while (!done && RunFrame()) {
      longest = std::max(longest, lastUpdateMs);
      stalled += lastUpdateMs > 1.0;
      ++frames;
    }
    player.join();
    state.counters["games"] = played.load();
    state.counters["frames"] = frames;
    state.counters["update_ms_max"] = longest;
    state.counters["updates_over_1ms"] = stalled;
    if (played != games) state.SkipWithError("the scripted games did not all play");
  }
}
BENCHMARK(BM_ScriptedGamesLongestUpdate)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (opened) {
    host->Term();
    for (int i = 0; i < 600 && RunFrame(); ++i) {
    }
  }
  if (started && FirstWindow != 0) ShutdownEngine();
  return 0;
}
