/*
 * Drives the outcome searches with scripted or seeded random draws and checks the class, flags,
 * stops, grid and win they leave behind. The searches keep their state in process-wide variables,
 * so the fixture points them at recording reels, a test cabinet and a test stake index before each
 * test. The exact tests record draw values, worked out from the weight tables, which playback
 * hands out in the order the searches ask for them. The statistical test instead computes expected
 * figures over every stop triple and compares them with many seeded games. Category and stake
 * index must be set before a balance is written or a win evaluated, because both depend on them.
 */
#include "gamemath/outcome.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <vector>

#include "engine/files/meter_store.h"
#include "gamemath/category.h"
#include "gamemath/compensation.h"
#include "gamemath/random.h"
#include "gamemath/reel_bands.h"
#include "gamemath/scripted_draws_test_support.h"
#include "gamemath/test_cabinet.h"
#include "gamemath/weighted.h"
#include "gamemath/win_eval.h"

namespace {

// The stake index source is given this variable's address, so it has static storage: the pointer
// stays valid after a fixture object is destroyed.
int32_t TestStakeIndexValue = 0;

// The prize classes as the game defines them, written out again here.
const int32_t kClassWeight[9] = {9278, 397, 88, 94, 69, 21, 41, 7, 5};
// Pence at stake index 0, scaled by kMultiplier: class 2 at stake index 3 has a cap of 200 x 8 =
// 1600. Compute derives its expected figures from these copies too, so a change to the game's
// tables has to be repeated here.
const int32_t kClassCap[9] = {0, 100, 200, 400, 800, 1000, 2000, 4000, 10000};
const int32_t kMultiplier[4] = {1, 2, 4, 8};
const int32_t kBigWin[3][3] = {{-1, 17, 9}, {8, 9, 9}, {13, 12, 14}};

// The drawn value a of a WeightedPick that yields class k: the walk starts at
// 10000 - a and ends on the row where it reaches 0.
int32_t ClassDraw(int32_t k) {
  // For class 1 the sum is 9278 + 397 = 9675, giving 325: the walk starts at 9675, loses 9278 and
  // then 397, and reaches 0 on row 1. This is the smallest draw that yields the class; 325 to 721
  // all give class 1. The last class gives 0.
  int32_t cumulative = 0;
  for (int32_t i = 0; i <= k; ++i) cumulative += kClassWeight[i];
  return 10000 - cumulative;
}

// Reels that remember what the searches asked of them.
class RecordingReels final : public OutcomeReels {
 public:
  WeightedTable& BandView(int32_t reel) override { return views[reel]; }
  void SetHeld(int32_t reel, bool on) override { held[reel] = on; }
  void SetNoWindUp(int32_t reel) override { ++noWindUp[reel]; }
  void ClearExpandingReels() override { ++expandingCleared; }

