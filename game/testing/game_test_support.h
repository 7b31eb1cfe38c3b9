// The whole game in one test process: the real game library on the engine
// under this process's private X server, the real cabinet interface on the
// loopback to the cabinet-host emulator, in a scratch copy of the data
// folder (its pictures and sounds linked, its files fresh). Frame times come
// from a clock the test advances, so a test says how much game time passes;
// the host link keeps real time.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/files/meter_store.h"
#include "engine/sys/system.h"
#include "engine/testing/test_engine.h"
#include "game/flow/main_game.h"
#include "game/quit_request.h"
#include "gamemath/category.h"
#include "gamemath/compensation.h"
#include "gamemath/feature_select.h"
#include "gamemath/outcome.h"
#include "gamemath/random.h"
#include "hostlink/hw_interface.h"
#include "tools/cabhost/host_emulator.h"
#include "tools/cabhost/request_match.h"

namespace gametest {

inline std::uint64_t virtualTicks = 1'000'000'000ull;
inline std::uint64_t VirtualClock() { return virtualTicks; }

// The number of the first "<key>=" pair of a request ("endp?pId=1000&win=40"
// gives 1000 for "pId"); -1 when it has none.
inline int32_t PairValue(const std::string& text, const char* key) {
  const size_t query = text.find('?');
  std::string digits;
  int32_t value = 0;
  if (query == std::string::npos ||
      !cabhost::FindNumberPair(std::string_view(text).substr(query + 1), key, digits) ||
      !cabhost::ToInt(digits, value))
    return -1;
  return value;
}

// A scratch data folder for the whole test program: the generated folder's
// pictures and sounds linked, its configuration and index files copied, the
// folders the game writes made empty.
class ScratchData {
 public:
  ScratchData() {
    const char* data = std::getenv("GAME_DATA_DIR");
    source_ = data ? data : "data";
    std::string tmpl = (std::filesystem::temp_directory_path() / "game-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    dir_ = tmpl;
    namespace fs = std::filesystem;
    for (const char* linked : {"Graphics", "Sounds"})
      fs::create_directory_symlink(fs::absolute(source_ / linked), dir_ / linked);
    fs::copy_file(source_ / "GameConfig.xml", dir_ / "GameConfig.xml");
    fs::create_directories(dir_ / "System");
    fs::create_directories(dir_ / "variable");
    for (const auto& e : fs::directory_iterator(source_ / "System"))
      if (e.path().extension() == ".idx") fs::copy_file(e.path(), dir_ / "System" / e.path().filename());
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  ~ScratchData() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path source_, dir_, old_;
};

inline HostLinkSettings TestSettings(uint16_t port) {
  HostLinkSettings s;
  s.port = port;
  // Shorter than the cabinet's waits so the unanswered cases end soon, yet
  // long enough that a loaded machine's slow answer is not taken for none
  // (an end-of-play report left unanswered ends the game).
  s.timeouts.handOverMs = 4000;
  s.timeouts.answerMs = 3000;
  s.timeouts.sendMs = 2000;
  s.timeouts.payingMs = 600000;
  s.openPlayFile = "variable\\HostPlay.dat";
  return s;
}

// Nine cells, row x 3 + reel, evaluated on the five lines with the paytable
// of the category and stake index in force, each line paying the first row
// it matches, the sum capped at the maximum prize.
inline int32_t EvaluateGrid(const int32_t* grid, int32_t maxPrize) {
  const PaytableRow* table = GetPaytable();
  int32_t total = 0;
  for (const auto& line : WinLines) {
    for (int r = 0; r < kPaytableRows; ++r) {
      int n = 0;
      while (n < 3 && (grid[line[n]] == table[r].symbol || grid[line[n]] == 7)) ++n;
      if (n == table[r].count) {
        total += table[r].prize;
        break;
      }
    }
  }
  return total < maxPrize ? total : maxPrize;
}

// The first seed from `from` on from which the outcome the game would decide now is one
// `wanted` takes (0 when none below 20,000 is); `wanted` sees the grid after the wild
// teaser's decision and may choose the feature. The feature flags it leaves are cleared, so
// the test seeds again before the game decides.
template <typename Wanted>
uint32_t FindOutcomeSeed(Wanted wanted, uint32_t from = 1) {
  int32_t grid[9] = {};
  for (uint32_t seed = from; seed < 20000; ++seed) {
    SeedState(seed);
    PredetermineOutcome(grid);
    DecideWildTeaser(grid);
    const bool hit = wanted(grid);
    GetForceBonusFlag() = false;
    GetForceBonusPotsFlag() = false;
    ResetFeatureSelect();
    if (hit) return seed;
  }
  return 0;
}

// An outcome that draws the feature `type` (FEATURE_GLINTROCK, ...), from seed `from` on.
inline uint32_t FindFeatureSeed(int32_t type, uint32_t from = 1) {
  return FindOutcomeSeed(
      [type](const int32_t*) {
        if (!IsFeatureTriggered() || GetTeaserConvertedFlag()) return false;
        ChooseFeatureType();
        return GetFeatureType() == type;
      },
      from);
}

// An outcome that draws the asteroid pick bonus.
inline uint32_t FindAsteroidSeed() { return FindFeatureSeed(FEATURE_GLINTROCK); }

inline bool InState(uint16_t s) { return GameState.current == s; }

class GameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { scratch_ = new ScratchData; }
  static void TearDownTestSuite() {
    delete scratch_;
    scratch_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(host().Listening());
    QuitRequested = false;
    QuitForFault = false;
    SetMachineCategory(CATEGORY_C);
    std::error_code ec;
    std::filesystem::remove("variable/HostPlay.dat", ec);
  }

  void TearDown() override {
    Close();
    ReleaseCategoryChanges();
    SetMachineCategory(CATEGORY_C);
    SetHostRtp(88);
    QuitRequested = false;
    QuitForFault = false;
  }

  // Connects the cabinet interface, starts the engine and runs the first
  // frame, which opens the game.
  bool Open(int screens = 1) {
    InitGlobalHWInterface("Velmorant.?", "1.0.15", TestSettings(host().Port()));
    if (!StartGameTestEngine(screens)) return false;
    engineRunning_ = true;
    // Thousands of frames a test, few of them looked at.
    SetTestPixelsOnDemand(true);
    SetClockSource(VirtualClock);
    Frames(1);
    return GameState.current != MG_OPEN;
  }

  void Close() {
    if (engineRunning_) {
      StopTestEngine();
      engineRunning_ = false;
    }
    SetClockSource(nullptr);
    ShutdownGlobalHWInterface();
  }

  // n frames of dt seconds of game time each; stops at the quit.
  int Frames(int n, float dt = 1.0f / 60.0f) {
    int run = 0;
    for (; run < n && !TestQuitSeen(); ++run) {
      virtualTicks += static_cast<std::uint64_t>(static_cast<double>(dt) * 1e9);
      RunTestFrames(1);
    }
    return run;
  }

  // Frames until pred holds, bounded by real time (the host answers in real
  // time); true when it held.
  template <typename Pred>
  // The bound only ends a wait that would never succeed: a loaded machine
  // with software GL draws its frames slowly, and a game whose teasers lead
  // to a feature plays it with nobody at the screen, each pick waiting out
  // its 30 s time-out: thousands of frames.
  bool FramesUntil(Pred pred, int realMs = 240000, float dt = 1.0f / 60.0f) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    while (!pred()) {
      if (TestQuitSeen() || std::chrono::steady_clock::now() > until) return pred();
      Frames(1, dt);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return true;
  }

  std::vector<cabhost::Frame> Sent(const std::string& prefix) const { return emulator_->FramesWith(prefix); }

  // The host's index of a marker request sent now, behind every request the
  // game has sent so far, over the same link and so in order: a forced "off"
  // of lamp 4, which no part of the game lights. The host's frames before it
  // are all that the game sent before; -1 when it did not arrive.
  int MarkSent() {
    const size_t from = emulator_->Frames().size();
    const int32_t lamp = 4;
    if (!GlobalHWInterface->Client()->OutputArray(OUTPUT_OFF, 1, &lamp, true)) return -1;
    return emulator_->WaitFrame("sops?ops=16&state=0", 10000, from);
  }

  cabhost::HostEmulator& host() { return *emulator_; }
  // A fresh emulator (wallet, ledger and frames), for a test that starts
  // the game again from nothing; the game must be closed.
  void NewHost() { emulator_ = std::make_unique<cabhost::HostEmulator>(0); }

  std::unique_ptr<cabhost::HostEmulator> emulator_ = std::make_unique<cabhost::HostEmulator>(0);
  bool engineRunning_ = false;
  static inline ScratchData* scratch_ = nullptr;
};

}  // namespace gametest
