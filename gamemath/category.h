// The cabinet's machine category and what it decides: the maximum prize, the
// stakes on offer and their check, the return-to-player setting, the
// paytables that win evaluation reads, the five win lines and the collect
// offer's thresholds. The host link sets the category and the
// return-to-player setting from its I/O thread.
#pragma once

#include <cstdint>

enum : int32_t { CATEGORY_C = 0, CATEGORY_B4 = 1, CATEGORY_B3 = 2 };
inline constexpr int32_t kCategoryCount = 3;

// The row of the per-category tables: one outside them (3 from
// UpdateMachineCategory) reads C's, as the paytable and the stake check do.
constexpr int32_t CategoryTableRow(int32_t category) {
  return category >= 0 && category < kCategoryCount ? category : CATEGORY_C;
}

// The maximum prize of each category, in pence.
extern const int32_t CategoryThresholds[kCategoryCount];

int32_t GetMachineCategory();
// Stores the category at once; anything but 0 to 2 is ignored. Any thread.
void SetMachineCategory(int32_t category);
// The host's "category=" value. Between games it is in force at once; while a
// game is open it waits for the game's end, so a stake taken under one
// category is never decided, capped or paid under another. The last value
// sent while the game was open wins. Any thread.
void SetHostCategory(int32_t category);
// From the moment a stake is about to be taken until the game's end is
// reported. Releasing puts a waiting category in force.
void HoldCategoryChanges();
void ReleaseCategoryChanges();
// Game open: the first category whose threshold covers the cabinet's maximum
// prize (3 when none does).
void UpdateMachineCategory();

// The stake index in force. It belongs to the game flow (game/common/stake_index.h),
// which points the mathematics at the index it keeps; until then, and when
// pointed at nothing, it is 1, the index before game open. Read inline: a
// simulated game asks for it a dozen times.
void SetStakeIndexSource(const int32_t* index);
const int32_t* StakeIndexSource();
namespace category_detail {
extern constinit const int32_t* stakeIndexSource;
}  // namespace category_detail
inline int32_t StakeIndexInForce() {
  const int32_t* index = category_detail::stakeIndexSource;
  return index ? *index : 1;
}
inline constexpr int32_t kMaxStakeCount = 4;
// The stake index in force as an index into the per-stake tables and meters:
// no stake list is longer than kMaxStakeCount, so an index outside it, which
// would name another meter, reads as 0.
inline int32_t StakeTableIndex() {
  const int32_t index = StakeIndexInForce();
  return index >= 0 && index < kMaxStakeCount ? index : 0;
}

// The stakes each category offers, in pence from the lowest: the one table
// the stake list, the stake check, the paytables, the asteroid rows, the
// host emulator and the simulation script read. The per-stake tables have
// kMaxStakeCount rows, so a stake added here takes the row of its index.
struct CategoryStakes {
  int32_t count;
  int32_t pence[kMaxStakeCount];
};
inline constexpr CategoryStakes kCategoryStakes[kCategoryCount] = {
    {3, {25, 50, 100}},       // C
    {4, {25, 50, 100, 200}},  // B4
    {3, {25, 50, 100}},       // B3
};
// The stakes of a category; one outside the table (3 from
// UpdateMachineCategory) offers C's.
constexpr const CategoryStakes& StakesOffered(int32_t category) {
  return kCategoryStakes[CategoryTableRow(category)];
}
// The category's stakes, but only C's while the cabinet's maximum prize is
// C's (10000): only stakes the stake check admits.
int32_t StakeCount();
// StakeCount() stakes in pence.
const int32_t* GetStakeList();
// The largest stake the category in force admits, its last.
int32_t HighestValidStake();
// The cabinet's stake lies between the category's lowest and highest and
// the stake index in the list; otherwise logs and returns false.
bool IsStakeValid();

// The host's "rtp=" percentage; kept only when it lies in 70 to 98. Any thread.
void SetHostRtp(int32_t percent);
// The return-to-player percentage, 88 until the host sends one.
int32_t GetRtp();

struct PaytableRow {
  int32_t symbol;  // a reel symbol (gamemath/reel_bands.h)
  int32_t count;   // matching cells a line needs
  int32_t prize;   // pence
};
inline constexpr int32_t kPaytableRows = 7;
// Per stake index; category C reads the first three.
extern const PaytableRow PaytableC_B4[kMaxStakeCount][kPaytableRows];
// The paytable a category pays at a stake index: a stake index beyond the
// category's stakes pays its last stake's table, one below 0 the first.
const PaytableRow* PaytableFor(int32_t category, int32_t stakeIndex);
// The paytable in force for the category and the stake index in force.
const PaytableRow* GetPaytable();

inline constexpr int32_t kWinLineCount = 5;
// Cells (row x 3 + reel) of each line in the order they are matched. In the
// header, so that a line's cells are constants wherever a grid is evaluated.
inline constexpr int32_t WinLines[kWinLineCount][3] = {
    {3, 4, 5},  // middle row
    {0, 1, 2},  // top row
    {6, 7, 8},  // bottom row
    {0, 4, 8},  // top left to bottom right
    {6, 4, 2},  // bottom left to top right
};

// Wins above these (pence, by category) may be offered for collect
// (ShouldOfferCollect, gamemath/game_config.h).
extern const int32_t CollectThresholds[kCategoryCount];

// The cabinet's maximum prize; the category's own when no cabinet is
// installed yet.
int32_t MaxPrize();