  // The tests read the final stops straight from these views, and WinAt positions them directly,
  // so they carry state from one call to the next within a test.
  WeightedTable views[3];
  bool held[3] = {};
  // Counts only go up. Each test gets a new fixture object and so starts from zero, but a test
  // that runs several searches sees their sum.
  int noWindUp[3] = {};
  int expandingCleared = 0;
};

// The stakes field is the number of stake indices the tests use in that category; only B4 goes up
// to index 3.
struct Category {
  int32_t category;
  int32_t maxPrize;
  int32_t stakes;
  const char* name;
};
const Category kCategories[] = {{0, 10000, 3, "C"}, {1, 40000, 4, "B4"}, {2, 50000, 3, "B3"}};

class OutcomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The meters file goes to a scratch folder of this test's own.
    char folder[] = "/tmp/outcome_test_XXXXXX";
    // mkdtemp replaces the X characters in the array itself, so the folder name can only be copied
    // after this call.
    ASSERT_NE(mkdtemp(folder), nullptr);
    scratch_ = folder;
    previousDir_ = std::filesystem::current_path();
    std::filesystem::current_path(scratch_);
    SetCabinetInterface(&cabinet_);
    SetOutcomeReels(&reels_);
    SetStakeIndexSource(&TestStakeIndexValue);
    // The prize limit is written into cabinet_, which has to be the installed cabinet by now for
    // the searches to see it.
    UseCategory(kCategories[0]);
    SetStakeIndex(0);
    // Clears every compensation record, the jackpot's included, so a test that sets no jackpot
    // value starts from zero.
    std::memset(GetCompRecords(), 0, sizeof(CompRecord) * COMP_METER_COUNT);
    SetSearchDrawLimit(-1);
    // PredetermineOutcome sets the two bonus flags but does not clear them, so one left by an
    // earlier test would show up here as a false result.
    GetForceBonusFlag() = false;
    GetForceBonusPotsFlag() = false;
    GetForcedSpins() = 0;
    GameRandom.ClearRecorded();
    SeedState(20261216);
    GameMeters.Reset();
  }
  void TearDown() override {
    // The installed pointers refer to members of this fixture and would dangle once it is
    // destroyed. Null brings back the built-in views.
    SetOutcomeReels(nullptr);
    SetCabinetInterface(nullptr);
    SetSearchDrawLimit(-1);
    GameRandom.ClearRecorded();
    // The working directory is left before its folder is removed; otherwise the process would go
    // on in a directory that no longer exists.
    std::filesystem::current_path(previousDir_);
    std::filesystem::remove_all(scratch_);
  }

  void UseCategory(const Category& c) {
    SetMachineCategory(c.category);
    cabinet_.maxPrize = c.maxPrize;
  }
  void SetStakeIndex(int32_t index) { TestStakeIndexValue = index; }
  // Writes the meter of the current stake index, so SetStakeIndex has to come first. The unit is a
  // hundredth of a penny: 9900 is compared with the caps as 99.
  void SetBalance(int64_t hundredths) { GetCompMeter(TestStakeIndexValue)->Set(hundredths); }

  // The next draws of GameRandom are these values, then the generator again.
  // The value a weighted pick must draw to land on stop s of working band r.
  static int32_t StopDraw(int32_t r, int32_t s) {
    // Reads whichever band set is loaded at the time of the call. A value worked out under one set
    // lands on another stop under a different set, so the set the search will use must be loaded
    // first.
    const WeightedEntry* band = WorkingBands[r];
    int32_t count = 0;
    while (band[count].value != kWeightedTerminator) ++count;
    // The terminator row carries the sum of the weights. When it equals the number of stops, the
    // pick is uniform and the draw is the stop itself. Otherwise the walk applies: with weights 5,
    // 3, 2 and total 10, stop 1 needs 10 - 8 = 2, since 8 less 5 less 3 reaches 0 there.
    const int32_t total = band[count].weight;
    if (total == count) return s;  // a uniform pick draws Random(count)
    int32_t through = 0;
    for (int32_t i = 0; i <= s; ++i) through += band[i].weight;
    return total - through;
  }

  // The win that the stops show, evaluated as a search evaluates it.
  int32_t WinAt(int32_t s0, int32_t s1, int32_t s2, int32_t* grid) {
    // The stops refer to the loaded band set, so the caller loads it first. The call moves the
    // reel views and overwrites the current win, so a result of an earlier search has to be read
    // before it.
    const int32_t stops[3] = {s0, s1, s2};
    for (int32_t r = 0; r < 3; ++r) {
      reels_.views[r].Attach(WorkingBands[r]);
      reels_.views[r].SetPositions(reels_.views[r].Position(), stops[r]);
    }
    ReadSearchGrid(grid);
    WinCheck(grid, false);
    return CurrentWin();
  }

  std::filesystem::path scratch_, previousDir_;
  TestCabinet cabinet_;
  RecordingReels reels_;
  int32_t grid_[9] = {};
};

TEST_F(OutcomeTest, TablesAsDefined) {
  int32_t total = 0;
  for (int32_t k = 0; k < 9; ++k) {
    EXPECT_EQ(OutcomeClassTable[k].value, k) << "class row " << k;
    EXPECT_EQ(OutcomeClassTable[k].weight, kClassWeight[k]) << "class row " << k;
    EXPECT_EQ(ClassCaps[k], kClassCap[k]) << "cap " << k;
    total += OutcomeClassTable[k].weight;
  }
  EXPECT_EQ(total, 10000);
  EXPECT_EQ(OutcomeClassTable[9].value, -1);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(StakeMultiplier[i], kMultiplier[i]) << "multiplier " << i;
  for (int32_t t = 0; t < 3; ++t) {
    for (int32_t r = 0; r < 3; ++r)
      EXPECT_EQ(BigWinStops[t][r], kBigWin[t][r]) << "big win " << t << " reel " << r;
  }
  EXPECT_EQ(GetDemoStops()[0], 14);
  EXPECT_EQ(GetDemoStops()[1], 11);
  EXPECT_EQ(GetDemoStops()[2], 7);
}

