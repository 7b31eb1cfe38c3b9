/*
 * Plays scripted random draws into the teaser and the feature choice, then checks both the result
 * and that exactly those draws were used. The fixture loads a band set, searches it for one
 * winning and one losing triple of stops, and Stand puts a game on either of them. Script has to
 * follow Stand, which clears the recorded draws and plays back one of its own. The force flags,
 * the meter and the installed reels are shared by the whole program, so the fixture sets them up
 * afresh for each test.
 */
#include "gamemath/feature_select.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine/files/meter_store.h"
#include "engine/files/test_support.h"
#include "gamemath/category.h"
#include "gamemath/compensation.h"
#include "gamemath/outcome.h"
#include "gamemath/random.h"
#include "gamemath/reel_bands.h"
#include "gamemath/scripted_draws_test_support.h"
#include "gamemath/test_cabinet.h"
#include "gamemath/win_eval.h"

namespace {

const int32_t TestStakeIndex = 0;

// A value no decision here draws; the draw after a decision must return it.
constexpr int32_t kSentinel = 123457;

// The pick of the feature type, modelled: the draw a in 0..9999 lands on
// type 3 from 9500, type 2 from 4750, else type 1.
int32_t TypeFromDraw(int32_t a) { return a >= 9500 ? 3 : a >= 4750 ? 2 : 1; }

// Holds three band views in memory and ignores the other reel calls. BandView hands out
// references, so a stop moved by NudgeToLose can be read straight from views.
class Reels final : public OutcomeReels {
 public:
  WeightedTable& BandView(int32_t reel) override { return views[reel]; }
  void SetHeld(int32_t, bool) override {}
  void SetNoWindUp(int32_t) override {}
  void ClearExpandingReels() override {}
  WeightedTable views[3];
};

class FeatureSelectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetOutcomeReels(&reels_);
    SetStakeIndexSource(&TestStakeIndex);
    SetMachineCategory(CATEGORY_C);
    cabinet_.maxPrize = 10000;
    cabinet_.stake = 25;
    std::memset(GetCompRecords(), 0, sizeof(CompRecord) * COMP_METER_COUNT);
    GetCompMeter(COMP_STAKE_IDX_0)->Set(0);
    GetForceBonusFlag() = false;
    GetForceBonusPotsFlag() = false;
    GameRandom.ClearRecorded();
    SeedState(777);
    GameMeters.Reset();
    ResetFeatureSelect();
    // The bands must be loaded before FindTriples, which attaches the views to them and walks
    // their stops.
    LoadReelBandSet(0, true, 0);
    FindTriples();
  }
  void TearDown() override {
    // The reels are a member of the fixture and end with it, so the global pointer to them is
    // dropped here.
    SetOutcomeReels(nullptr);
    GameRandom.ClearRecorded();
    GetForceBonusFlag() = false;
    GetForceBonusPotsFlag() = false;
  }

  // The sentinel goes behind the scripted values and shows both kinds of error: a draw too many
  // uses it up, a draw too few leaves a scripted value in front of it.
  void Script(std::initializer_list<int32_t> values) { ::Script(values, kSentinel); }
  // True when exactly the scripted draws were taken.
  bool OnlyScriptedDrawsTaken() { return ::OnlyScriptedDrawsTaken(kSentinel); }

  // Puts all three reels on the given stops and evaluates the grid. Besides returning the win it
  // leaves grid_, the views and CurrentWin on these stops, which is the state DecideWildTeaser
  // starts from.
  int32_t WinAt(const int32_t* stops) {
    for (int32_t r = 0; r < 3; ++r) {
      reels_.views[r].Attach(WorkingBands[r]);
      reels_.views[r].SetPositions(reels_.views[r].Position(), stops[r]);
    }
    ReadSearchGrid(grid_);
    WinCheck(grid_, false);
    return CurrentWin();
  }

  // The first winning and the first losing triple of the working bands.
  void FindTriples() {
    int32_t count[3];
    for (int32_t r = 0; r < 3; ++r) {
      reels_.views[r].Attach(WorkingBands[r]);
      count[r] = reels_.views[r].Count();
    }
    // A first element of -1 means not found yet. Stops start at 0, so the tests can check for a
    // found triple with ASSERT_GE.
    win_[0] = lose_[0] = -1;
    for (int32_t a = 0; a < count[0]; ++a) {
      for (int32_t b = 0; b < count[1]; ++b) {
        for (int32_t c = 0; c < count[2]; ++c) {
          const int32_t s[3] = {a, b, c};
          const bool wins = WinAt(s) != 0;
          int32_t* into = wins ? win_ : lose_;
          // Only the first triple of each kind is kept. Reel 2 turns fastest, so the search goes
          // 0,0,0 then 0,0,1, and it ends as soon as both kinds are known.
          if (into[0] < 0) std::memcpy(into, s, sizeof s);
          if (win_[0] >= 0 && lose_[0] >= 0) return;
        }
      }
    }
  }

  // A game decided without a big win, standing on the given stops.
  void Stand(const int32_t* stops) {
    GameRandom.ClearRecorded();
    GameRandom.Record(0);  // the losing class, so no big win
    GameRandom.StartPlayback();
    // The outcome is decided first, for its big win flag; WinAt then replaces its grid and
    // evaluation with those of the wanted stops. If the assertion fails, only Stand returns, and
    // the calling test goes on.
    PredetermineOutcome(grid_);
    ASSERT_FALSE(GetForcedBigWinFlag());
    WinAt(stops);
  }

  // The fixture works in a scratch folder of its own, left and removed with it.
  ScratchDir scratch_;
  TestCabinet cabinet_;
  Reels reels_;
  int32_t grid_[9] = {};
  int32_t win_[3] = {-1, -1, -1};
  int32_t lose_[3] = {-1, -1, -1};
};

