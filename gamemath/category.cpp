#include "gamemath/category.h"

#include <atomic>
#include <mutex>

#include "engine/files/log_file.h"
#include "hostlink/cabinet_interface.h"

const int32_t CategoryThresholds[kCategoryCount] = {10000, 40000, 50000};
const int32_t CollectThresholds[kCategoryCount] = {1000, 1000, 5000};

// Three of a kind on a line; symbol 6 first, so three wilds pay its prize.
const PaytableRow PaytableC_B4[kMaxStakeCount][kPaytableRows] = {
    {{6, 3, 400}, {5, 3, 150}, {4, 3, 100}, {3, 3, 80}, {2, 3, 50}, {1, 3, 20}, {0, 3, 10}},
    {{6, 3, 700}, {5, 3, 300}, {4, 3, 250}, {3, 3, 150}, {2, 3, 100}, {1, 3, 50}, {0, 3, 20}},
    {{6, 3, 1000}, {5, 3, 600}, {4, 3, 500}, {3, 3, 300}, {2, 3, 200}, {1, 3, 100}, {0, 3, 50}},
    {{6, 3, 2000}, {5, 3, 1200}, {4, 3, 1000}, {3, 3, 600}, {2, 3, 400}, {1, 3, 200}, {0, 3, 100}},
};

namespace {

constexpr int32_t kRtpDefault = 88;
constexpr int32_t kRtpLowest = 70;
constexpr int32_t kRtpHighest = 98;
constexpr int32_t kRtpAboveRange = 84;

// Written by the host link's I/O thread while the main thread reads them.
std::atomic<int32_t> machineCategory{CATEGORY_C};
std::atomic<int32_t> rtpPercent{kRtpDefault};

// The host's I/O thread and the main thread meet here; the hold and its
// waiting value change together.
std::mutex categoryHoldLock;
bool categoryHeld = false;
int32_t categoryWaiting = -1;

int32_t ClampIndex(int32_t index, int32_t count) {
  if (index < 0) return 0;
  return index < count ? index : count - 1;
}

}  // namespace

int32_t GetMachineCategory() { return machineCategory.load(std::memory_order_relaxed); }

void SetMachineCategory(int32_t category) {
  if (category < 0 || category >= kCategoryCount) return;
  machineCategory.store(category, std::memory_order_relaxed);
}

void SetHostCategory(int32_t category) {
  if (category < 0 || category >= kCategoryCount) return;
  std::lock_guard<std::mutex> lock(categoryHoldLock);
  if (categoryHeld)
    categoryWaiting = category;
  else
    SetMachineCategory(category);
}

void HoldCategoryChanges() {
  std::lock_guard<std::mutex> lock(categoryHoldLock);
  categoryHeld = true;
}

void ReleaseCategoryChanges() {
  std::lock_guard<std::mutex> lock(categoryHoldLock);
  categoryHeld = false;
  if (categoryWaiting >= 0) SetMachineCategory(categoryWaiting);
  categoryWaiting = -1;
}

void UpdateMachineCategory() {
  const int32_t maxPrize = MaxPrize();
  int32_t i = 0;
  while (i < kCategoryCount && CategoryThresholds[i] < maxPrize) ++i;
  if (i != GetMachineCategory()) machineCategory.store(i, std::memory_order_relaxed);
}

constinit const int32_t* category_detail::stakeIndexSource = nullptr;

void SetStakeIndexSource(const int32_t* index) { category_detail::stakeIndexSource = index; }

const int32_t* StakeIndexSource() { return category_detail::stakeIndexSource; }

int32_t MaxPrize() {
  if (CabinetInterface* cabinet = GetCabinetInterface()) return cabinet->GetMaxPrize();
  return CategoryThresholds[CategoryTableRow(GetMachineCategory())];
}

int32_t StakeCount() {
  // A category's stakes are offered only where the stake check admits them:
  // offering B4's 200 pence in B3 as well, as a list keyed on the maximum
  // prize alone would, lets one STAKE press end the game.
  const int32_t count = StakesOffered(GetMachineCategory()).count;
  const int32_t countOfC = kCategoryStakes[CATEGORY_C].count;
  return MaxPrize() == CategoryThresholds[CATEGORY_C] && count > countOfC ? countOfC : count;
}

const int32_t* GetStakeList() { return StakesOffered(GetMachineCategory()).pence; }

int32_t HighestValidStake() {
  const CategoryStakes& stakes = StakesOffered(GetMachineCategory());
  return stakes.pence[stakes.count - 1];
}

bool IsStakeValid() {
  CabinetInterface* cabinet = GetCabinetInterface();
  const int32_t stake = cabinet ? cabinet->GetStake() : -1;
  const int32_t index = StakeIndexInForce();
  const int32_t highest = HighestValidStake();
  const int32_t lowest = StakesOffered(GetMachineCategory()).pence[0];
  if (stake >= lowest && stake <= highest && index >= 0 && index < StakeCount()) return true;
  GameLog.Printf("INVALID STAKE %d, STAKE = %d\n", index, stake);
  return false;
}

void SetHostRtp(int32_t percent) {
  if (percent < kRtpLowest || percent > kRtpHighest) return;
  rtpPercent.store(percent, std::memory_order_relaxed);
}

int32_t GetRtp() {
  const int32_t rtp = rtpPercent.load(std::memory_order_relaxed);
  return rtp > kRtpHighest ? kRtpAboveRange : rtp;
}

const PaytableRow* PaytableFor(int32_t category, int32_t stakeIndex) {
  // Category B3 pays the table of its stake as C does: the paytable screen
  // shows these tables in B3, so these are the prizes the player is told
  // about, and they rise with the stake as the prize caps of the outcome do.
  // (A table of four- and five-cell rows could never be met by a three-cell
  // line.)
  return PaytableC_B4[ClampIndex(stakeIndex, StakesOffered(category).count)];
}

const PaytableRow* GetPaytable() { return PaytableFor(GetMachineCategory(), StakeIndexInForce()); }