// The prize-class paths, each with the draws that steer it. Values after the
// listed ones come from the generator.
TEST_F(OutcomeTest, BlockTestAndClassPaths) {
  // Kind tells whether the final grid must lose or win. A bonus class counts as LOSE, because its
  // search shows a losing grid and only raises a flag.
  enum Kind { LOSE, WIN };
  struct Row {
    const char* what;
    int32_t stakeIndex;
    int64_t balance;  // hundredths of a penny
    int64_t jackpot;  // hundredths of a penny
    // Taken in order: first the class, then the block test if the cap exceeds the balance and the
    // class is at most 6, then the path choice. A test that is skipped uses no value, so the next
    // value goes to whatever draws next.
    std::vector<int32_t> draws;
    int32_t played;
    Kind kind;
    int flags;  // the flags the game ends with
  };
  enum { BONUS = 1, POTS = 2, BIG = 4, READY = 8 };
  // With this balance no cap is exceeded, so the second value goes to the path choice. In the rows
  // at exactly the cap, a 0 would block the class if the block test ran; the class being played
  // shows that it did not.
  const int64_t rich = 100000000;  // 1,000,000 pence
  const int64_t ready = 1000100;   // JACKPOT / 100 above 10000
  const Row rows[] = {
      {"class 1 under the cap blocked at 949", 0, 9900, 0, {ClassDraw(1), 949}, 0, LOSE, 0},
      {"class 1 under the cap kept at 950", 0, 9900, 0, {ClassDraw(1), 950}, 1, WIN, 0},
      {"class 1 at the cap runs no block test", 0, 10000, 0, {ClassDraw(1), 0}, 1, WIN, 0},
      {"a balance of -99 counts as 0", 0, -99, 0, {ClassDraw(1), 949}, 0, LOSE, 0},
      {"class 7 over the balance always blocked", 0, 399999, 0, {ClassDraw(7)}, 0, LOSE, 0},
      {"class 8 over the balance becomes class 0", 0, 999999, 0, {ClassDraw(8)}, 0, LOSE, 0},
      {"class 8 covered", 0, 1000000, 0, {ClassDraw(8)}, 8, LOSE, POTS},
      {"class 8 with the jackpot ready", 0, rich, ready, {ClassDraw(8)}, 8, LOSE, POTS | READY},
      {"class 4 to a capped win", 0, rich, 0, {ClassDraw(4), 499}, 4, WIN, 0},
      {"class 4 to the asteroid bonus", 0, rich, 0, {ClassDraw(4), 500}, 4, LOSE, BONUS},
      {"class 6 to the pots bonus", 0, rich, 0, {ClassDraw(6), 199}, 6, LOSE, POTS},
      {"class 6 to a big win", 0, rich, 0, {ClassDraw(6), 200}, 6, WIN, BIG},
      {"class 7 to a big win", 1, rich, 0, {ClassDraw(7), 999}, 7, WIN, BIG},
      {"stake 3 multiplies the cap: 800 over 799", 3, 79999, 0, {ClassDraw(1), 949}, 0, LOSE, 0},
      {"stake 3 multiplies the cap: 800 covered", 3, 80000, 0, {ClassDraw(1), 0}, 1, WIN, 0},
  };
  for (const Row& row : rows) {
    // Stake index 3 exists only in B4, so those rows switch category; the others run in C.
    UseCategory(row.stakeIndex == 3 ? kCategories[1] : kCategories[0]);
    SetStakeIndex(row.stakeIndex);
    SetBalance(row.balance);
    GetCompMeter(COMP_JACKPOT)->Set(row.jackpot);
    GetForceBonusFlag() = false;
    GetForceBonusPotsFlag() = false;
    GameRandom.ClearRecorded();
    for (int32_t v : row.draws) GameRandom.Record(v);
    GameRandom.StartPlayback();
    PredetermineOutcome(grid_);
    // Recovers the drawn class from the first scripted value. The loop ends because each row
    // starts with a ClassDraw value, and these differ as every weight is positive.
    int32_t drawn = 0;
    while (ClassDraw(drawn) != row.draws[0]) ++drawn;
    EXPECT_EQ(GetDrawnOutcomeClass(), drawn) << row.what;
    EXPECT_EQ(GetPlayedOutcomeClass(), row.played) << row.what;
    if (row.kind == LOSE) {
      EXPECT_EQ(CurrentWin(), 0) << row.what;
    } else {
      EXPECT_GT(CurrentWin(), 0) << row.what;
    }
    EXPECT_EQ(GetForceBonusFlag(), (row.flags & BONUS) != 0) << row.what;
    EXPECT_EQ(GetForceBonusPotsFlag(), (row.flags & POTS) != 0) << row.what;
    EXPECT_EQ(GetForcedBigWinFlag(), (row.flags & BIG) != 0) << row.what;
    EXPECT_EQ(GetJackpotReadyFlag(), (row.flags & READY) != 0) << row.what;
  }
}

