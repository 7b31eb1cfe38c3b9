/*
 * Checks how the stake index follows the cabinet's stake, how stepping passes over stakes the
 * balance does not cover, and how a step tops up the new stake's pots. Each test sets its scene
 * through Start and then reads the index, the stakes the cabinet was given or the compensation
 * meters. Index, game win, pots and meters outlive a test, so those that change the pots, meters
 * or win put them back.
 */
#include "game/common/stake_index.h"

#include <gtest/gtest.h>

#include <vector>

#include "gamemath/category.h"
#include "gamemath/compensation.h"
#include "gamemath/planet_pots.h"
#include "gamemath/test_cabinet.h"

namespace {

class StakeIndex : public ::testing::Test {
 protected:
  // Puts the index at `index` through the cabinet's stake.
  void Start(int32_t category, int32_t index, int32_t balance) {
    // The category comes first because GetStakeList depends on it. The record of stakes set is
    // cleared last, so that it holds just what the step under test sets.
    SetMachineCategory(category);
    cabinet.maxPrize = CategoryThresholds[category];
    cabinet.stake = GetStakeList()[index];
    SyncStakeOffset();
    ASSERT_EQ(GetStakeIndex(), index);
    cabinet.balance = balance;
    cabinet.stakesSet.clear();
  }
  void TearDown() override { SetMachineCategory(CATEGORY_C); }
  TestCabinet cabinet;
};

}  // namespace

TEST_F(StakeIndex, StartsAtOneAndIsTheIndexTheMathematicsRead) {
  // Reads the index's initial value, so this has to run before anything in the process moves it;
  // TearDown restores the category, not the index.
  EXPECT_EQ(GetStakeIndex(), 1);
  Start(CATEGORY_C, 2, 0);
  EXPECT_EQ(StakeIndexInForce(), 2);
}

TEST_F(StakeIndex, SteppingSkipsStakesTheBalanceDoesNotCover) {
  struct Case {
    int32_t category, from, balance, to;
    std::vector<int32_t> stakesTried;
  };
  // First case: category C holds 25, 50 and 100, so from index 1 the step tries 100, which 60 does
  // not cover, then wraps to index 0 and stops at 25. With a balance of 0 it stops there too.
  const Case cases[] = {
      {CATEGORY_C, 1, 60, 0, {100, 25}}, {CATEGORY_C, 0, 60, 1, {50}},   {CATEGORY_C, 2, 0, 0, {25}},
      {CATEGORY_C, 1, 0, 0, {100, 25}},  {CATEGORY_B4, 3, 500, 0, {25}}, {CATEGORY_B4, 2, 500, 3, {200}},
      {CATEGORY_B4, 1, 150, 2, {100}},   {CATEGORY_B3, 2, 500, 0, {25}},
  };
  for (const Case& c : cases) {
    Start(c.category, c.from, c.balance);
    IncrementStakeOffset();
    EXPECT_EQ(GetStakeIndex(), c.to) << "category " << c.category << " from " << c.from << " balance "
                                     << c.balance;
    EXPECT_EQ(cabinet.stakesSet, c.stakesTried) << "category " << c.category << " from " << c.from;
    EXPECT_TRUE(IsStakeValid()) << "stepping reached a stake that ends the game";
  }
}

TEST_F(StakeIndex, B3NeverStepsToAStakeItsCheckRejects) {
  Start(CATEGORY_B3, 0, 100000);
  // The B3 list wraps after index 2, so ten steps go round it at least three times.
  for (int i = 0; i < 10; ++i) {
    IncrementStakeOffset();
    ASSERT_TRUE(IsStakeValid()) << "step " << i << " stake " << cabinet.stake;
  }
}

// Without kept balances every meter starts at nothing: a stake the player steps to shows its
// pots at the minimums its first game tops them up to, charged to its own balance as that
// game's top-up would be, and not at nothing.
TEST_F(StakeIndex, SteppingToAStakeTopsItsPotsUp) {
  for (int32_t m = 0; m < COMP_METER_COUNT; ++m) GetCompMeter(m)->Set(0);
  Start(CATEGORY_C, 0, 1000);
  // The pots must exist before the step, as IncrementStakeOffset tops up only then.
  CreatePots();
  IncrementStakeOffset();
  ASSERT_EQ(GetStakeIndex(), 1);
  EXPECT_EQ(PotDisplayValue(POT_BRONZE), PotMinimums[1][POT_BRONZE]);
  EXPECT_EQ(PotDisplayValue(POT_SILVER), PotMinimums[1][POT_SILVER]);
  EXPECT_EQ(GetCompValue(COMP_STAKE_IDX_0 + 1),
            -100 * int64_t{PotMinimums[1][POT_BRONZE] + PotMinimums[1][POT_SILVER]});
  // Stepping on and back again charges nothing more.
  IncrementStakeOffset();
  IncrementStakeOffset();
  IncrementStakeOffset();
  // The three steps went from 1 to 2, 0 and back to 1, as 1000 covers every stake on the way.
  ASSERT_EQ(GetStakeIndex(), 1);
  EXPECT_EQ(GetCompValue(COMP_STAKE_IDX_0 + 1),
            -100 * int64_t{PotMinimums[1][POT_BRONZE] + PotMinimums[1][POT_SILVER]});
  // Pots left in place would be topped up by the steps of later tests too.
  DestroyPots();
  for (int32_t m = 0; m < COMP_METER_COUNT; ++m) GetCompMeter(m)->Set(0);
}

TEST_F(StakeIndex, SyncFallsBackToTheFirstStake) {
  Start(CATEGORY_C, 1, 0);
  cabinet.stake = 200;
  SyncStakeOffset();
  EXPECT_EQ(GetStakeIndex(), 0);
  EXPECT_EQ(cabinet.stake, 25);
  cabinet.stake = 100;
  SyncStakeOffset();
  EXPECT_EQ(GetStakeIndex(), 2);
}

TEST_F(StakeIndex, GameWinIsOneValueReadAndWrittenThroughItsPointer) {
  int32_t* win = GetGameWin();
  *win = 1234;
  EXPECT_EQ(*GetGameWin(), 1234);
  *win = 0;
}