// Each row lists the draws one path through DecideWildTeaser must take, in order. The rows come in
// pairs around the limits: 649 and 650 for the nudge, 299 and 300 for the teaser, 199 and 200 for
// the high level. In the first row the 1 after 649 is the reel to nudge, while in the second the 2
// after 299 is the teaser count.
TEST_F(FeatureSelectTest, TeaserBranchesTakeTheirDrawsInOrder) {
  ASSERT_GE(win_[0], 0);
  ASSERT_GE(lose_[0], 0);
  enum Grid { WIN, LOSE };
  enum Flag { NONE, BONUS, POTS };
  struct Row {
    const char* what;
    Grid grid;
    Flag flag;
    int64_t balance;  // hundredths of a penny; 200000 gives level 6 at 25p
    std::initializer_list<int32_t> draws;
    int32_t count;
    bool converted;
  };
  const Row rows[] = {
      {"a win nudged at 649", WIN, NONE, 0, {649, 1}, 3, true},
      {"a win not nudged at 650, teased at 299", WIN, NONE, 0, {650, 299, 2}, 2, false},
      {"a win not nudged, not teased at 300", WIN, NONE, 0, {650, 300}, 0, false},
      {"a win at a high level is judged only as a win", WIN, NONE, 200000, {650, 0, 1}, 1, false},
      {"a loss with the bonus flag draws nothing", LOSE, BONUS, 0, {}, 3, false},
      {"a loss with the pots flag draws nothing", LOSE, POTS, 0, {}, 3, false},
      {"a loss at level 5 draws no level chance", LOSE, NONE, 199999, {299, 2}, 2, false},
      {"a loss at level 6 teased three at 199", LOSE, NONE, 200000, {199}, 3, false},
      {"a loss at level 6 missed at 200", LOSE, NONE, 200000, {200, 100, 1}, 1, false},
      {"a flag on a win does not tease three", WIN, POTS, 0, {650, 300}, 0, false},
  };
  for (const Row& row : rows) {
    Stand(row.grid == WIN ? win_ : lose_);
    GetCompMeter(COMP_STAKE_IDX_0)->Set(row.balance);
    GetForceBonusFlag() = row.flag == BONUS;
    GetForceBonusPotsFlag() = row.flag == POTS;
    // Recorded only now, since Stand above has cleared the list and used a draw of its own.
    Script(row.draws);
    DecideWildTeaser(grid_);
    EXPECT_TRUE(OnlyScriptedDrawsTaken()) << row.what;
    EXPECT_EQ(GetWildTeaserCount(), row.count) << row.what;
    EXPECT_EQ(GetTeaserConvertedFlag(), row.converted) << row.what;
    EXPECT_EQ(GetTeaserShownMask(), 0) << row.what;
    EXPECT_EQ(IsFeatureTriggered(), row.count == 3) << row.what;
  }
}