TEST_F(OutcomeTest, ReadyJackpotDrawsNoPathNumber) {
  // Class 6 with the jackpot ready: the value after the class goes to the
  // losing search's band-set pick (5051 of 6050 picks set 1), not to a path.
  SetBalance(100000000);
  GetCompMeter(COMP_JACKPOT)->Set(1000100);
  // Were 999 used as a path number, it would be at least 200 and lead to the big win, which uses
  // set 0. The pots flag together with set 1 shows that the ready jackpot skipped that draw.
  Script({ClassDraw(6), 999});
  PredetermineOutcome(grid_);
  EXPECT_EQ(CurrentWin(), 0);
  EXPECT_TRUE(GetForceBonusPotsFlag());
  EXPECT_FALSE(GetForcedBigWinFlag());
  EXPECT_EQ(GetBandSetInUse(), 1);
}

TEST_F(OutcomeTest, CappedWinAcceptance) {
  // Find, in category C at stake index 0, a triple that pays 80 and one that
  // pays 150.
  LoadReelBandSet(0, true, 0);
  // A first element of -1 means not found yet. The outer loop stops once both triples are known,
  // and the test on the first element below keeps the first match of each.
  int32_t t80[3] = {-1, -1, -1}, t150[3] = {-1, -1, -1};
  for (int32_t a = 0; a < 31 && (t80[0] < 0 || t150[0] < 0); ++a) {
    for (int32_t b = 0; b < 34; ++b) {
      for (int32_t c = 0; c < 34; ++c) {
        const int32_t win = WinAt(a, b, c, grid_);
        int32_t* t = win == 80 ? t80 : win == 150 ? t150 : nullptr;
        if (t && t[0] < 0) t[0] = a, t[1] = b, t[2] = c;
      }
    }
  }
  ASSERT_GE(t80[0], 0);
  ASSERT_GE(t150[0], 0);
  auto draws = [](const int32_t* t) {
    // A capped search always uses set 0 and draws no band set, so the first recorded value goes to
    // reel 1. The set loaded above is the one the search reloads, which keeps these values valid.
    return std::vector<int32_t>{StopDraw(0, t[0]), StopDraw(1, t[1]), StopDraw(2, t[2])};
  };
  struct Row {
    const char* what;
    std::vector<int32_t> draws;
    int32_t win;
  };
  // With a cap of 100, a win of 150 costs one extra draw from 0 to 999: below 200 the search goes
  // on, from 200 it keeps the win. The 199 is therefore followed by the three draws of the second
  // triple.
  std::vector<int32_t> over199 = draws(t150);
  over199.push_back(199);
  for (int32_t v : draws(t80)) over199.push_back(v);
  std::vector<int32_t> over200 = draws(t150);
  over200.push_back(200);
  const Row rows[] = {
      {"80 under the cap at once", draws(t80), 80},
      {"150 over the cap drawn again at 199", over199, 80},
      {"150 over the cap accepted at 200", over200, 150},
  };
  for (const Row& row : rows) {
    GameRandom.ClearRecorded();
    for (int32_t v : row.draws) GameRandom.Record(v);
    GameRandom.StartPlayback();
    ForceCappedWin(grid_, 100);
    EXPECT_EQ(CurrentWin(), row.win) << row.what;
    EXPECT_EQ(GetBandSetInUse(), 0) << row.what;
  }
}

TEST_F(OutcomeTest, BigWinPositions) {
  struct Row {
    const char* what;
    std::vector<int32_t> draws;
    const int32_t* stops;
  } rows[] = {
      {"first at 329", {329}, kBigWin[0]},
      {"second at 330 then 499", {330, 499}, kBigWin[1]},
      {"third at 330 then 500", {330, 500}, kBigWin[2]},
  };
  for (const Row& row : rows) {
    GameRandom.ClearRecorded();
    for (int32_t v : row.draws) GameRandom.Record(v);
    GameRandom.StartPlayback();
    ForceBigWin(grid_);
    for (int32_t r = 0; r < 3; ++r) {
      if (row.stops[r] >= 0) {
        EXPECT_EQ(reels_.views[r].Stop(), row.stops[r]) << row.what << " reel " << r;
      }
    }
  }
  // The three positions of set 0 in category C at stake index 0.
  LoadReelBandSet(0, true, 0);
  EXPECT_EQ(WinAt(13, 12, 14, grid_), 400);
  EXPECT_EQ(TotalLineWin, 400);
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(grid_[i], 3) << "cell " << i;
  EXPECT_EQ(WinAt(8, 9, 9, grid_), 410);
  // Stops 17 and 9 put symbol 7, the wild, in the middle row of reels 2 and 3, so every stop of
  // reel 1 is expected to pay.
  for (int32_t s = 0; s < 31; ++s) {
    EXPECT_GT(WinAt(s, 17, 9, grid_), 0) << "reel 1 stop " << s;
    EXPECT_EQ(grid_[4], 7);
    EXPECT_EQ(grid_[5], 7);
  }
}

