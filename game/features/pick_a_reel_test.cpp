// Pick-a-reel in the opened game: the screen, driven frame by frame with a
// scripted player, against its twin; the picks by click and by time-out; the
// spin counts and the prize limit; and a real game's teasers leading into the
// feature with the host booking its win.
#include "game/features/pick_a_reel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "engine/files/meter_store.h"
#include "engine/graphics/screen_element.h"
#include "engine/platform/platform_window.h"
#include "engine/testing/test_engine.h"
#include "game/common/stake_index.h"
#include "game/dashboard/dashboard.h"
#include "game/reels/game_reels.h"
#include "game/reels/reel_strip.h"
#include "game/testing/cabinet_inputs_test_support.h"
#include "game/testing/forwarding_cabinet_test_support.h"
#include "game/testing/game_test_support.h"
#include "game/testing/screen_test_support.h"
#include "game/winshow/win_show.h"
#include "gamemath/category.h"
#include "gamemath/compensation.h"
#include "gamemath/feature_select.h"
#include "gamemath/outcome.h"
#include "gamemath/random.h"
#include "gamemath/reel_bands.h"
#include "gamemath/test_cabinet.h"
#include "gamemath/win_eval.h"

namespace {

using gametest::GameTest;
using gametest::InState;
using gametest::PairValue;
using Grid = std::array<int32_t, 9>;

constexpr uint16_t kMeterWinningGames = 3;
constexpr uint16_t kMeterSearches = 8;
constexpr int32_t kReelX[3] = {120, 385, 650};
// Large steps keep the runs short; the screen's draws must not depend on them.
constexpr float kStep = 0.1f;
constexpr int kFrameLimit = 20000;

int32_t testStakeIndex = 0;

// The twin's own picker, as the scripted player uses it.
int32_t ScriptedPick(uint16_t held) {
  int32_t reel = GameRandom.Random(3);
  while ((held & (1u << reel)) != 0) reel = (reel + 1) % 3;
  return reel;
}

Grid Copy(const int32_t* g) {
  Grid out{};
  std::copy(g, g + 9, out.begin());
  return out;
}

bool HeldReelsWild(const int32_t* grid, uint16_t held) {
  for (int32_t cell = 0; cell < 9; ++cell)
    if ((held & (1u << (cell % 3))) != 0 && grid[cell] != kWildSymbol) return false;
  return true;
}

bool HeldCellsShowWild(uint16_t held) {
  for (int32_t cell = 0; cell < 9; ++cell)
    if ((held & (1u << (cell % 3))) != 0 && GetReelCells()[cell].GetSymbol() != kWildSymbol) return false;
  return true;
}

// What a spin's grid would pay with a wild on reel 2 or 3 filling its column.
int32_t ExpandedWin(Grid g) {
  for (int32_t reel = 1; reel < 3; ++reel) {
    if (g[reel] == kWildSymbol || g[reel + 3] == kWildSymbol || g[reel + 6] == kWildSymbol)
      g[reel] = g[reel + 3] = g[reel + 6] = kWildSymbol;
  }
  return gametest::EvaluateGrid(g.data(), MaxPrize());
}

// The game that led into the feature, as both plays start from it.
struct Preconditions {
  Grid shown{}, result{};
  int32_t bandSet = 0;
  int32_t stops[3] = {}, positions[3] = {};

