/*
 * Checks the rules that hang on the machine category: stakes on offer, stake check, paytable
 * choice, host changes and collect offer. The settings under test are process-wide, so the fixture
 * points the stake index at a variable of its own, and its teardown puts back what the tests
 * change, apart from the return-to-player setting. Most tests set category, maximum prize, stake
 * index and stake together, then compare the answers with a table of cases. The last test runs
 * without a cabinet and reads the fallbacks.
 */
#include "gamemath/category.h"

#include <gtest/gtest.h>

#include "gamemath/game_config.h"
#include "gamemath/test_cabinet.h"

namespace {

// Lives at file scope because SetStakeIndexSource keeps a pointer to it, which is read at every
// query.
int32_t testStakeIndex = 0;

// A cabinet of the given category with the stake index and stake set.
class Category : public ::testing::Test {
 protected:
  void SetUp() override { SetStakeIndexSource(&testStakeIndex); }
  void TearDown() override {
    SetStakeIndexSource(nullptr);
    SetMachineCategory(CATEGORY_C);
    ShowCollectFlag = true;
    AutoplayMode = AUTOPLAY_COUNTER;
  }
  // The category must be 0 to 2, as it indexes CategoryThresholds. The maximum prize has to move
  // with it: at 10000 even B4 would offer only C's three stakes.
  void Use(int32_t category, int32_t index, int32_t stake) {
    SetMachineCategory(category);
    cabinet.maxPrize = CategoryThresholds[category];
    testStakeIndex = index;
    cabinet.stake = stake;
  }
  TestCabinet cabinet;
};

}  // namespace

TEST_F(Category, StakeListsOfferOnlyStakesTheCheckAdmits) {
  struct Case {
    int32_t category, count;
  };
  const Case cases[] = {{CATEGORY_C, 3}, {CATEGORY_B4, 4}, {CATEGORY_B3, 3}};
  for (const Case& c : cases) {
    Use(c.category, 0, 25);
    // Stops the test on a wrong count, before the list is read by it.
    ASSERT_EQ(StakeCount(), c.count) << "category " << c.category;
    const int32_t* stakes = GetStakeList();
    for (int32_t i = 0; i < StakeCount(); ++i) {
      cabinet.stake = stakes[i];
      testStakeIndex = i;
      EXPECT_TRUE(IsStakeValid()) << "category " << c.category << " offers stake " << stakes[i];
    }
  }
  Use(CATEGORY_C, 0, 25);
  EXPECT_EQ(GetStakeList()[0], 25);
  EXPECT_EQ(GetStakeList()[1], 50);
  EXPECT_EQ(GetStakeList()[2], 100);
  Use(CATEGORY_B4, 0, 25);
  EXPECT_EQ(GetStakeList()[3], 200);
}

TEST_F(Category, StakeCheck) {
  struct Case {
    int32_t category, index, stake;
    bool valid;
  };
  // Index and amount are refused independently: for C, stake 200 fails at the valid index 2, and
  // index 3 fails with the valid stake 100.
  const Case cases[] = {
      {CATEGORY_C, 2, 100, true},   {CATEGORY_C, 2, 200, false},  {CATEGORY_C, 3, 100, false},
      {CATEGORY_C, 0, 24, false},   {CATEGORY_C, -1, 25, false},  {CATEGORY_B4, 3, 200, true},
      {CATEGORY_B4, 3, 201, false}, {CATEGORY_B4, 4, 200, false}, {CATEGORY_B3, 2, 100, true},
      {CATEGORY_B3, 3, 200, false}, {CATEGORY_C, 0, -1, false},
  };
  for (const Case& c : cases) {
    Use(c.category, c.index, c.stake);
    EXPECT_EQ(IsStakeValid(), c.valid)
        << "category " << c.category << " index " << c.index << " stake " << c.stake;
  }
}

TEST_F(Category, CategoryFromTheMaximumPrizeAndFromTheHost) {
  struct Case {
    int32_t maxPrize, category;
  };
  // Both sides of a threshold: 10000 is still covered by C, 10001 needs B4, and 60000 is above all
  // three, which gives 3.
  const Case cases[] = {{10000, 0}, {5000, 0}, {10001, 1}, {40000, 1}, {45000, 2}, {50000, 2}, {60000, 3}};
  for (const Case& c : cases) {
    cabinet.maxPrize = c.maxPrize;
    UpdateMachineCategory();
    EXPECT_EQ(GetMachineCategory(), c.category) << "max prize " << c.maxPrize;
  }
  // The loop above ends on category 3, so a known one is set before the refused values are tried.
  SetMachineCategory(CATEGORY_B4);
  EXPECT_EQ(GetMachineCategory(), CATEGORY_B4);
  for (int32_t bad : {-1, 3, 1000}) {
    SetMachineCategory(bad);
    EXPECT_EQ(GetMachineCategory(), CATEGORY_B4) << "host category " << bad << " must be ignored";
  }
}

