/*
 * Checks the picks, wrapped reads and position rules of WeightedTable, and the draws of
 * WeightedPick, against answers worked out separately. Exact tests seed the generator, take the
 * draw themselves, seed it again and compare the pick made from that same draw; one test scripts
 * its draws, and frequency tests allow a tolerance. Recorded draws and const-data overrides
 * outlive a single call, so the tests that make them clear them again.
 */
#include "gamemath/weighted.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/files/const_data.h"
#include "gamemath/random.h"

namespace {

// Values equal their own index. Equal weights alone do not make a view Uniform(): that takes
// weights of 1, so Uniform<31>(100) is still picked by weight.
template <size_t N>
constexpr std::array<WeightedEntry, N> Uniform(int32_t weight) {
  std::array<WeightedEntry, N> stops{};
  for (size_t i = 0; i < N; ++i) stops[i] = WeightedEntry(static_cast<int32_t>(i), weight, 0);
  return stops;
}

constexpr auto kBand31 = MakeWeightedTable(Uniform<31>(100));
constexpr auto kBand33 = MakeWeightedTable(Uniform<33>(1));
constexpr auto kBand34 = MakeWeightedTable(Uniform<34>(1));

}  // namespace

TEST(WeightedTable, TerminatorsCarryCountAndTotalFromCompileTime) {
  // Compiles only if the terminator is a constant expression, which proves the table needs no
  // construction at run time.
  static_assert(kBand31[31].value == kWeightedTerminator);
  EXPECT_EQ(kBand31[31].weight, 3100);
  EXPECT_EQ(kBand31[31].count, 31);
  EXPECT_EQ(kBand31[31].extra, 0);
  EXPECT_EQ(kBand33[33].weight, 33);
  EXPECT_EQ(kBand33[33].count, 33);
  const WeightedEntry plain;
  EXPECT_EQ(plain.value, 0);
  EXPECT_EQ(plain.weight, 1);
  EXPECT_EQ(plain.count, 1);
  const WeightedEntry one(6);
  EXPECT_EQ(one.weight, 1);
  EXPECT_EQ(one.extra, 0);
}

TEST(WeightedTable, WeightedPickWalksFromTheDrawnValue) {
  WeightedTable view;
  view.Attach(kBand31.data());
  // The draw a becomes r = 3100 - a, and the pick is the first entry whose running total reaches
  // r. A draw of 99 gives r = 3001, past the 3000 of entries 0 to 29, so entry 30; a draw of 100
  // gives 3000, so entry 29.
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    SeedState(seed);
    const int32_t a = GameRandom.RandomRange(0, 3099);
    SeedState(seed);
    ASSERT_EQ(view.Pick(true), 30 - a / 100) << "seed " << seed << " drew " << a;
  }
}

TEST(WeightedTable, AllWeightsOneDrawsUniformly) {
  WeightedTable view;
  view.Attach(kBand33.data());
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    // Reseeding before each call makes both kinds of pick see the draw that Random(33) gave, so
    // the index must be that draw itself, not one counted down from the total.
    SeedState(seed);
    const int32_t expected = GameRandom.Random(33);
    SeedState(seed);
    ASSERT_EQ(view.Pick(true), expected) << "seed " << seed;
    SeedState(seed);
    ASSERT_EQ(view.Pick(false), expected) << "seed " << seed << " unweighted";
  }
}

// The weights 2, 0, 1 add up to 3, the same as the count. Comparing only those two figures would
// take the table for a uniform one and let entry 1 win.
TEST(WeightedTable, UnequalWeightsSummingToTheCountAreStillWalked) {
  constexpr auto table = MakeWeightedTable(
      std::array<WeightedEntry, 3>{WeightedEntry(0, 2, 0), WeightedEntry(1, 0, 0), WeightedEntry(2, 1, 0)});
  WeightedTable view;
  view.Attach(table.data());
  SeedState(17u);
  int counts[3] = {};
  for (int i = 0; i < 3000; ++i) ++counts[view.Pick(true)];
  EXPECT_EQ(counts[1], 0) << "an entry of weight 0 was drawn";
  EXPECT_NEAR(counts[0], 2000, 150);
  EXPECT_NEAR(counts[2], 1000, 150);
}

