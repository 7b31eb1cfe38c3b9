// What the game's benchmarks share: a scratch data folder and the game
// opened on the engine under a private X server against the cabinet-host
// emulator on the loopback.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/core/engine.h"
#include "engine/testing/test_engine.h"
#include "game/flow/main_game.h"
#include "game/quit_request.h"
#include "hostlink/hw_interface.h"
#include "tools/cabhost/host_emulator.h"

namespace benchsupport {

namespace fs = std::filesystem;

// A scratch folder with the generated data's pictures and sounds, in which
// the game writes its own files.
struct BenchScratch {
  BenchScratch() {
    const char* data = std::getenv("GAME_DATA_DIR");
    const fs::path source = fs::absolute(data ? data : "data");
    std::string tmpl = (fs::temp_directory_path() / "game-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    dir = tmpl;
    for (const char* linked : {"Graphics", "Sounds"})
      fs::create_directory_symlink(source / linked, dir / linked);
    fs::copy_file(source / "GameConfig.xml", dir / "GameConfig.xml");
    fs::create_directories(dir / "System");
    fs::create_directories(dir / "variable");
    old = fs::current_path();
    fs::current_path(dir);
  }
  ~BenchScratch() {
    std::error_code ec;
    fs::current_path(old, ec);
    fs::remove_all(dir, ec);
  }
  fs::path dir, old;
};

struct BenchSession {
  explicit BenchSession(int32_t credit) {
    host.SetStartWallet(credit, 0);
    HostLinkSettings settings;
    settings.port = host.Port();
    settings.openPlayFile.clear();
    InitGlobalHWInterface("Velmorant.?", "1.0.15", settings);
    started = StartGameTestEngine(1);
    if (started) RunTestFrames(1);
  }
  ~BenchSession() {
    if (started) StopTestEngine();
    ShutdownGlobalHWInterface();
    QuitRequested = false;
  }
  bool WaitFor(uint16_t s) {
    for (int i = 0; i < 2000 && GameState.current != s; ++i) {
      RunTestFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return GameState.current == s;
  }
  // Started and in state s; otherwise the benchmark is skipped.
  bool ReachOrSkip(benchmark::State& state, uint16_t s) {
    if (started && WaitFor(s)) return true;
    state.SkipWithError("the game did not open");
    return false;
  }
  cabhost::HostEmulator host{0};
  bool started = false;
};

}  // namespace benchsupport

using benchsupport::BenchScratch;
using benchsupport::BenchSession;