TEST_F(Category, HostCategoryWaitsForTheEndOfTheGame) {
  SetHostCategory(CATEGORY_B4);
  EXPECT_EQ(GetMachineCategory(), CATEGORY_B4) << "between games at once";

  HoldCategoryChanges();
  SetHostCategory(CATEGORY_C);
  SetHostCategory(CATEGORY_B3);
  // An invalid value must not displace the waiting B3.
  SetHostCategory(7);
  EXPECT_EQ(GetMachineCategory(), CATEGORY_B4) << "the open game keeps its category";
  EXPECT_EQ(HighestValidStake(), 200);
  ReleaseCategoryChanges();
  EXPECT_EQ(GetMachineCategory(), CATEGORY_B3) << "the last valid value sent comes into force";
  EXPECT_EQ(HighestValidStake(), 100);

  // Nothing waiting: the category stays, and a value from an earlier game is
  // not applied again.
  SetMachineCategory(CATEGORY_C);
  HoldCategoryChanges();
  ReleaseCategoryChanges();
  EXPECT_EQ(GetMachineCategory(), CATEGORY_C);
  // A release without a hold must leave later host values taking effect at once.
  ReleaseCategoryChanges();
  SetHostCategory(CATEGORY_B4);
  EXPECT_EQ(GetMachineCategory(), CATEGORY_B4) << "after release the hold is gone";
}

TEST_F(Category, ReturnToPlayerSetting) {
  EXPECT_EQ(GetRtp(), 88);
  struct Case {
    int32_t sent, kept;
  };
  // The order matters: a refused value expects the one kept before it, so 69 leaves the 98 of the
  // previous case.
  const Case cases[] = {{70, 70}, {98, 98}, {69, 98}, {99, 98}, {90, 90}, {-5, 90}, {1 << 30, 90}};
  for (const Case& c : cases) {
    SetHostRtp(c.sent);
    EXPECT_EQ(GetRtp(), c.kept) << "sent " << c.sent;
  }
  // Teardown does not restore this setting, and the first check above relies on 88.
  SetHostRtp(88);
}

TEST_F(Category, PaytableInForce) {
  struct Case {
    int32_t category, index, topPrize, bottomPrize;
  };
  const Case cases[] = {
      {CATEGORY_C, 0, 400, 10},   {CATEGORY_C, 1, 700, 20},    {CATEGORY_C, 2, 1000, 50},
      {CATEGORY_B4, 0, 400, 10},  {CATEGORY_B4, 3, 2000, 100}, {CATEGORY_B3, 0, 400, 10},
      {CATEGORY_B3, 2, 1000, 50},
  };
  for (const Case& c : cases) {
    Use(c.category, c.index, 25);
    const PaytableRow* rows = GetPaytable();
    EXPECT_EQ(rows[0].symbol, 6);
    EXPECT_EQ(rows[0].prize, c.topPrize) << "category " << c.category << " index " << c.index;
    EXPECT_EQ(rows[6].symbol, 0);
    EXPECT_EQ(rows[6].prize, c.bottomPrize) << "category " << c.category << " index " << c.index;
    for (int32_t r = 0; r < kPaytableRows; ++r) {
      EXPECT_EQ(rows[r].count, 3) << "every row must be one a three-cell line can meet";
    }
  }
  // An index beyond the table never reads past it.
  Use(CATEGORY_C, 7, 25);
  // C's last stake has index 2, so index 7 pays that table's top prize.
  EXPECT_EQ(GetPaytable()[0].prize, 1000);
  Use(CATEGORY_B4, -3, 25);
  EXPECT_EQ(GetPaytable()[0].prize, 400);
}

TEST_F(Category, CollectOfferAndAutoplayCounter) {
  Use(CATEGORY_C, 0, 25);
  cabinet.bankPlay = true;
  // The threshold itself is not enough: C offers collect from 1001, B3 from 5001.
  EXPECT_FALSE(ShouldOfferCollect(1000));
  EXPECT_TRUE(ShouldOfferCollect(1001));
  ShowCollectFlag = false;
  EXPECT_FALSE(ShouldOfferCollect(1001));
  ShowCollectFlag = true;
  Use(CATEGORY_B3, 0, 25);
  EXPECT_FALSE(ShouldOfferCollect(5000));
  EXPECT_TRUE(ShouldOfferCollect(5001));
  EXPECT_TRUE(AutoplayUsesCounter());
  AutoplayMode = AUTOPLAY_UNLIMITED;
  EXPECT_FALSE(AutoplayUsesCounter());
  // Back to the counter, so that the refusal below comes from bankPlay alone.
  AutoplayMode = AUTOPLAY_COUNTER;
  cabinet.bankPlay = false;
  EXPECT_FALSE(ShouldOfferCollect(100000));
  EXPECT_FALSE(AutoplayUsesCounter());
}

TEST(CategoryWithoutCabinet, AnswersFromTheCategory) {
  SetCabinetInterface(nullptr);
  SetMachineCategory(CATEGORY_B4);
  EXPECT_EQ(MaxPrize(), 40000);
  EXPECT_FALSE(IsStakeValid());
  EXPECT_FALSE(ShouldOfferCollect(1 << 30));
  // No fixture teardown runs here, so this also leaves C in force for whatever follows.
  SetMachineCategory(CATEGORY_C);
  EXPECT_EQ(MaxPrize(), 10000);
  EXPECT_EQ(StakeIndexInForce(), 1) << "the index before game open";
}