TEST(WeightedTable, ZeroTotalPicksMinusOneAndSetPositionsIgnoresIt) {
  constexpr auto table =
      MakeWeightedTable(std::array<WeightedEntry, 2>{WeightedEntry(4, 0, 0), WeightedEntry(5, 0, 0)});
  WeightedTable view;
  view.Attach(table.data());
  view.SetPositions(1, 1);
  const int32_t pick = view.Pick(true);
  EXPECT_EQ(pick, -1);
  // Passing the failed pick straight on is harmless because SetPositions ignores values outside
  // the table; both fields keep their 1.
  view.SetPositions(pick, pick);
  EXPECT_EQ(view.Position(), 1);
  EXPECT_EQ(view.Stop(), 1);
}

// The pick as a walk over the weights: the draw r = total - d is reduced by
// each weight in turn, and the entry that takes it to 0 or below is chosen.
int32_t WalkedPick(const WeightedEntry* entries, int32_t d) {
  int32_t count = 0;
  while (entries[count].value != kWeightedTerminator) ++count;
  // With weights 3 and 4, d = 4 leaves r = 3, which the first weight takes to 0: entry 0. d = 3
  // leaves r = 4, which needs the second weight as well: entry 1.
  int32_t r = entries[count].weight - d;
  int32_t i = 0;
  while (r > 0 && i < count) r -= entries[i++].weight;
  // i has already moved past the chosen entry. When r starts at 0 or below, or there are no
  // entries, the loop never runs and the result is -1.
  return i - 1;
}

// Every draw of each table, and the draws just beyond its ends (a scripted
// draw is returned whatever the bounds), picks the entry the walk picks.
TEST(WeightedTable, PickOverRunningTotalsEqualsTheWalkForEveryDraw) {
  struct Case {
    const char* name;
    std::vector<WeightedEntry> entries;  // the terminator is added below
    int32_t total;                       // the terminator's total; -1: the sum of the weights
  };
  // Both tables exceed the 160 entries for which running totals are kept, so they are picked by
  // walking.
  std::vector<WeightedEntry> long170, longZeros;
  for (int i = 0; i < 170; ++i) long170.emplace_back(i % 8, 1 + i % 3, 0);
  for (int i = 0; i < 165; ++i) longZeros.emplace_back(i % 8, i % 5 == 0 ? 0 : 2, 0);
  // The cases cover the ways an index can go wrong: zero weights repeat a running total, a
  // negative one makes it fall (3, 1, 5, 6), and a terminator of 12 over weights adding up to 7
  // leaves draws that no running total reaches, which go to the last entry.
  const std::vector<Case> cases = {
      {"one entry", {{3, 5, 0}}, -1},
      {"first weight zero", {{0, 0, 0}, {1, 3, 0}, {2, 4, 0}}, -1},
      {"last weight zero", {{0, 3, 0}, {1, 4, 0}, {2, 0, 0}}, -1},
      {"zeros between", {{0, 2, 0}, {1, 0, 0}, {2, 0, 0}, {3, 1, 0}}, -1},
      {"weights 2, 0, 1 total the count", {{0, 2, 0}, {1, 0, 0}, {2, 1, 0}}, -1},
      {"every weight zero", {{4, 0, 0}, {5, 0, 0}}, -1},
      {"a negative weight", {{0, 3, 0}, {1, -2, 0}, {2, 4, 0}, {3, 1, 0}}, -1},
      {"terminator above the weights", {{0, 3, 0}, {1, 4, 0}}, 12},
      {"terminator below the weights", {{0, 3, 0}, {1, 4, 0}, {2, 5, 0}}, 6},
      {"a reel's wild", {{0, 100, 0}, {7, 1005, 0}, {1, 100, 0}, {2, 100, 0}}, -1},
      {"weights 1, total above the count", {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}}, 5},
      {"no entries", {}, 4},
      {"longer than the summed part", long170, -1},
      {"long with zeros", longZeros, -1},
  };
  for (const Case& c : cases) {
    std::vector<WeightedEntry> table = c.entries;
    int32_t sum = 0;
    for (const WeightedEntry& e : table) sum += e.weight;
    WeightedEntry end(kWeightedTerminator, c.total < 0 ? sum : c.total, 0);
    // The constructor leaves count at 1, but Attach takes the table's length from here.
    end.count = static_cast<int32_t>(table.size());
    table.push_back(end);
    WeightedTable view;
    view.Attach(table.data());
    // A uniform pick would not follow the walk, so the comparison below holds only for tables
    // picked by weight.
    ASSERT_FALSE(view.Uniform()) << c.name;
    const int32_t total = end.weight;
    // r runs from total + 2 down to -1, covering values above the total and those that choose no
    // entry.
    for (int32_t d = -2; d <= total + 1; ++d) {
      // Dropping the previous draw first leaves d as the only one to play back.
      GameRandom.ClearRecorded();
      GameRandom.Record(d);
      GameRandom.StartPlayback();
      EXPECT_EQ(view.Pick(true), WalkedPick(table.data(), d)) << c.name << ", draw " << d;
    }
    GameRandom.ClearRecorded();
  }
}

