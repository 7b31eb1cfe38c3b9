/*
 * Checks the working bands against stop sequences and prizes typed separately here, so an error in
 * the production tables cannot vouch for itself. The fixture puts a category, maximum prize and
 * stake index in force, a load then fills the shared working bands, and the tests read them
 * directly or through attached views. Those bands are global and keep their contents from one test
 * to the next, so each fixture test that reads them loads a set first. The longest test also plays
 * each combination of stops through WinCheck and compares its total with a second evaluator.
 */
#include "gamemath/reel_bands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamemath/category.h"
#include "gamemath/test_cabinet.h"
#include "gamemath/win_eval.h"

namespace {

// The stop sequences, typed afresh for the test, one digit per stop.
const char* const kSet0[3] = {
    "1112220006111333222000400000054",
    "0003421110603335407132224612530005",
    "1114222650705433350456000453450006",
};
// Prizes by symbol 0..6 for stake indices 0..3.
const int32_t kPrizeBySymbol[4][7] = {
    {10, 20, 50, 80, 100, 150, 400},
    {20, 50, 100, 150, 250, 300, 700},
    {50, 100, 200, 300, 500, 600, 1000},
    {100, 200, 400, 600, 1000, 1200, 2000},
};

struct Band {
  std::vector<int32_t> symbols;
  std::vector<int32_t> weights;
};

// Set 0 with the common weight and the reel-2 wild's own weight; set 1 drops
// every wild and weighs 1.
Band Expected(int reel, int set, int32_t common, int32_t reel2Wild) {
  // Reel 1 has no wild and keeps 31 stops in both sets; the other two reels shrink from 34 stops
  // to 33 in set 1.
  Band band;
  for (const char* p = kSet0[reel]; *p; ++p) {
    const int32_t symbol = *p - '0';
    if (set == 1 && symbol == 7) continue;
    band.symbols.push_back(symbol);
    band.weights.push_back(set == 1 ? 1 : (symbol == 7 && reel == 1 ? reel2Wild : common));
  }
  return band;
}

// A line wins when its cells other than wilds all show one symbol; three wilds
// count as symbol 6.
int32_t IndependentWin(const int32_t* g, const int32_t* prizes) {
  // Cells are numbered row * 3 + reel, so 3, 4, 5 is the middle row and 0, 4, 8 the falling
  // diagonal.
  static const int kLines[5][3] = {{3, 4, 5}, {0, 1, 2}, {6, 7, 8}, {0, 4, 8}, {6, 4, 2}};
  int32_t total = 0;
  for (const auto& line : kLines) {
    // Stays -1 while only wilds have been seen, so a leading wild takes the symbol of the first
    // other cell: 7, 2, 2 pays as three 2s.
    int32_t symbol = -1;
    bool wins = true;
    for (int cell : line) {
      if (g[cell] == 7) continue;
      if (symbol < 0) symbol = g[cell];
      wins &= g[cell] == symbol;
    }
    if (wins) total += prizes[symbol < 0 ? 6 : symbol];
  }
  return total;
}

// SetUp hands out this variable's address once; Use then changes the stake index by plain
// assignment.
int32_t testStakeIndex = 0;

class ReelBands : public ::testing::Test {
 protected:
  void SetUp() override { SetStakeIndexSource(&testStakeIndex); }
  void TearDown() override {
    SetStakeIndexSource(nullptr);
    SetMachineCategory(CATEGORY_C);
  }
  void Use(int32_t category, int32_t index) {
    SetMachineCategory(category);
    // BandGroupInForce chooses its list by the maximum prize, not by the category, so the two must
    // be set together.
    cabinet.maxPrize = CategoryThresholds[category];
    testStakeIndex = index;
  }
  // Installs itself when the fixture is constructed, before SetUp, and puts the previous cabinet
  // back after TearDown.
  TestCabinet cabinet;
};

}  // namespace

TEST(WorkingBandsBeforeTheFirstCopy, AViewStaysInside) {
  // Declared first, so it runs before any test of this program copies a band.
  WeightedTable view;
  view.Attach(WorkingBands[2]);
  // Before any copy the walk finds no terminator until the guard in entry 160, which gives 160
  // stops; a loaded band would give 34 at most.
  EXPECT_EQ(view.Count(), kWorkingBandLength - 1);
}