  void Take() {
    bandSet = GetBandSetInUse();
    shown = Copy(GetShownGrid());
    result = Copy(GetResultGrid());
    for (int32_t r = 0; r < 3; ++r) {
      stops[r] = GetReelStrips()[r].bandView.Stop();
      positions[r] = GetReelStrips()[r].bandView.Position();
    }
  }
  void Restore() const {
    std::copy(result.begin(), result.end(), GetResultGrid());
    ShowGrid(shown.data(), GetReelSetIndex());
    // The views read the bands of the set the game left them on; a stop is
    // only taken within the band it is set on.
    LoadReelBandSet(bandSet, true, GetReelSetIndex());
    for (int32_t r = 0; r < 3; ++r) {
      GetReelStrips()[r].bandView.Attach(WorkingBands[r]);
      GetReelStrips()[r].bandView.SetPositions(positions[r], stops[r]);
      GetReelStrips()[r].SetHeld(0);
      for (int32_t row = 0; row < 3; ++row) GetReelCells()[r + 3 * row].ClearAttachments();
    }
    *GetGameWin() = 0;
  }
};

// What one play of the feature did.
struct Play {
  std::vector<RandomDraw> draws;
  std::vector<Grid> results, shown;
  std::vector<int32_t> wins;  // each free spin's, in order
  int32_t wildGridWin = 0;    // the picked wild grid's, before any free spin
  int32_t winBeforeFirstSpin = -1;
  uint16_t heldMask = 0;
  int32_t picks = 0;
  int32_t freeSpinsDrawn = 0;
  int32_t gameWin = 0;
  int64_t meter3 = 0, meter8 = 0;
  std::array<uint32_t, 4> next{};
  bool ended = false;
  bool heldWildThroughout = true;
  bool shownBeyondKept = false;  // the WIN box showed more than the win kept
  int32_t mostKept = 0;
  std::vector<size_t> drawsAtPick;  // trace length when each pick was taken
  std::vector<int32_t> pickedReels;
  std::vector<int32_t> selectorAtPick;
  std::vector<int> framesToPick;  // the screen's frames in PAR_SELECT before each pick
  float secondsAtFirstPick = 0.0f;
};

// Follows the sub-state from one step to the next.
class Observer {
 public:
  explicit Observer(Play& play) : play_(play) {}
  void Before() { before_ = GetPickAReelState().current; }
  bool WasIn(uint16_t s) const { return before_ == s; }
  void After() {
    const PickAReelFeature& f = GetPickAReelFeature();
    const uint16_t now = GetPickAReelState().current;
    if (before_ == PAR_START) play_.freeSpinsDrawn = f.freeSpins;
    if (before_ == PAR_SELECT && now == PAR_MAKEWILD) {
      ++play_.picks;
      play_.drawsAtPick.push_back(play_.draws.size());
      play_.pickedReels.push_back(f.pickedReel);
    }
    if (before_ == PAR_MAKEWILD && now == PAR_EVALUATE) play_.heldMask = f.heldMask;
    if (before_ == PAR_EVALUATE) play_.wildGridWin = CurrentWin();
    if (now == PAR_SPINSTART && play_.winBeforeFirstSpin < 0) play_.winBeforeFirstSpin = *GetGameWin();
    if (before_ == PAR_SPINDONE) {
      play_.results.push_back(Copy(GetResultGrid()));
      play_.shown.push_back(Copy(GetShownGrid()));
      play_.wins.push_back(CurrentWin());
      if (!HeldReelsWild(GetShownGrid(), f.heldMask) || !HeldCellsShowWild(f.heldMask))
        play_.heldWildThroughout = false;
    }
    if (now == PAR_SPINNING && before_ == PAR_SPINNING &&
        (!HeldReelsWild(GetShownGrid(), f.heldMask) || !HeldCellsShowWild(f.heldMask)))
      play_.heldWildThroughout = false;
  }