TEST_F(OutcomeTest, SearchesCountAndFlagTheReels) {
  const int64_t before = GameMeters.Get(8);
  PredetermineOutcome(grid_);
  // Each class path runs exactly one Force function, and each of these counts its search once at
  // the start, however many grids it draws.
  EXPECT_EQ(GameMeters.Get(8), before + 1) << "one search per outcome, whatever its draws";
  for (int32_t r = 0; r < 3; ++r) EXPECT_GE(reels_.noWindUp[r], 1);
  FreeSpinOutcome(grid_, 0);
  EXPECT_EQ(GameMeters.Get(8), before + 2);
  MakeLosingStartGrid(grid_, sizeof(grid_));
  EXPECT_EQ(GameMeters.Get(8), before + 2) << "the start grid is not counted";
}

TEST_F(OutcomeTest, FreeSpinHoldsReelsAndNeverReadsPastABand) {
  // The last search left reel 2 on stop 33 of a 34-stop set-0 band; the free
  // spin loads set 1, where that band has 33 stops.
  LoadReelBandSet(0, true, 0);
  WinAt(5, 33, 20, grid_);
  // The held reel draws nothing, so three values are enough. Set 1 has uniform bands, which makes
  // 4 and 9 the stops themselves.
  Script({0, 4, 9});  // set 1 (the walk's last row), then reels 1 and 3
  FreeSpinOutcome(grid_, 0b010);
  EXPECT_EQ(GetBandSetInUse(), 1);
  EXPECT_TRUE(reels_.held[1]);
  EXPECT_FALSE(reels_.held[0]);
  EXPECT_EQ(reels_.views[1].Count(), 33);
  // Stop 33 does not exist in a band of 33 stops; the search reduces it to 33 modulo 33 = 0.
  EXPECT_EQ(reels_.views[1].Stop(), 0) << "the held stop, within the reloaded band";
  EXPECT_EQ(reels_.views[0].Stop(), 4);
  EXPECT_EQ(reels_.views[2].Stop(), 9);
  for (int32_t i = 0; i < 9; ++i) {
    EXPECT_GE(grid_[i], 0) << "cell " << i;
    EXPECT_LE(grid_[i], 6) << "cell " << i << ": set 1 holds no wild";
  }
  EXPECT_EQ(reels_.expandingCleared, 1);

  // A held reel keeps its stop in the same set; only the others draw.
  Script({0, 7, 2});
  FreeSpinOutcome(grid_, 0b010);
  EXPECT_EQ(reels_.views[1].Stop(), 0);
  EXPECT_EQ(reels_.views[0].Stop(), 7);
  EXPECT_EQ(reels_.views[2].Stop(), 2);
}

TEST_F(OutcomeTest, ForcedFreeSpinsInTestMode) {
  cabinet_.testMode = true;
  GetForcedSpins() = 2;
  GetDemoStops()[0] = 0;
  GetDemoStops()[1] = 18;       // the reel-2 wild in the top row
  GetDemoStops()[2] = -1;       // drawn
  LoadReelBandSet(0, true, 0);  // the set the draw below is worked out in
  // The band set is drawn even for a forced spin and then replaced by set 0, so the leading 0 is
  // used up there. Reels 1 and 2 take their demo stops without a draw, which leaves the second
  // value to reel 3.
  Script({0, StopDraw(2, 3)});
  FreeSpinOutcome(grid_, 0);
  EXPECT_EQ(GetBandSetInUse(), 0) << "forced spins use set 0";
  EXPECT_EQ(reels_.views[0].Stop(), 0);
  EXPECT_EQ(reels_.views[1].Stop(), 18);
  EXPECT_EQ(reels_.views[2].Stop(), 3);
  EXPECT_EQ(GetForcedSpins(), 1);
  // The caller gets the band symbols, with the results of the expanded grid.
  EXPECT_EQ(grid_[1], 7);
  EXPECT_NE(grid_[4], 7);
  // Saved now because the WinCheck below overwrites the current win. The copy repeats the
  // expansion by hand: a wild fills its whole column, here cells 1, 4 and 7, and likewise reel 3
  // if it shows one.
  const int32_t shownWin = CurrentWin();
  int32_t expanded[9];
  std::memcpy(expanded, grid_, sizeof(expanded));
  expanded[4] = expanded[7] = 7;
  if (expanded[2] == 7 || expanded[5] == 7 || expanded[8] == 7) expanded[2] = expanded[5] = expanded[8] = 7;
  WinCheck(expanded, false);
  EXPECT_EQ(shownWin, CurrentWin());

  // The demo stops are process-wide and SetUp does not reset them; left changed, they would fail
  // TablesAsDefined if it ran later in the same process.
  GetDemoStops()[0] = 14;
  GetDemoStops()[1] = 11;
  GetDemoStops()[2] = 7;
  cabinet_.testMode = false;
  FreeSpinOutcome(grid_, 0);
  EXPECT_EQ(GetForcedSpins(), 0) << "a forced spin counts down outside test mode too";
}

