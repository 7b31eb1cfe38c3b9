/*
 * Checks the win evaluator against fixed payouts. A grid holds nine symbols row by row, so cell =
 * row * 3 + reel counted from 0, and 7 is the wild. The fixture sets category and stake through
 * process-wide settings; WinCheck then fills result globals that the tests read, so Use must come
 * first and those globals describe the latest evaluation.
 */
#include "gamemath/win_eval.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "gamemath/category.h"
#include "gamemath/reel_bands.h"
#include "gamemath/test_cabinet.h"

namespace {

using Grid = std::array<int32_t, 9>;

int32_t testStakeIndex = 0;

// Outside the fixture, because the lamp setter is a plain function pointer. It outlives a test, so
// clear it before recording.
std::vector<std::pair<int32_t, LampState>> litCells;
void RecordLamp(int32_t cell, LampState lamp) { litCells.emplace_back(cell, lamp); }

class WinEval : public ::testing::Test {
 protected:
  void SetUp() override { SetStakeIndexSource(&testStakeIndex); }
  void TearDown() override {
    // These settings outlive the fixture and would otherwise carry over into the next test.
    SetStakeIndexSource(nullptr);
    SetMachineCategory(CATEGORY_C);
    SetCellLampSetter(nullptr);
  }
  // The prize limit moves with the category, so that CurrentWin is not capped by another
  // category's limit.
  void Use(int32_t category, int32_t index) {
    SetMachineCategory(category);
    cabinet.maxPrize = CategoryThresholds[category];
    testStakeIndex = index;
  }
  TestCabinet cabinet;
};

// Rows are top, middle, bottom; each row lists reels 1 to 3.
Grid Rows(std::array<int32_t, 3> top, std::array<int32_t, 3> middle, std::array<int32_t, 3> bottom) {
  return {top[0], top[1], top[2], middle[0], middle[1], middle[2], bottom[0], bottom[1], bottom[2]};
}

}  // namespace