 private:
  Play& play_;
  uint16_t before_ = PAR_START;
};

void Finish(Play& play, int64_t meter3, int64_t meter8) {
  GameRandom.SetDrawTrace(nullptr);
  play.gameWin = *GetGameWin();
  play.meter3 = GameMeters.Get(kMeterWinningGames) - meter3;
  play.meter8 = GameMeters.Get(kMeterSearches) - meter8;
  for (uint32_t& w : play.next) w = NextStateWord();
}

Play RunTwin(const Preconditions& pre, uint32_t seed) {
  Play play;
  pre.Restore();
  const int64_t m3 = GameMeters.Get(kMeterWinningGames), m8 = GameMeters.Get(kMeterSearches);
  SeedState(seed);
  GameRandom.SetDrawTrace(&play.draws);
  Observer watch(play);
  for (int step = 0; step < kFrameLimit && !play.ended; ++step) {
    watch.Before();
    play.ended = SimulatePickAReel();
    watch.After();
  }
  Finish(play, m3, m8);
  return play;
}

// The cabinet the game has, with the win the game keeps with the open play
// noted here.
class KeepingCabinet : public gametest::ForwardingCabinet {
 public:
  using ForwardingCabinet::ForwardingCabinet;
  int32_t kept = 0;
  void NoteDecidedWin(int32_t win) override { kept = win; }
};

// The screen in the opened game, one RunPickAReel a frame. The scripted
// player answers each wait for a pick with a click on the reel it draws;
// without it, nothing is clicked.
Play RunScreen(const Preconditions& pre, uint32_t seed, bool player, float step = kStep) {
  Play play;
  pre.Restore();
  CabinetInterface* const gameCabinet = GetCabinetInterface();
  KeepingCabinet keeper(gameCabinet);
  SetCabinetInterface(&keeper);
  SetWinDisplayValue(0);
  const uint16_t mainState = GameState.current;
  GameState.Set(MG_PICKAREEL);
  const int64_t m3 = GameMeters.Get(kMeterWinningGames), m8 = GameMeters.Get(kMeterSearches);
  SeedState(seed);
  GameRandom.SetDrawTrace(&play.draws);
  Observer watch(play);
  bool answered = false;
  float seconds = 0.0f;
  int selecting = 0;
  for (int frame = 0; frame < kFrameLimit && !play.ended; ++frame) {
    const PickAReelFeature& f = GetPickAReelFeature();
    const bool waiting = GetPickAReelState().current == PAR_SELECT && f.pickedReel < 0;
    if (waiting && player && !answered) {
      const int32_t reel = ScriptedPick(f.heldMask);
      SendTestClick(0, kReelX[reel] + 10, 300);
      PumpTestMessages(2000, WM_LBUTTONDOWN);
    }
    answered = waiting;
    const int32_t selector = f.selectorReel;
    const int32_t picks = play.picks;
    watch.Before();
    play.ended = RunPickAReel(step);
    watch.After();
    if (GetWinDisplayValue() > keeper.kept) play.shownBeyondKept = true;
    play.mostKept = std::max(play.mostKept, keeper.kept);
    seconds += step;
    if (watch.WasIn(PAR_SELECT)) ++selecting;
    if (play.picks > picks) {
      play.selectorAtPick.push_back(selector);
      play.framesToPick.push_back(selecting);
      selecting = 0;
    }
    if (play.picks == 1 && play.secondsAtFirstPick == 0.0f) play.secondsAtFirstPick = seconds;
  }
  Finish(play, m3, m8);
  GameState.Set(mainState);
  SetCabinetInterface(gameCabinet);
  return play;
}

class PickAReelGame : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    host().SetStartWallet(1000, 0);
    ASSERT_TRUE(Open());
    ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
    pre_.Take();
    gameStakeIndex_ = StakeIndexSource();
    SetStakeIndexSource(&testStakeIndex);
  }
  void TearDown() override {
    SetStakeIndexSource(gameStakeIndex_);
    for (int32_t m = 0; m < 4; ++m) GetCompMeter(COMP_STAKE_IDX_0 + m)->Set(0);
    GameTest::TearDown();
  }

  // The category, the stake index and the stake meter's level in force.
  static bool Arrange(int32_t category, int32_t stakeIndex, int32_t level) {
    SetMachineCategory(category);
    testStakeIndex = stakeIndex;
    CompMeter* meter = GetCompMeter(COMP_STAKE_IDX_0 + stakeIndex);
    // The level grows with the value: the value nearest 0 that reaches the
    // level gives it exactly.
    int64_t reaches = level < 5 ? -(int64_t{1} << 50) : (int64_t{1} << 50), misses = 0;
    if (level == 5) reaches = 0;
    while (level != 5 && (reaches > misses ? reaches - misses : misses - reaches) > 1) {
      const int64_t mid = misses + (reaches - misses) / 2;
      meter->Set(mid);
      const bool reached = level < 5 ? GetStakeCompLevel() <= level : GetStakeCompLevel() >= level;
      (reached ? reaches : misses) = mid;
    }
    meter->Set(reaches);
    return GetStakeCompLevel() == level;
  }

  Preconditions pre_;
  const int32_t* gameStakeIndex_ = nullptr;
};