TEST_F(OutcomeTest, LosingStartGrid) {
  GetCompMeter(0)->Set(0);
  MakeLosingStartGrid(grid_, sizeof(grid_));
  // The grid is evaluated afresh, so the check covers the cells returned and not only the result
  // the search left behind.
  WinCheck(grid_, false);
  EXPECT_EQ(CurrentWin(), 0);
  EXPECT_EQ(GetBandSetInUse(), 0);
  // Each column is three consecutive entries of its set-0 band.
  LoadReelBandSet(0, true, 0);
  for (int32_t r = 0; r < 3; ++r) {
    const int32_t s = reels_.views[r].Stop();
    for (int32_t k = 0; k < 3; ++k)
      EXPECT_EQ(grid_[k * 3 + r], reels_.views[r].ValueAt(s + k)) << "reel " << r;
    EXPECT_EQ(reels_.noWindUp[r], 0) << "the spin flags are left alone";
  }
}

TEST_F(OutcomeTest, LastResortWhenNoDrawFits) {
  // With a limit of 0 the draw loops never run and each search goes straight to the scan of all
  // stop triples, which uses no random draws for its stops.
  SetSearchDrawLimit(0);
  ForceLosingSpin(grid_);
  EXPECT_EQ(CurrentWin(), 0);
  ForceCappedWin(grid_, 100);
  EXPECT_GT(CurrentWin(), 0);
  EXPECT_LE(CurrentWin(), 100);
  ForceCappedWin(grid_, 0);  // nothing can fit: the search still ends
  MakeLosingStartGrid(grid_, sizeof(grid_));
  WinCheck(grid_, false);
  EXPECT_EQ(CurrentWin(), 0);
}

// Every category, stake index, balance and jackpot state: every game ends,
// counts one search and shows what its class asks for.
TEST_F(OutcomeTest, EverySearchEnds) {
  // In pence these are below zero, 0, 1500 and far above every cap. At stake index 0 the 1500
  // covers classes 1 to 5, while at index 3 it covers only class 1, whose cap is 800, as class 2
  // needs 1600.
  const int64_t balances[] = {-1000000000, 0, 150000, 1000000000000};
  for (const Category& c : kCategories) {
    UseCategory(c);
    for (int32_t stake = 0; stake < c.stakes; ++stake) {
      SetStakeIndex(stake);
      // Whether any set-0 triple wins under this paytable.
      LoadReelBandSet(0, true, 0);
      // Worked out anew for each stake, after set 0 is reloaded, since the free spins of the
      // previous stake may have left set 1 in place. Where no triple can win, a capped search ends
      // on a losing grid, so no win is asserted.
      bool canWin = false;
      for (int32_t a = 0; a < 31 && !canWin; ++a)
        for (int32_t b = 0; b < 34 && !canWin; ++b)
          for (int32_t d = 0; d < 34 && !canWin; ++d) canWin = WinAt(a, b, d, grid_) > 0;
      for (int64_t balance : balances) {
        for (int64_t jackpot : {int64_t{0}, int64_t{1000000000}}) {
          SetBalance(balance);
          GetCompMeter(COMP_JACKPOT)->Set(jackpot);
          for (int32_t game = 0; game < 400; ++game) {
            const int64_t searches = GameMeters.Get(8);
            PredetermineOutcome(grid_);
            ASSERT_EQ(GameMeters.Get(8), searches + 1) << c.name << " stake " << stake;
            const int32_t played = GetPlayedOutcomeClass();
            // Class 4 is a capped win only if it did not choose the bonus. The test relies on the
            // flag being cleared after each game: one left from an earlier game would make a later
            // capped class 4 look like a losing one.
            const bool capped = played == 1 || played == 2 || played == 3 || played == 5 ||
                                (played == 4 && !GetForceBonusFlag());
            if (!capped && !GetForcedBigWinFlag()) {
              ASSERT_EQ(CurrentWin(), 0) << c.name << " stake " << stake << " class " << played;
            } else if (canWin) {
              ASSERT_GT(CurrentWin(), 0) << c.name << " stake " << stake << " class " << played;
            }
            for (int32_t i = 0; i < 9; ++i) ASSERT_TRUE(grid_[i] >= 0 && grid_[i] <= 7) << c.name;
            GetForceBonusFlag() = false;
            GetForceBonusPotsFlag() = false;
          }
          // Bits 0 to 2 stand for the three reels, so this runs through every mask from none held
          // to all held.
          for (uint16_t held = 0; held < 8; ++held) {
            FreeSpinOutcome(grid_, held);
            for (int32_t i = 0; i < 9; ++i) ASSERT_TRUE(grid_[i] >= 0 && grid_[i] <= 7) << c.name;
          }
        }
      }
    }
  }
}