TEST(WeightedTable, AttachWrapsThePositionAndKeepsTheStop) {
  // A position beyond the table is left by an earlier, longer table.
  constexpr auto wide = MakeWeightedTable(Uniform<100>(1));
  struct Case {
    int32_t position, expected;
  };
  const Case cases[] = {{62, 0}, {31, 0}, {45, 14}, {99, 6}, {5, 5}, {0, 0}};
  for (const Case& c : cases) {
    WeightedTable view;
    // The longer table has to be attached first: SetPositions would refuse 99 on a table of 31.
    // Attaching the shorter one then wraps it to 99 - 3 * 31 = 6.
    view.Attach(wide.data());
    view.SetPositions(c.position, 7);
    view.Attach(kBand31.data());
    EXPECT_EQ(view.Position(), c.expected) << "position " << c.position;
    EXPECT_EQ(view.Stop(), 7) << "position " << c.position;
    EXPECT_EQ(view.Count(), 31);
  }
  WeightedTable none;
  none.Attach(nullptr);
  EXPECT_EQ(none.Count(), 0);
}

TEST(WeightedTable, SetPositionsKeepsFieldsForValuesOutsideTheTable) {
  WeightedTable view;
  view.Attach(kBand34.data());
  view.SetPositions(3, 4);
  // The two values are judged separately, and both fall outside 0 to 33 here, so 3 and 4 stay.
  view.SetPositions(-1, 40);
  EXPECT_EQ(view.Position(), 3);
  EXPECT_EQ(view.Stop(), 4);
  view.SetPositions(33, 0);
  EXPECT_EQ(view.Position(), 33);
  EXPECT_EQ(view.Stop(), 0);
}