TEST_F(WinEval, HandWorkedGrids) {
  struct Case {
    const char* name;
    int32_t category, index;
    Grid grid;
    int32_t total, wins;
    // Winning symbol per line, in the order middle, top, bottom, falling diagonal, rising
    // diagonal. A losing line holds -1, since 0 is itself a paying symbol.
    std::array<int32_t, 5> symbols;
  };
  // In category C at index 0, symbol 3 pays 80 a line, so a full grid gives 5 * 80 = 400. In the
  // second case 6 6 7 pays 400 and 0 0 0 pays 10, hence 410. Three wilds are reported as symbol 6.
  const Case cases[] = {
      {"all alien blue", CATEGORY_C, 0, Rows({3, 3, 3}, {3, 3, 3}, {3, 3, 3}), 400, 5, {3, 3, 3, 3, 3}},
      {"wild completes the middle row",
       CATEGORY_C,
       0,
       Rows({0, 0, 0}, {6, 6, 7}, {1, 0, 0}),
       410,
       2,
       {6, 0, -1, -1, -1}},
      {"three wilds pay the top row",
       CATEGORY_C,
       0,
       Rows({0, 1, 2}, {7, 7, 7}, {3, 4, 5}),
       400,
       1,
       {6, -1, -1, -1, -1}},
      {"wild between two symbols",
       CATEGORY_C,
       0,
       Rows({0, 1, 2}, {2, 7, 5}, {3, 4, 1}),
       0,
       0,
       {-1, -1, -1, -1, -1}},
      {"wild before a pair",
       CATEGORY_C,
       0,
       Rows({0, 1, 2}, {7, 5, 5}, {3, 4, 1}),
       150,
       1,
       {5, -1, -1, -1, -1}},
      {"wild on both diagonals",
       CATEGORY_C,
       0,
       Rows({1, 2, 3}, {4, 7, 5}, {6, 0, 1}),
       20,
       1,
       {-1, -1, -1, 1, -1}},
      {"rising diagonal", CATEGORY_C, 0, Rows({0, 1, 5}, {4, 7, 2}, {5, 0, 1}), 150, 1, {-1, -1, -1, -1, 5}},
      {"two wilds on the top row",
       CATEGORY_C,
       0,
       Rows({3, 7, 7}, {0, 1, 2}, {4, 5, 6}),
       80,
       1,
       {-1, 3, -1, -1, -1}},
      {"wild first on the bottom row",
       CATEGORY_C,
       0,
       Rows({0, 1, 2}, {4, 5, 6}, {7, 3, 3}),
       80,
       1,
       {-1, -1, 3, -1, -1}},
      {"a line wins only from reel 1",
       CATEGORY_C,
       0,
       Rows({1, 0, 0}, {2, 4, 4}, {3, 6, 6}),
       0,
       0,
       {-1, -1, -1, -1, -1}},
      {"stake index 1", CATEGORY_C, 1, Rows({0, 0, 0}, {6, 6, 7}, {1, 0, 0}), 720, 2, {6, 0, -1, -1, -1}},
      {"B4 at 200", CATEGORY_B4, 3, Rows({6, 6, 6}, {0, 1, 2}, {3, 4, 5}), 2000, 1, {-1, 6, -1, -1, -1}},
      {"B4 at 25", CATEGORY_B4, 0, Rows({2, 2, 2}, {2, 2, 2}, {0, 1, 3}), 100, 2, {2, 2, -1, -1, -1}},
      {"B3 pays three of a kind",
       CATEGORY_B3,
       0,
       Rows({3, 3, 3}, {3, 3, 3}, {3, 3, 3}),
       400,
       5,
       {3, 3, 3, 3, 3}},
      {"B3 at 100 with a wild",
       CATEGORY_B3,
       2,
       Rows({0, 0, 0}, {6, 6, 7}, {1, 0, 0}),
       1050,
       2,
       {6, 0, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    Use(c.category, c.index);
    WinCheck(c.grid.data(), false);
    EXPECT_EQ(TotalLineWin, c.total) << c.name;
    EXPECT_EQ(NumLineWins, c.wins) << c.name;
    for (int32_t line = 0; line < 5; ++line) {
      EXPECT_EQ(LineWinSymbol[line], c.symbols[line]) << c.name << " line " << line;
      EXPECT_EQ(LineWinCount[line], c.symbols[line] < 0 ? 0 : 3) << c.name << " line " << line;
      EXPECT_EQ(GetLineWin(line, c.grid.data()) > 0, c.symbols[line] >= 0) << c.name << " line " << line;
    }
  }
}

TEST_F(WinEval, CurrentWinIsCappedAtTheMaximumPrize) {
  Use(CATEGORY_C, 2);
  const Grid grid = Rows({6, 6, 6}, {6, 6, 6}, {6, 6, 6});
  // Five lines at 1000 each. The limit is applied when CurrentWin is called, so lowering it
  // afterwards takes effect without another WinCheck, while TotalLineWin stays uncapped.
  WinCheck(grid.data(), false);
  EXPECT_EQ(CurrentWin(), 5000);
  cabinet.maxPrize = 3000;
  EXPECT_EQ(CurrentWin(), 3000);
  EXPECT_EQ(TotalLineWin, 5000);
}

TEST_F(WinEval, MarkModeFlagsTheCellsOfWinningLines) {
  Use(CATEGORY_C, 0);
  const Grid grid = Rows({0, 0, 0}, {6, 6, 7}, {1, 0, 0});
  // Starting from ones tells untouched flags from cleared ones: cell 8 is on no winning line, so
  // it stays 1 without mark mode and must drop to 0 with it.
  std::fill(std::begin(WinCellFlags), std::end(WinCellFlags), 1);
  WinCheck(grid.data(), false);
  EXPECT_EQ(WinCellFlags[8], 1) << "without mark mode the flags are left alone";
  WinCheck(grid.data(), true);
  const uint8_t expected[9] = {1, 1, 1, 1, 1, 1, 0, 0, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(WinCellFlags[i], expected[i]) << "cell " << i;
  OpenFindPay();
  for (int i = 0; i < 9; ++i) EXPECT_EQ(WinCellFlags[i], 0) << "cell " << i;
}

TEST_F(WinEval, PerLineQueries) {
  Use(CATEGORY_C, 0);
  const Grid grid = Rows({0, 0, 0}, {6, 6, 7}, {1, 0, 0});
  EXPECT_EQ(GetLineWin(0, grid.data()), 400);
  EXPECT_EQ(GetFruitLineWin(0, grid.data()), 6);
  EXPECT_EQ(NumFruitsInLineWin(0, grid.data()), 3);
  EXPECT_EQ(GetLineWin(1, grid.data()), 10);
  EXPECT_EQ(GetFruitLineWin(1, grid.data()), 0);
  EXPECT_EQ(GetLineWin(2, grid.data()), 0);
  EXPECT_EQ(NumFruitsInLineWin(2, grid.data()), 0);
  EXPECT_EQ(NextWinningLine(-1, grid.data()), 0);
  EXPECT_EQ(NextWinningLine(0, grid.data()), 1);
  EXPECT_EQ(NextWinningLine(1, grid.data()), 5);
  EXPECT_EQ(SymbolsOnLine(2, 1, grid.data()), 1);
  // Cells 0, 4 and 8 hold 0 6 0, yet the count is 1: it runs from reel 1 and stops at the first
  // other symbol. A wild extends the run, so 6 6 7 counts 3.
  EXPECT_EQ(SymbolsOnLine(3, 0, grid.data()), 1);
  EXPECT_EQ(SymbolsOnLine(0, 6, grid.data()), 3);
  EXPECT_EQ(SymbolsOnLine(5, 6, grid.data()), 0) << "a line beyond the table";
  EXPECT_EQ(GetLineWin(-1, grid.data()), 0);

  SetCellLampSetter(&RecordLamp);
  litCells.clear();
  HighlightLineWin(0, grid.data());
  const std::vector<std::pair<int32_t, LampState>> expected = {{3, 0x202}, {4, 0x202}, {5, 0x202}};
  EXPECT_EQ(litCells, expected);
  litCells.clear();
  HighlightLineWin(2, grid.data());
  EXPECT_TRUE(litCells.empty());
}

TEST_F(WinEval, ColumnsAndWildExpansion) {
  Use(CATEGORY_C, 0);
  Grid grid = Rows({7, 7, 1}, {2, 3, 4}, {5, 6, 7});
  EXPECT_EQ(CountSymbolInColumn(1, 7, grid.data()), 1);
  EXPECT_EQ(CountSymbolInColumn(3, 7, grid.data()), 0);
  EXPECT_EQ(CountSymbolInColumn(-1, 7, grid.data()), 0);
  EXPECT_TRUE(ColumnHasSymbol(2, 7, grid.data()));
  EXPECT_FALSE(ColumnHasSymbol(1, 4, grid.data()));
  EXPECT_EQ(FindSymbolInColumn(2, 7, grid.data()), 8);
  EXPECT_EQ(FindSymbolInColumn(1, 6, grid.data()), 7);
  // Not found also gives 0, the index of the top cell of column 0, so there only ColumnHasSymbol
  // tells the two apart.
  EXPECT_EQ(FindSymbolInColumn(1, 4, grid.data()), 0);
  EXPECT_EQ(FindSymbolInColumn(7, 6, grid.data()), 7);

  // Rewrites the grid in place: a wild on reel 2 or 3 fills its column. No WinCheck follows, so
  // the total checked below comes from ExpandWilds itself.
  EXPECT_TRUE(ExpandWilds(grid.data()));
  const Grid expanded = Rows({7, 7, 7}, {2, 7, 7}, {5, 7, 7});
  EXPECT_EQ(grid, expanded) << "the wild on reel 1 stays as it is";
  // Top row 7 7 7 pays 400; middle 2 7 7 pays 50; bottom 5 7 7 150; the
  // diagonals 7 7 7 and 5 7 7 pay 400 and 150.
  EXPECT_EQ(TotalLineWin, 1150);
}

TEST_F(WinEval, GridsOffTheBandsNeverReadOutsideTheTables) {
  Use(CATEGORY_C, 0);
  // All five lines start on reel 1, where each row holds a value that is no symbol, so the wilds
  // after it have nothing to complete.
  const Grid grid = Rows({INT32_MIN, 7, 7}, {-1, 8, 7}, {100, 7, 7});
  WinCheck(grid.data(), true);
  EXPECT_EQ(NumLineWins, 0);
}