TEST_F(PickAReelGame, TwinAndScreenMakeTheSameDrawsAndPayTheSame) {
  struct Row {
    int32_t category;
    int32_t stakeIndex;
  };
  const Row rows[] = {{CATEGORY_C, 0}, {CATEGORY_C, 2}, {CATEGORY_B4, 1}, {CATEGORY_B4, 3}};
  // 7 and 9 draw two picks.
  const uint32_t seeds[] = {1, 7, 9, 77, 5489, 20261216};
  int wildGridWins = 0, twoPicks = 0, spinsSeen = 0;
  for (const Row& row : rows) {
    for (int32_t level : {0, 5, 9}) {
      ASSERT_TRUE(Arrange(row.category, row.stakeIndex, level));
      for (uint32_t seed : seeds) {
        const std::string what = "category " + std::to_string(row.category) + " stake " +
                                 std::to_string(row.stakeIndex) + " level " + std::to_string(level) +
                                 " seed " + std::to_string(seed);
        const Play twin = RunTwin(pre_, seed);
        const Play screen = RunScreen(pre_, seed, true);
        ASSERT_TRUE(twin.ended) << what;
        ASSERT_TRUE(screen.ended) << what;
        ASSERT_EQ(screen.draws.size(), twin.draws.size()) << what;
        for (size_t i = 0; i < twin.draws.size(); ++i) {
          EXPECT_EQ(screen.draws[i], twin.draws[i])
              << what << ": draw " << i << " of [" << twin.draws[i].lo << ", +" << twin.draws[i].width << ")";
        }
        EXPECT_EQ(screen.picks, twin.picks) << what;
        EXPECT_EQ(screen.heldMask, twin.heldMask) << what;
        EXPECT_EQ(screen.wildGridWin, twin.wildGridWin) << what;
        EXPECT_EQ(screen.results, twin.results) << what;
        EXPECT_EQ(screen.shown, twin.shown) << what;
        EXPECT_EQ(screen.wins, twin.wins) << what;
        EXPECT_EQ(screen.gameWin, twin.gameWin) << what;
        EXPECT_EQ(screen.meter3, twin.meter3) << what;
        EXPECT_EQ(screen.meter8, twin.meter8) << what;
        EXPECT_EQ(screen.next, twin.next) << what << ": the generator ends in the same place";
        EXPECT_TRUE(screen.heldWildThroughout) << what << ": the screen's held reels stay wild";
        EXPECT_TRUE(twin.heldWildThroughout) << what << ": the twin's held reels stay wild";
        EXPECT_FALSE(screen.shownBeyondKept) << what << ": each win is kept before the WIN box shows it";
        EXPECT_EQ(screen.mostKept, screen.gameWin)
            << what << ": nothing is kept that the feature does not pay";

        // What is paid: the picked wild grid first, then each spin's grid
        // as shown, the held reels wild and no other reel expanded.
        EXPECT_EQ(twin.meter3, twin.wildGridWin != 0 ? 1 : 0) << what << ": the wild grid's win counts once";
        EXPECT_EQ(twin.meter8, static_cast<int64_t>(twin.results.size())) << what << ": one search a spin";
        if (!twin.results.empty()) {
          EXPECT_EQ(twin.winBeforeFirstSpin, std::min(twin.wildGridWin, MaxPrize()))
              << what << ": the wild grid is paid before the first free spin";
        }
        int32_t total = twin.wildGridWin;
        for (size_t s = 0; s < twin.shown.size(); ++s) {
          EXPECT_EQ(twin.wins[s], gametest::EvaluateGrid(twin.shown[s].data(), MaxPrize()))
              << what << ": spin " << s;
          total += twin.wins[s];
        }
        EXPECT_EQ(twin.gameWin, std::min(total, MaxPrize())) << what;
        wildGridWins += twin.wildGridWin != 0 ? 1 : 0;
        twoPicks += twin.picks == 2 ? 1 : 0;
        spinsSeen += static_cast<int>(twin.results.size());
      }
    }
  }
  SetMachineCategory(CATEGORY_C);
  EXPECT_GT(twoPicks, 0) << "the table reaches two picks";
  EXPECT_GT(wildGridWins, 0) << "the table reaches a winning wild grid";
  EXPECT_GT(spinsSeen, 0);
}