TEST_F(ReelBands, EveryBandOfEveryGroupAndStake) {
  struct Case {
    int32_t category, index, common, reel2Wild;
    int32_t totals[3];
  };
  // The totals are stops times weight: 31 * 100 = 3100, and for reel 2 with its own wild weight 33
  // * 1000 + 1005 = 34005 or 33 * 100 + 102 = 3402.
  const Case cases[] = {
      {CATEGORY_B4, 0, 100, 100, {3100, 3400, 3400}}, {CATEGORY_B4, 1, 100, 100, {3100, 3400, 3400}},
      {CATEGORY_B4, 2, 100, 100, {3100, 3400, 3400}}, {CATEGORY_B4, 3, 100, 100, {3100, 3400, 3400}},
      {CATEGORY_C, 0, 100, 100, {3100, 3400, 3400}},  {CATEGORY_C, 1, 1000, 1005, {31000, 34005, 34000}},
      {CATEGORY_C, 2, 100, 102, {3100, 3402, 3400}},  {CATEGORY_B3, 0, 100, 100, {3100, 3400, 3400}},
  };
  for (const Case& c : cases) {
    Use(c.category, c.index);
    for (int32_t set = 0; set < 2; ++set) {
      LoadReelBandSet(set, true, 0);
      for (int reel = 0; reel < 3; ++reel) {
        const Band band = Expected(reel, set, c.common, c.reel2Wild);
        const WeightedEntry* working = WorkingBands[reel];
        const int32_t n = static_cast<int32_t>(band.symbols.size());
        const std::string where = "category " + std::to_string(c.category) + " index " +
                                  std::to_string(c.index) + " set " + std::to_string(set) + " reel " +
                                  std::to_string(reel + 1);
        // The terminator carries the stop count and the weight total, and a weighted pick draws
        // from that total, so both are checked along with the stops.
        ASSERT_EQ(working[n].value, kWeightedTerminator) << where;
        EXPECT_EQ(working[n].count, n) << where;
        EXPECT_EQ(working[n].weight, set == 1 ? n : c.totals[reel]) << where;
        for (int32_t i = 0; i < n; ++i) {
          ASSERT_EQ(working[i].value, band.symbols[i]) << where << " stop " << i;
          ASSERT_EQ(working[i].weight, band.weights[i]) << where << " stop " << i;
          ASSERT_EQ(working[i].extra, 0) << where << " stop " << i;
          ASSERT_EQ(working[i].count, 1) << where << " stop " << i;
        }
      }
    }
  }
}

// Every stop triple of each band set, evaluated by WinCheck on the working
// bands and independently on the test's own bands and prizes.
TEST_F(ReelBands, WinningStopTriplesOfEveryBandSet) {
  struct Case {
    int32_t category, index;
  };
  const Case cases[] = {
      {CATEGORY_C, 0}, {CATEGORY_C, 1}, {CATEGORY_C, 2}, {CATEGORY_B4, 3}, {CATEGORY_B3, 1}};
  for (const Case& c : cases) {
    Use(c.category, c.index);
    for (int32_t set = 0; set < 2; ++set) {
      LoadReelBandSet(set, true, 0);
      Band bands[3];
      WeightedTable views[3];
      for (int reel = 0; reel < 3; ++reel) {
        // Only the symbols are used here, so the weights passed are arbitrary.
        bands[reel] = Expected(reel, set, 1, 1);
        // A view counts its stops when attached, so it is attached after each load: the count
        // changes from 34 to 33 between sets.
        views[reel].Attach(WorkingBands[reel]);
      }
      int64_t winning = 0, paid = 0;
      int32_t grid[9], mine[9];
      const int32_t n0 = views[0].Count(), n1 = views[1].Count(), n2 = views[2].Count();
      ASSERT_EQ(n1, static_cast<int32_t>(bands[1].symbols.size()));
      // Set 0 gives 31 * 34 * 34 = 35836 triples and set 1 gives 31 * 33 * 33 = 33759.
      for (int32_t s0 = 0; s0 < n0; ++s0) {
        for (int32_t s1 = 0; s1 < n1; ++s1) {
          for (int32_t s2 = 0; s2 < n2; ++s2) {
            const int32_t stops[3] = {s0, s1, s2};
            for (int reel = 0; reel < 3; ++reel) {
              const int32_t len = static_cast<int32_t>(bands[reel].symbols.size());
              for (int row = 0; row < 3; ++row) {
                grid[row * 3 + reel] = views[reel].ValueAt(stops[reel] + row);
                // A stop is the top row, and the rows below wrap round the band: stop 33 of 34
                // shows entries 33, 0 and 1.
                mine[row * 3 + reel] = bands[reel].symbols[(stops[reel] + row) % len];
              }
            }
            WinCheck(grid, false);
            const int32_t expected = IndependentWin(mine, kPrizeBySymbol[c.index]);
            ASSERT_EQ(TotalLineWin, expected) << "category " << c.category << " index " << c.index << " set "
                                              << set << " stops " << s0 << "," << s1 << "," << s2;
            winning += TotalLineWin > 0;
            paid += TotalLineWin;
          }
        }
      }
      // Two evaluators that both returned 0 throughout would agree, so some wins are required too.
      EXPECT_GT(winning, 0) << "category " << c.category << " set " << set << " can never win";
      EXPECT_GT(paid, 0);
    }
  }
}