// The figures that the tables give, computed over every stop triple of set 0,
// against many seeded games.
struct Analytic {
  double classProbability[9];
  double meanWin;        // per game, nothing blocked, jackpot not ready
  double blockedAtZero;  // share of games blocked with a balance of 0
};

class OutcomeStatistics : public OutcomeTest {
 protected:
  // Mean accepted win of a capped search with this cap.
  double CappedMean(int32_t cap) {
    // A capped search repeats until it accepts, so the mean is weighted by stop probability and
    // acceptance: 1 up to the cap and 0.8 above it, where 200 of 1000 draws reject. Two equally
    // likely wins of 80 and 150 under a cap of 100 give (80 + 0.8 x 150) / 1.8, about 111. Losing
    // triples drop out.
    double num = 0, den = 0;
    for (const Triple& t : triples_) {
      if (t.win == 0) continue;
      const double accept = t.win <= cap ? 1.0 : 0.8;
      num += t.p * accept * t.win;
      den += t.p * accept;
    }
    return den > 0 ? num / den : 0;
  }
  // Category and stake index must already be in force, because WinAt pays by them. The triples
  // have to be collected before CappedMean is called, which reads them.
  Analytic Compute(int32_t stake) {
    LoadReelBandSet(0, true, 0);
    triples_.clear();
    const WeightedEntry* bands[3] = {WorkingBands[0], WorkingBands[1], WorkingBands[2]};
    int32_t count[3], total[3];
    for (int32_t r = 0; r < 3; ++r) {
      count[r] = 0;
      while (bands[r][count[r]].value != kWeightedTerminator) ++count[r];
      total[r] = bands[r][count[r]].weight;
    }
    for (int32_t a = 0; a < count[0]; ++a)
      for (int32_t b = 0; b < count[1]; ++b)
        for (int32_t c = 0; c < count[2]; ++c) {
          // The reels are drawn independently, so the chance of a triple is the product of the
          // three weight shares.
          const double p = double(bands[0][a].weight) / total[0] * bands[1][b].weight / total[1] *
                           bands[2][c].weight / total[2];
          triples_.push_back({p, WinAt(a, b, c, grid_)});
        }
    double bigWin = 0;
    // The first triple is chosen 330 times in 1000 and leaves reel 1 to its weights, hence the sum
    // over its stops. The other two share the remaining 0.67 equally, 0.335 each.
    for (int32_t a = 0; a < count[0]; ++a)
      bigWin += 0.33 * bands[0][a].weight / total[0] * WinAt(a, 17, 9, grid_);
    bigWin += 0.335 * WinAt(8, 9, 9, grid_) + 0.335 * WinAt(13, 12, 14, grid_);

    Analytic out{};
    double mean = 0;
    for (int32_t k = 0; k < 9; ++k) {
      const double pk = kClassWeight[k] / 10000.0;
      out.classProbability[k] = pk;
      const int32_t cap = kClassCap[k] * kMultiplier[stake];
      if (k == 1 || k == 2 || k == 3 || k == 5) mean += pk * CappedMean(cap);
      // Half of the class 4 games go to the bonus and show a losing grid, so they add nothing to
      // the mean. In classes 6 and 7 the same holds for the 200 in 1000 that go to the pots, which
      // leaves 0.8.
      if (k == 4) mean += pk * 0.5 * CappedMean(cap);
      if (k == 6 || k == 7) mean += pk * 0.8 * bigWin;
      // At a balance of 0 every cap above 0 is exceeded. The weights of classes 1 to 6 add up to
      // 710, so 0.071 x 0.95 plus 0.0012 for classes 7 and 8 gives 0.06865 of all games.
      if (k >= 1 && k <= 6) out.blockedAtZero += pk * 0.95;
      if (k >= 7) out.blockedAtZero += pk;
    }
    out.meanWin = mean;
    return out;
  }