TEST_F(PickAReelGame, TheTimeOutPicksTheSelectorsReelWithoutADrawAndTheFeatureEndsByItself) {
  ASSERT_TRUE(Arrange(CATEGORY_C, 2, 5));
  // Seeds whose first draw gives one pick and two picks.
  int rowsWithTwoPicks = 0;
  for (uint32_t seed = 1; seed < 40 && rowsWithTwoPicks == 0; ++seed) {
    const std::string what = "seed " + std::to_string(seed);
    const Play twin = RunTwin(pre_, seed);
    const Play screen = RunScreen(pre_, seed, false, 0.25f);
    ASSERT_TRUE(screen.ended) << what << ": the absent player's feature ends";
    ASSERT_EQ(screen.picks, twin.picks) << what;
    ASSERT_FALSE(screen.drawsAtPick.empty()) << what;
    EXPECT_GE(screen.secondsAtFirstPick, kPickTimeoutSeconds) << what;
    EXPECT_EQ(screen.pickedReels, screen.selectorAtPick) << what << ": each pick is the selector's reel";
    // The draws of the start only, before every pick: the picks draw nothing.
    const size_t startDraws = screen.drawsAtPick[0];
    EXPECT_TRUE(startDraws == 2 || startDraws == 3) << what << ": " << startDraws;
    for (size_t p = 0; p < screen.drawsAtPick.size(); ++p)
      EXPECT_EQ(screen.drawsAtPick[p], startDraws) << what << ": pick " << p;
    ASSERT_GE(screen.draws.size(), startDraws) << what;
    for (size_t i = 0; i < startDraws; ++i) EXPECT_EQ(screen.draws[i], twin.draws[i]) << what;
    // Each free spin draws its band set and a stop for every reel not held,
    // and nothing else draws.
    const size_t spinning = 3 - static_cast<size_t>(std::popcount(screen.heldMask));
    EXPECT_EQ(screen.draws.size(), startDraws + screen.results.size() * (1 + spinning)) << what;
    if (screen.pickedReels.size() == 2) {
      ++rowsWithTwoPicks;
      EXPECT_EQ(screen.pickedReels[1], (screen.pickedReels[0] + 1) % 3) << what << ": the next reel";
      EXPECT_EQ(screen.framesToPick[1], 1) << what << ": the second pick is taken at once";
    }
    const int32_t total = std::accumulate(screen.wins.begin(), screen.wins.end(), screen.wildGridWin);
    EXPECT_EQ(screen.gameWin, std::min(total, MaxPrize())) << what;
  }
  EXPECT_EQ(rowsWithTwoPicks, 1) << "a seed with two picks within the first 40";
}

// Runs the screen on without a player until it ends.
bool FinishScreen() {
  for (int frame = 0; frame < kFrameLimit; ++frame)
    if (RunPickAReel(0.25f)) return true;
  return false;
}

void Click(int32_t x, int32_t y) {
  SendTestClick(0, x, y);
  PumpTestMessages(2000, WM_LBUTTONDOWN);
}