TEST_F(ReelBands, WildStopsAndTheSetWithoutWilds) {
  Use(CATEGORY_C, 2);
  LoadReelBandSet(0, true, 0);
  WeightedTable reel2, reel3;
  reel2.Attach(WorkingBands[1]);
  reel3.Attach(WorkingBands[2]);
  struct Case {
    int32_t stop2, stop3, row;
  };
  // Each case brings the same wild into another row: 18 + 0, 17 + 1 and 16 + 2 all reach entry 18
  // of reel 2.
  const Case cases[] = {{18, 10, 0}, {17, 9, 1}, {16, 8, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(reel2.ValueAt(c.stop2 + c.row), SYM_WILD) << "reel 2 stop " << c.stop2;
    EXPECT_EQ(reel3.ValueAt(c.stop3 + c.row), SYM_WILD) << "reel 3 stop " << c.stop3;
  }
  // A shorter band over a longer one: the old terminator stays beyond the new.
  LoadReelBandSet(1, true, 0);
  EXPECT_EQ(WorkingBands[1][33].value, kWeightedTerminator);
  EXPECT_EQ(WorkingBands[1][33].count, 33);
  // The set 1 copy writes entries 0 to 33 only, so entry 34 still holds set 0's terminator with
  // its total of 3402.
  EXPECT_EQ(WorkingBands[1][34].value, kWeightedTerminator);
  EXPECT_EQ(WorkingBands[1][34].weight, 3402);
  for (int reel = 0; reel < 3; ++reel) {
    for (int i = 0; WorkingBands[reel][i].value != kWeightedTerminator; ++i) {
      EXPECT_NE(WorkingBands[reel][i].value, SYM_WILD) << "reel " << reel + 1 << " stop " << i;
    }
  }
}

TEST_F(ReelBands, PartialCopyKeepsThreeEntriesUpToTheViewPosition) {
  Use(CATEGORY_B4, 0);
  LoadReelBandSet(1, true, 0);
  // These direct writes go unnoticed by the loader: another full load of set 1 would be skipped
  // and leave the 99s in place.
  for (int i = 0; i < 3; ++i) WorkingBands[0][i].value = 99;
  for (int i = 5; i < 8; ++i) WorkingBands[0][i].value = 99;
  // With keep at 7, entries 5 to 7 are left alone. The partial copy also forgets which band is
  // held, so the full load below really copies.
  LoadReelBand(0, 0, 7);
  EXPECT_EQ(WorkingBands[0][0].value, 1) << "outside the kept entries the band is copied";
  for (int i = 5; i < 8; ++i) EXPECT_EQ(WorkingBands[0][i].value, 99) << "entry " << i;
  EXPECT_EQ(WorkingBands[0][8].value, 0);
  // Both sets have 31 stops on this reel, so the total changing from 31 to 3100 shows that the
  // terminator was copied too.
  EXPECT_EQ(WorkingBands[0][31].weight, 3100);
  // Without a position reader the reels' copy is full.
  LoadReelBandSet(0, false, 0);
  EXPECT_EQ(WorkingBands[0][6].value, 0);
}

TEST_F(ReelBands, BandSetWeightsByStake) {
  const int32_t set1[4] = {1050, 925, 845, 630};
  for (int32_t index = 0; index < 4; ++index) {
    Use(CATEGORY_B4, index);
    const WeightedPickRow* rows = BandSetWeightsInForce();
    EXPECT_EQ(rows[0].value, 0);
    EXPECT_EQ(rows[0].weight, 5000) << "index " << index;
    EXPECT_EQ(rows[1].value, 1);
    EXPECT_EQ(rows[1].weight, set1[index]) << "index " << index;
    // The value -1 ends the list; WeightedPick walks until it meets it.
    EXPECT_EQ(rows[2].value, -1);
  }
  // Index 9 is clamped to the last row of each list: row 3 of the four weight lists and row 2 of
  // the three category C groups.
  Use(CATEGORY_C, 9);
  EXPECT_EQ(BandSetWeightsInForce()[1].weight, 630) << "an index no list reaches stays inside the table";
  EXPECT_EQ(&BandGroupInForce(), BandGroupByStakeC[2]);
}