  struct Triple {
    double p;
    int32_t win;
  };
  std::vector<Triple> triples_;
};

// Games per run; the environment variable GAME_OUTCOME_GAMES asks for a
// longer check (millions take some seconds per million).
int32_t GamesToPlay() {
  const char* env = std::getenv("GAME_OUTCOME_GAMES");
  const long n = env ? std::strtol(env, nullptr, 10) : 0;
  // An unset variable, or text that does not start with a number, gives 0 and so the default
  // count.
  return n > 0 ? static_cast<int32_t>(n) : 100000;
}

TEST_F(OutcomeStatistics, ClassFrequenciesBlockingAndReturnAgreeWithTables) {
  const int32_t games = GamesToPlay();
  struct Case {
    const Category& category;
    int32_t stake;
    // Used only to print the return as a percentage of the stake; the comparisons themselves are
    // in pence.
    int32_t stakePence;
  } cases[] = {{kCategories[0], 0, 25}, {kCategories[1], 3, 200}};
  for (const Case& c : cases) {
    UseCategory(c.category);
    SetStakeIndex(c.stake);
    const Analytic analytic = Compute(c.stake);
    // Seeded after Compute with a fixed value per stake, so a run with the same number of games
    // repeats the same sequence.
    SeedState(1234567u + static_cast<uint32_t>(c.stake));

    // Nothing blocked: the classes as drawn and the return of the tables.
    SetBalance(int64_t{1} << 50);
    int64_t classCount[9] = {};
    double sum = 0, sumSquares = 0;
    for (int32_t g = 0; g < games; ++g) {
      PredetermineOutcome(grid_);
      ++classCount[GetDrawnOutcomeClass()];
      // Only the win of the grid counts. Games that lead to a bonus add 0 here, as they do in the
      // analytic mean.
      const double win = CurrentWin();
      sum += win;
      sumSquares += win * win;
      GetForceBonusFlag() = false;
      GetForceBonusPotsFlag() = false;
    }
    std::printf("%s stake %d p, %d games\n", c.category.name, c.stakePence, games);
    for (int32_t k = 0; k < 9; ++k) {
      const double p = analytic.classProbability[k];
      const double expected = p * games;
      const double sigma = std::sqrt(games * p * (1 - p));
      std::printf("  class %d: %7lld drawn, %9.1f expected\n", k, static_cast<long long>(classCount[k]),
                  expected);
      // Five standard deviations, plus one game of slack for rare classes. Class 8 in 100000 games
      // expects 50 with a deviation of about 7.1, so counts within about 36 of 50 pass.
      EXPECT_LE(std::fabs(classCount[k] - expected), 5 * sigma + 1) << c.category.name << " class " << k;
    }
    const double mean = sum / games;
    // The maximum guards the square root against a variance that rounding has pushed slightly
    // below zero.
    const double sd = std::sqrt(std::max(0.0, sumSquares / games - mean * mean));
    const double bound = 5 * sd / std::sqrt(double(games));
    std::printf("  base-game return: %.4f%% measured, %.4f%% from the tables (bound %.4f%%)\n",
                100 * mean / c.stakePence, 100 * analytic.meanWin / c.stakePence, 100 * bound / c.stakePence);
    EXPECT_LE(std::fabs(mean - analytic.meanWin), bound) << c.category.name;

    // A balance of 0: classes 1..6 blocked 950 times in 1000, 7 and 8 always.
    SetBalance(0);
    int64_t blocked = 0;
    for (int32_t g = 0; g < games; ++g) {
      PredetermineOutcome(grid_);
      // A blocked game is one drawn as a prize class but played as class 0; games drawn as class 0
      // do not count.
      if (GetDrawnOutcomeClass() != 0 && GetPlayedOutcomeClass() == 0) ++blocked;
      GetForceBonusFlag() = false;
      GetForceBonusPotsFlag() = false;
    }
    const double p = analytic.blockedAtZero;
    std::printf("  blocked at balance 0: %.4f%% measured, %.4f%% from the tables\n", 100.0 * blocked / games,
                100 * p);
    EXPECT_LE(std::fabs(blocked - p * games), 5 * std::sqrt(games * p * (1 - p)) + 1) << c.category.name;
  }
}

}  // namespace