TEST(WeightedTable, ReadsWrapAndAnswerWithNothingAttached) {
  std::array<WeightedEntry, 4> stops = {WeightedEntry(10, 1, 100), WeightedEntry(11, 1, 101),
                                        WeightedEntry(12, 1, 102), WeightedEntry(13, 1, 103)};
  const auto table = MakeWeightedTable(stops);
  WeightedTable view;
  EXPECT_EQ(view.PeekValue(0), kWeightedTerminator);
  EXPECT_EQ(view.ValueAt(0), -1);
  EXPECT_EQ(view.ExtraAt(0), -1);
  // With nothing attached a pick gives 0, unlike the -1 of an attached table whose weights add up
  // to 0.
  EXPECT_EQ(view.Pick(true), 0);
  view.Attach(table.data());
  struct Case {
    int32_t index, value;
  };
  // Negative indexes count back from the end, though the remainder in C++ keeps the sign: -5 % 4
  // is -1, which has to become 3. The large negative index also lands on 3.
  const Case cases[] = {{-1, 13}, {4, 10}, {0, 10}, {3, 13}, {-5, 13}, {9, 11}, {-400000001, 13}};
  for (const Case& c : cases) {
    EXPECT_EQ(view.ValueAt(c.index), c.value) << "index " << c.index;
    EXPECT_EQ(view.PeekValue(c.index), c.value) << "index " << c.index;
    EXPECT_EQ(view.ExtraAt(c.index), c.value + 90) << "index " << c.index;
  }
  const int32_t alternative[4] = {7, 6, 5, 4};
  view.SetAlternativeValues(alternative);
  EXPECT_EQ(view.ValueAt(-1), 4);
  EXPECT_EQ(view.ExtraAt(-1), 103) << "extras always come from the entries";
  view.Attach(table.data());
  EXPECT_EQ(view.ValueAt(-1), 13) << "Attach clears the alternative values";
}

TEST(WeightedPick, ChoosesByTheDrawnValue) {
  const WeightedPickRow table[] = {{0, 5000, 0}, {1, 1050, 0}, kPickTableEnd};
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    SeedState(seed);
    const int32_t a = GameRandom.RandomRange(0, 6049);
    SeedState(seed);
    // The total is 6050, so a draw of 1050 leaves r = 5000, still within the first row, while 1049
    // leaves 5001 and falls to the second.
    ASSERT_EQ(WeightedPick(table), a >= 1050 ? 0 : 1) << "seed " << seed << " drew " << a;
  }
}

TEST(WeightedPick, FrequenciesFollowTheWeightsAndZeroWeightsNeverWin) {
  const WeightedPickRow table[] = {{3, 500, 0}, {9, 0, 0}, {2, 4750, 0}, {1, 4750, 0}, kPickTableEnd};
  SeedState(23u);
  // Indexed by the drawn value, not by row, so it needs room for the value 9.
  std::vector<int> counts(10);
  const int draws = 100000;
  for (int i = 0; i < draws; ++i) ++counts[WeightedPick(table)];
  EXPECT_EQ(counts[9], 0);
  EXPECT_NEAR(counts[3], draws * 0.05, 400);
  EXPECT_NEAR(counts[2], draws * 0.475, 800);
  EXPECT_NEAR(counts[1], draws * 0.475, 800);
}

TEST(WeightedPick, TableWithoutWeightGivesItsFirstRow) {
  const WeightedPickRow zero[] = {{4, 0, 0}, {5, 0, 0}, kPickTableEnd};
  EXPECT_EQ(WeightedPick(zero), 4);
  // The end row is then the first row, and its value of -1 is what comes back.
  const WeightedPickRow empty[] = {kPickTableEnd};
  EXPECT_EQ(WeightedPick(empty), -1);
}

TEST(WeightedPick, DrawsFromTheTablesOverrideWhenOneWasLoaded) {
  static const WeightedPickRow table[] = {{0, 5000, 0}, {1, 1050, 0}, kPickTableEnd};
  ASSERT_GT(AddConstOverride(table, sizeof table, "BandSetWeights"), 0);
  // The cast allows a weight to be changed in the override while the constant table stays as it
  // was. With row 0 at weight 0, only row 1 can be drawn.
  auto* copy = static_cast<WeightedPickRow*>(const_cast<void*>(FindConstOverride(table)));
  ASSERT_NE(copy, nullptr);
  copy[0].weight = 0;
  SeedState(31u);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(WeightedPick(table), 1) << "draw " << i;
  FreeConstOverrides();
  int zeros = 0;
  for (int i = 0; i < 200; ++i) zeros += WeightedPick(table) == 0;
  // The constant weights give value 0 in about 165 of 200 draws (5000 in 6050), well clear of the
  // bound.
  EXPECT_GT(zeros, 100) << "the constant itself is read again once the override is gone";
}