TEST_F(FeatureSelectTest, BigWinIsNeverNudged) {
  GetCompMeter(COMP_STAKE_IDX_0)->Set(100000000);
  GameRandom.ClearRecorded();
  // Class 6 (the walk over 9278, 397, 88, 94, 69, 21 and 41 ends there from
  // 10000 - 9988) and its big-win path.
  for (int32_t v : {10000 - 9988, 200}) GameRandom.Record(v);
  GameRandom.StartPlayback();
  PredetermineOutcome(grid_);
  ASSERT_TRUE(GetForcedBigWinFlag());
  // Without a win the nudge would be out of the question anyway and the test would prove nothing.
  ASSERT_NE(CurrentWin(), 0);
  Script({0, 2});  // 0 would nudge a win that is not a big win
  DecideWildTeaser(grid_);
  EXPECT_TRUE(OnlyScriptedDrawsTaken()) << "only the teaser of step 4 is drawn";
  // The nudge would also take two draws, 0 for the chance and 2 for the reel, so the draw check
  // alone cannot tell the paths apart. A count of 2 instead of 3 and the unset flag can.
  EXPECT_EQ(GetWildTeaserCount(), 2);
  EXPECT_FALSE(GetTeaserConvertedFlag());
  EXPECT_NE(CurrentWin(), 0) << "the big win stands";
}

TEST_F(FeatureSelectTest, NudgeStepsTheDrawnReelToItsFirstLosingStop) {
  for (int32_t reel = 0; reel < 3; ++reel) {
    // The model: step the reel forward from the winning stop until the grid
    // loses, at most one turn.
    reels_.views[reel].Attach(WorkingBands[reel]);
    const int32_t length = reels_.views[reel].Count();
    int32_t expected[3] = {win_[0], win_[1], win_[2]};
    int32_t steps = 0;
    while (steps < length && WinAt(expected) != 0) {
      expected[reel] = (expected[reel] + 1) % length;
      ++steps;
    }
    // The model has moved the views, so the game is put back on the winning stops before the real
    // nudge.
    Stand(win_);
    // The 0 passes the nudge chance and the second draw picks the reel.
    Script({0, reel});
    DecideWildTeaser(grid_);
    EXPECT_TRUE(OnlyScriptedDrawsTaken()) << "reel " << reel;
    for (int32_t r = 0; r < 3; ++r) {
      EXPECT_EQ(reels_.views[r].Stop(), expected[r]) << "reel " << reel << " nudged, stop of reel " << r;
    }
    // After length steps the reel is back on its winning stop, so steps reaches length only when
    // no stop of this reel loses. The win then stands.
    EXPECT_EQ(CurrentWin() == 0, steps < length) << "reel " << reel;
    // The grid the game shows is the nudged one.
    int32_t read[9];
    // Reading the views afresh must give the same nine cells, which shows that the nudge updated
    // the caller's grid along with the stop.
    ReadSearchGrid(read);
    EXPECT_EQ(std::memcmp(read, grid_, sizeof read), 0) << "reel " << reel;
    EXPECT_EQ(GetWildTeaserCount(), 3);
  }
}