TEST_F(PickAReelGame, FreeSpinsRunUntilAWinThenTheLevelsFurtherSpinsAndNeverPastTwenty) {
  struct Row {
    int32_t level;
    int32_t mostFurther;  // the largest further-spin count the level can draw
  };
  const Row rows[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {7, 2}, {9, 3}};
  int furtherSeen = 0;
  for (const Row& row : rows) {
    ASSERT_TRUE(Arrange(CATEGORY_C, 2, row.level)) << "level " << row.level;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
      const std::string what = "level " + std::to_string(row.level) + " seed " + std::to_string(seed);
      const Play twin = RunTwin(pre_, seed);
      ASSERT_TRUE(twin.ended) << what;
      EXPECT_GE(twin.freeSpinsDrawn, 0) << what;
      EXPECT_LE(twin.freeSpinsDrawn, row.mostFurther) << what;
      const auto firstWin =
          std::find_if(twin.wins.begin(), twin.wins.end(), [](int32_t w) { return w != 0; });
      size_t expected = kFreeSpinLimit;
      if (firstWin != twin.wins.end()) {
        const size_t upToWin = static_cast<size_t>(firstWin - twin.wins.begin()) + 1;
        expected = std::min<size_t>(upToWin + static_cast<size_t>(twin.freeSpinsDrawn), kFreeSpinLimit);
      }
      if (twin.gameWin == MaxPrize()) continue;  // the limit ended it sooner
      EXPECT_EQ(twin.results.size(), expected) << what;
      if (row.level >= 4 && firstWin != twin.wins.end() && twin.freeSpinsDrawn > 0) ++furtherSeen;
    }
  }
  EXPECT_GT(furtherSeen, 0) << "the table reaches further spins after a win";

  // A limit of nothing makes every grid lose: exactly twenty free spins, on
  // the screen as in the twin.
  ASSERT_TRUE(Arrange(CATEGORY_C, 2, 9));
  TestCabinet nothingPays;
  nothingPays.maxPrize = 0;
  const Play twin = RunTwin(pre_, 3);
  const Play screen = RunScreen(pre_, 3, true);
  for (const Play* play : {&twin, &screen}) {
    const char* what = play == &twin ? "twin" : "screen";
    EXPECT_TRUE(play->ended) << what;
    EXPECT_EQ(play->results.size(), static_cast<size_t>(kFreeSpinLimit)) << what;
    EXPECT_EQ(play->gameWin, 0) << what;
    EXPECT_EQ(play->meter3, 0) << what;
  }
  EXPECT_EQ(screen.draws, twin.draws);
}

TEST_F(PickAReelGame, ReachingTheMaximumPrizeEndsTheFeatureThere) {
  ASSERT_TRUE(Arrange(CATEGORY_C, 2, 9));
  // A seed whose play wins at least twice; the limit is set to what the
  // first two wins make, so the feature must end with the second.
  for (uint32_t seed = 1; seed < 60; ++seed) {
    const Play free = RunTwin(pre_, seed);
    std::vector<int32_t> evaluations = {free.wildGridWin};
    evaluations.insert(evaluations.end(), free.wins.begin(), free.wins.end());
    size_t second = 0;
    int32_t limit = 0;
    int winning = 0;
    for (size_t i = 0; i < evaluations.size() && winning < 2; ++i) {
      if (evaluations[i] == 0) continue;
      limit += evaluations[i];
      second = i;
      ++winning;
    }
    if (winning < 2 || second + 1 >= evaluations.size()) continue;
    TestCabinet capped;
    capped.maxPrize = limit;
    const Play twin = RunTwin(pre_, seed);
    const Play screen = RunScreen(pre_, seed, true);
    for (const Play* play : {&twin, &screen}) {
      const std::string what =
          std::string(play == &twin ? "twin" : "screen") + " seed " + std::to_string(seed);
      EXPECT_TRUE(play->ended) << what;
      EXPECT_EQ(play->gameWin, limit) << what;
      EXPECT_EQ(play->results.size(), second)
          << what << ": no free spin after the one that reached the limit";
    }
    EXPECT_EQ(screen.draws, twin.draws);
    return;
  }
  FAIL() << "no seed with two wins";
}

TEST_F(PickAReelGame, AClickPicksTheReelUnderItOnlyWhileAPickIsAwaited) {
  ASSERT_TRUE(Arrange(CATEGORY_C, 2, 5));
  struct Row {
    const char* what;
    int32_t x, y;
    int32_t reel;  // -1: nothing picked
  };
  const Row rows[] = {
      {"reel 0's left edge", 120, 300, 0},
      {"reel 0's last column", 372, 300, 0},
      {"between reels 0 and 1", 373, 300, -1},
      {"reel 1", 395, 300, 1},
      {"reel 2's last column", 902, 300, 2},
      {"right of reel 2", 903, 300, -1},
      {"left of reel 0", 119, 300, -1},
      {"above the top row", 130, 99, -1},
      {"the top row", 130, 100, 0},
      {"the bottom row", 130, 653, 0},
      {"the first cell below the window", 130, 654, -1},
  };
  GameState.Set(MG_PICKAREEL);
  for (const Row& row : rows) {
    pre_.Restore();
    SeedState(11);
    RunPickAReel(kStep);
    ASSERT_EQ(GetPickAReelState().current, PAR_SELECT) << row.what;
    Click(row.x, row.y);
    EXPECT_EQ(GetPickAReelFeature().pickedReel, row.reel) << row.what;
    if (row.reel >= 0) {
      Click(kReelX[(row.reel + 1) % 3] + 10, 300);
      EXPECT_EQ(GetPickAReelFeature().pickedReel, row.reel)
          << row.what << ": a second click before it is taken";
    }
    ASSERT_TRUE(FinishScreen()) << row.what;
  }

  // With two picks, a click on the held reel picks nothing.
  uint32_t seed = 1;
  while (seed < 60 && RunTwin(pre_, seed).picks != 2) ++seed;
  ASSERT_LT(seed, 60u) << "a seed with two picks";
  pre_.Restore();
  SeedState(seed);
  int frames = 0;
  RunPickAReel(kStep);
  Click(kReelX[1] + 10, 300);
  while (!(GetPickAReelState().current == PAR_SELECT && GetPickAReelFeature().heldMask == 2) &&
         frames++ < 500)
    RunPickAReel(kStep);
  ASSERT_EQ(GetPickAReelState().current, PAR_SELECT);
  Click(kReelX[1] + 10, 300);
  EXPECT_EQ(GetPickAReelFeature().pickedReel, -1) << "the held reel";
  Click(kReelX[2] + 10, 300);
  EXPECT_EQ(GetPickAReelFeature().pickedReel, 2);
  RunPickAReel(kStep);
  EXPECT_EQ(GetPickAReelFeature().heldMask, 6);
  ASSERT_TRUE(FinishScreen());
  GameState.Set(MG_WAITSTART);
}

// The wilds that land on a spinning reel in a free spin stand where they
// land: the spin pays the grid the reels show, as the line show lights it,
// and never a grid with their columns filled.
TEST_F(PickAReelGame, AWildLandingInAFreeSpinPaysWhereItStands) {
  ASSERT_TRUE(Arrange(CATEGORY_C, 2, 9));
  for (uint32_t seed = 1; seed < 3000; ++seed) {
    const Play twin = RunTwin(pre_, seed);
    size_t spin = 0;
    while (spin < twin.shown.size() && ExpandedWin(twin.shown[spin]) == twin.wins[spin]) ++spin;
    if (spin == twin.shown.size()) continue;
    const std::string what = "seed " + std::to_string(seed) + " spin " + std::to_string(spin);
    EXPECT_EQ(twin.wins[spin], gametest::EvaluateGrid(twin.shown[spin].data(), MaxPrize())) << what;
    const Play screen = RunScreen(pre_, seed, true);
    EXPECT_EQ(screen.shown, twin.shown) << what;
    EXPECT_EQ(screen.wins, twin.wins) << what;
    EXPECT_EQ(screen.gameWin, twin.gameWin) << what;
    return;
  }
  FAIL() << "no free spin with a wild whose column would have paid otherwise";
}

// Long frames let the game and its free spins pass in few drawn frames.
constexpr float kGameFrame = 0.25f;

class PickAReelWholeGame : public GameTest {
 protected:
  // The money meters as a first game finds them whatever ran before: a
  // stake balance that covers every prize, nothing else.
  static void FixMeters() {
    for (int32_t m = 0; m < COMP_METER_COUNT; ++m) GetCompMeter(m)->Set(0);
    GetCompMeter(COMP_STAKE_IDX_0 + GetStakeIndex())->Set(100000000);
  }