TEST_F(FeatureSelectTest, FeatureTypeAlwaysDrawsThePickThenTheFlagsDecide) {
  enum Setup { PLAIN, CONVERTED };
  struct Row {
    const char* what;
    Setup setup;
    bool bonus, pots;
    int32_t pick;
    int32_t type;
    bool bonusAfter, potsAfter;
  };
  const Row rows[] = {
      {"pick 9500 gives the pots", PLAIN, false, false, 9500, 3, false, false},
      {"pick 9499 gives the asteroids", PLAIN, false, false, 9499, 2, false, false},
      {"pick 4750 gives the asteroids", PLAIN, false, false, 4750, 2, false, false},
      {"pick 4749 gives pick-a-reel", PLAIN, false, false, 4749, 1, false, false},
      {"converted takes pick-a-reel over pick 9999", CONVERTED, false, false, 9999, 1, false, false},
      {"converted keeps the flags", CONVERTED, true, true, 0, 1, true, true},
      {"the bonus flag wins over a pick of 0 and is cleared", PLAIN, true, false, 0, 2, false, false},
      {"the bonus flag before the pots flag", PLAIN, true, true, 9999, 2, false, true},
      {"the pots flag over a pick of 0 and is cleared", PLAIN, false, true, 0, 3, false, false},
  };
  for (const Row& row : rows) {
    // The model knows only the draw, so it is compared just where neither a flag nor a conversion
    // overrides the pick.
    if (row.setup == PLAIN && !row.bonus && !row.pots) {
      EXPECT_EQ(TypeFromDraw(row.pick), row.type) << "the model of " << row.what;
    }
    if (row.setup == CONVERTED) {
      Stand(win_);
      Script({0, 0});
    } else {
      Stand(lose_);
      Script({999});  // no teaser
    }
    DecideWildTeaser(grid_);
    ASSERT_EQ(GetTeaserConvertedFlag(), row.setup == CONVERTED) << row.what;
    // The flags are set after the teaser decision, so the row's values act on the type alone.
    GetForceBonusFlag() = row.bonus;
    GetForceBonusPotsFlag() = row.pots;
    // One draw is scripted for every row, also where the pick is overruled. Skipping the draw in
    // those cases would leave the value unused and fail the check below.
    Script({row.pick});
    ChooseFeatureType();
    EXPECT_TRUE(OnlyScriptedDrawsTaken()) << row.what;
    EXPECT_EQ(GetFeatureType(), row.type) << row.what;
    EXPECT_EQ(GetForceBonusFlag(), row.bonusAfter) << row.what;
    EXPECT_EQ(GetForceBonusPotsFlag(), row.potsAfter) << row.what;
  }
  // The simulation's name makes the same choice.
  Stand(lose_);
  Script({999});
  DecideWildTeaser(grid_);
  // 9600 lies in the top 500 of the 10000 draws, which belong to type 3.
  Script({9600});
  SelectFeature();
  EXPECT_TRUE(OnlyScriptedDrawsTaken());
  EXPECT_EQ(GetFeatureType(), FEATURE_GLINTROCK_POTS);
}

TEST_F(FeatureSelectTest, StoppedReelsMarkTheMaskAndOnlyTeasedOnesSound) {
  Stand(lose_);
  Script({0, 2});
  DecideWildTeaser(grid_);
  ASSERT_EQ(GetWildTeaserCount(), 2);
  EXPECT_TRUE(MarkTeaserReelStopped(0));
  EXPECT_EQ(GetTeaserShownMask(), 1);
  EXPECT_TRUE(MarkTeaserReelStopped(1));
  EXPECT_FALSE(MarkTeaserReelStopped(2)) << "reel 2 lands silently with a count of 2";
  // Bits 1, 2 and 4 add up to 7, with the reel that was not teased included.
  EXPECT_EQ(GetTeaserShownMask(), 7);
  EXPECT_FALSE(MarkTeaserReelStopped(3)) << "no fourth reel";
  EXPECT_EQ(GetTeaserShownMask(), 7);
  // The next decision clears the mask.
  Script({999});
  DecideWildTeaser(grid_);
  EXPECT_EQ(GetTeaserShownMask(), 0);
  EXPECT_EQ(GetWildTeaserCount(), 0);
}

TEST_F(FeatureSelectTest, WeightsAsDefined) {
  const int32_t values[] = {3, 2, 1};
  const int32_t weights[] = {500, 4750, 4750};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(FeatureTypeWeights[i].value, values[i]) << "row " << i;
    EXPECT_EQ(FeatureTypeWeights[i].weight, weights[i]) << "row " << i;
  }
  // The closing row is checked as well, because it marks the end of the table for the pick.
  EXPECT_EQ(FeatureTypeWeights[3].value, -1);
}

}  // namespace