  // Plays the first game from the seed; the player clicks the first reel
  // not held whenever a pick is awaited. The feature's type, or 0 when none.
  int32_t PlayFirstGame(uint32_t seed, int32_t* featureWin, int32_t* hostWin, bool shots) {
    FixMeters();
    SeedState(seed);
    const size_t ends = Sent("endp").size();
    host().SetInputs(kStartInput);
    int32_t type = 0;
    bool inFeature = false, selectorShot = false, wildShot = false, lineShot = false, bannerShot = false;
    bool spun = false;
    int makeWildFrames = 0, spinningFrames = 0;
    bool heldShot = false;
    const bool done = FramesUntil(
        [&] {
          if (!InState(MG_WAITSTART)) host().SetInputs(0);
          if (InState(MG_PICKAREEL)) {
            type = GetFeatureType();
            inFeature = true;
            const PickAReelFeature& f = GetPickAReelFeature();
            const uint16_t sub = GetPickAReelState().current;
            if (sub == PAR_SELECT && f.pickedReel < 0) {
              if (shots && !selectorShot) {
                Frames(2, kGameFrame);
                Shot("selector");
                selectorShot = true;
              }
              int32_t reel = 1;
              while ((f.heldMask & (1u << reel)) != 0) reel = (reel + 1) % 3;
              Click(kReelX[reel] + 10, 300);
            }
            if (sub == PAR_MAKEWILD && shots && !wildShot && ++makeWildFrames == 8) {
              Shot("reel_turned_wild");
              wildShot = true;
            }
            if (sub == PAR_SPINNING && shots && !heldShot && ++spinningFrames == 6) {
              Shot("free_spin_held_reel");
              heldShot = true;
            }
            if (sub == PAR_NEXTSPIN && f.bannerShown && shots && !bannerShot) {
              Shot("free_spin_banner");
              bannerShot = true;
            }
            spun = spun || sub == PAR_SPINNING;
            if (sub == PAR_SHOWWIN && WinShow.badgeOn && spun && shots && !lineShot) {
              Shot("free_spin_line");
              lineShot = true;
            }
            *featureWin = *GetGameWin();
          } else if (inFeature) {
            inFeature = false;
          }
          if (InState(MG_FEATURESELECT)) passedFeatureSelect_ = true;
          if (InState(MG_GLINTROCKBONUS)) type = GetFeatureType();
          return Sent("endp").size() > ends && InState(MG_WAITSTART);
        },
        180000, kGameFrame);
    host().SetInputs(0);
    EXPECT_TRUE(done) << "seed " << seed << ": the game ends";
    *hostWin = done ? PairValue(Sent("endp").back().text, "win") : -1;
    return type;
  }

  void Shot(const std::string& name) {
    Frames(1, 0.0f);
    EXPECT_TRUE(gametest::SaveScreenshot(0, gametest::ScreenshotDir("pick_a_reel") / (name + ".png")))
        << name;
  }

  bool passedFeatureSelect_ = false;
};

// Seed 1 was found by playing the first game of a freshly opened game from
// SeedState(1), 2, ... with these meters until the feature drawn was
// pick-a-reel; the first seed already was.
TEST_F(PickAReelWholeGame, AFirstGamesTeasersLeadIntoPickAReelAndTheHostBooksItsWin) {
  host().SetStartWallet(1000, 0);
  ASSERT_TRUE(Open());
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
  int32_t featureWin = -1, hostWin = -1;
  const int32_t type = PlayFirstGame(1, &featureWin, &hostWin, true);
  EXPECT_TRUE(passedFeatureSelect_);
  EXPECT_EQ(GetWildTeaserCount(), 3);
  ASSERT_EQ(type, FEATURE_PICKAREEL);
  EXPECT_GT(featureWin, 0) << "this seed's free spins win";
  EXPECT_EQ(hostWin, featureWin) << "the host books the feature's total";
  EXPECT_EQ(GetPickAReelState().current, PAR_START) << "ready for the next feature";
  EXPECT_FALSE(IsFreeSpinActive());
  for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(GetReelStrips()[r].held, 0) << "reel " << r << " released";
}

}  // namespace
