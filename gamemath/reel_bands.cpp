#include "gamemath/reel_bands.h"

#include <array>
#include <cstring>

#include "gamemath/category.h"

namespace {

// Symbols of the set 0 bands, stop 0 first.
constexpr std::array<int32_t, 31> kReel1 = {1, 1, 1, 2, 2, 2, 0, 0, 0, 6, 1, 1, 1, 3, 3, 3,
                                            2, 2, 2, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 5, 4};
constexpr std::array<int32_t, 34> kReel2 = {0, 0, 0, 3, 4, 2, 1, 1, 1, 0, 6, 0, 3, 3, 3, 5, 4,
                                            0, 7, 1, 3, 2, 2, 2, 4, 6, 1, 2, 5, 3, 0, 0, 0, 5};
constexpr std::array<int32_t, 34> kReel3 = {1, 1, 1, 4, 2, 2, 2, 6, 5, 0, 7, 0, 5, 4, 3, 3, 3,
                                            5, 0, 4, 5, 6, 0, 0, 0, 4, 5, 3, 4, 5, 0, 0, 0, 6};
constexpr int32_t kReel2WildStop = 18;
constexpr int32_t kReel3WildStop = 10;
constexpr int32_t kNoWild = -1;

// A set 0 band: every stop of the common weight, the wild stop of its own.
template <size_t N>
constexpr WeightedEntryTable<N> Set0Band(const std::array<int32_t, N>& symbols, int32_t common,
                                         int32_t wildStop, int32_t wildWeight) {
  std::array<WeightedEntry, N> stops{};
  for (size_t i = 0; i < N; ++i) {
    stops[i] = WeightedEntry(symbols[i], static_cast<int32_t>(i) == wildStop ? wildWeight : common, 0);
  }
  return MakeWeightedTable(stops);
}

// A set 1 band: the sequence without its wild stop, every weight 1.
template <size_t M, size_t N>
constexpr WeightedEntryTable<M> Set1Band(const std::array<int32_t, N>& symbols, int32_t wildStop) {
  std::array<WeightedEntry, M> stops{};
  size_t k = 0;
  for (size_t i = 0; i < N; ++i) {
    if (static_cast<int32_t>(i) != wildStop) stops[k++] = WeightedEntry(symbols[i], 1, 0);
  }
  return MakeWeightedTable(stops);
}

constexpr auto kReel1W100 = Set0Band(kReel1, 100, kNoWild, 0);
constexpr auto kReel2W100 = Set0Band(kReel2, 100, kReel2WildStop, 100);
constexpr auto kReel3W100 = Set0Band(kReel3, 100, kReel3WildStop, 100);
constexpr auto kReel1W1000 = Set0Band(kReel1, 1000, kNoWild, 0);
constexpr auto kReel2W1000 = Set0Band(kReel2, 1000, kReel2WildStop, 1005);
constexpr auto kReel3W1000 = Set0Band(kReel3, 1000, kReel3WildStop, 1000);
constexpr auto kReel2W100Wild102 = Set0Band(kReel2, 100, kReel2WildStop, 102);
constexpr auto kReel1Set1 = Set1Band<31>(kReel1, kNoWild);
constexpr auto kReel2Set1 = Set1Band<33>(kReel2, kReel2WildStop);
constexpr auto kReel3Set1 = Set1Band<33>(kReel3, kReel3WildStop);

static_assert(kReel2W1000[34].weight == 34005 && kReel2W100Wild102[34].weight == 3402);
static_assert(kReel2Set1[33].count == 33 && kReel3Set1[33].weight == 33);
static_assert(kReel2W100.size() <= kWorkingBandLength - 1, "a band must leave the working band's guard");

constexpr ReelBandGroup kGroupCommon = {{{kReel1W100.data(), kReel2W100.data(), kReel3W100.data()},
                                         {kReel1Set1.data(), kReel2Set1.data(), kReel3Set1.data()}}};
constexpr ReelBandGroup kGroupC1 = {{{kReel1W1000.data(), kReel2W1000.data(), kReel3W1000.data()},
                                     {kReel1Set1.data(), kReel2Set1.data(), kReel3Set1.data()}}};
constexpr ReelBandGroup kGroupC2 = {{{kReel1W100.data(), kReel2W100Wild102.data(), kReel3W100.data()},
                                     {kReel1Set1.data(), kReel2Set1.data(), kReel3Set1.data()}}};

constexpr WeightedPickRow kSetWeights0[] = {{0, 5000, 0}, {1, 1050, 0}, kPickTableEnd};
constexpr WeightedPickRow kSetWeights1[] = {{0, 5000, 0}, {1, 925, 0}, kPickTableEnd};
constexpr WeightedPickRow kSetWeights2[] = {{0, 5000, 0}, {1, 845, 0}, kPickTableEnd};
constexpr WeightedPickRow kSetWeights3[] = {{0, 5000, 0}, {1, 630, 0}, kPickTableEnd};

struct WorkingBandStore {
  WeightedEntry bands[kReelCount][kWorkingBandLength];
};
constexpr WorkingBandStore FreshWorkingBands() {
  WorkingBandStore store{};
  for (auto& band : store.bands) {
    band[kWorkingBandLength - 1] = WeightedEntry(kWeightedTerminator, kWorkingBandLength - 1, 0);
    band[kWorkingBandLength - 1].count = kWorkingBandLength - 1;
  }
  return store;
}
// Constant-initialised, so the guard stands before any static construction.
constinit WorkingBandStore workingBandStore = FreshWorkingBands();

constinit BandViewPositionReader positionReader = nullptr;

// The band each working band holds a whole copy of, or null when it holds
// anything else. Every search loads its set, mostly the one already there.
constinit const WeightedEntry* heldBand[kReelCount] = {};
// The picks' index of each working band: the index of the band it holds a
// whole copy of (each band's is built once: the bands never change), or one
// of its own, built again whenever the band is written otherwise.
struct BandIndex {
  const WeightedEntry* band = nullptr;
  WeightedIndex index;
};
constexpr int32_t kIndexedBands = 16;
BandIndex bandIndexes[kIndexedBands];
int32_t bandIndexCount = 0;
WeightedIndex ownIndex[kReelCount];
constinit const WeightedIndex* workingIndex[kReelCount] = {};

const WeightedIndex* IndexOf(const WeightedEntry* band) {
  for (int32_t i = 0; i < bandIndexCount; ++i)
    if (bandIndexes[i].band == band) return &bandIndexes[i].index;
  if (bandIndexCount == kIndexedBands) return nullptr;
  BandIndex& made = bandIndexes[bandIndexCount++];
  made.band = band;
  made.index.Build(band);
  return &made.index;
}

void CopyBand(int32_t reel, const WeightedEntry* source, int32_t keep) {
  WeightedEntry* target = WorkingBands[reel];
  int32_t i = 0;
  if (keep < 0) {
    // Every search loads its set: one block copy, terminator included, made
    // only when the working band holds something else.
    if (heldBand[reel] == source) return;
    // The band's index has counted its stops already; a search switches sets
    // often enough that walking to the terminator again would show.
    const WeightedIndex* index = IndexOf(source);
    if (index) {
      i = index->Count();
    } else {
      while (source[i].value != kWeightedTerminator) ++i;
    }
    std::memcpy(target, source, sizeof(WeightedEntry) * static_cast<size_t>(i + 1));
    heldBand[reel] = source;
    workingIndex[reel] = index;
    return;
  }
  heldBand[reel] = nullptr;
  workingIndex[reel] = nullptr;
  for (; source[i].value != kWeightedTerminator; ++i) {
    if (keep >= 0 && i >= keep - 2 && i <= keep) continue;
    CopyWeightedEntry(target[i], source[i]);
  }
  CopyWeightedEntry(target[i], source[i]);
}

int32_t ClampRow(int32_t index, int32_t rows) {
  if (index < 0) return 0;
  return index < rows ? index : rows - 1;
}

}  // namespace

const ReelBandGroup* const BandGroupByStake[kBandGroupRows] = {&kGroupCommon, &kGroupCommon, &kGroupCommon,
                                                               &kGroupCommon};
const ReelBandGroup* const BandGroupByStakeC[kBandGroupRowsC] = {&kGroupCommon, &kGroupC1, &kGroupC2};
const WeightedPickRow* const BandSetWeights[kBandSetWeightRows] = {kSetWeights0, kSetWeights1, kSetWeights2,
                                                                   kSetWeights3};

WeightedEntry (&WorkingBands)[kReelCount][kWorkingBandLength] = workingBandStore.bands;

const ReelBandGroup& BandGroupInForce() {
  const int32_t index = StakeIndexInForce();
  if (MaxPrize() == 10000) return *BandGroupByStakeC[ClampRow(index, kBandGroupRowsC)];
  return *BandGroupByStake[ClampRow(index, kBandGroupRows)];
}

const WeightedPickRow* BandSetWeightsInForce() {
  return BandSetWeights[ClampRow(StakeIndexInForce(), kBandSetWeightRows)];
}

void LoadReelBand(int32_t reel, int32_t set, int32_t keep) {
  if (reel < 0 || reel >= kReelCount || set < 0 || set >= kBandSetCount) return;
  CopyBand(reel, BandGroupInForce().sets[set][reel], keep);
}

void AttachToWorkingBand(WeightedTable& view, int32_t reel) {
  if (reel < 0 || reel >= kReelCount) return;
  if (!workingIndex[reel]) {
    ownIndex[reel].Build(WorkingBands[reel]);
    workingIndex[reel] = &ownIndex[reel];
  }
  view.Attach(WorkingBands[reel], *workingIndex[reel]);
}

void SetBandViewPositionReader(BandViewPositionReader reader) { positionReader = reader; }

void LoadReelBandSet(int32_t set, bool fullCopy, int32_t reelSetIndex) {
  if (set < 0 || set >= kBandSetCount) return;
  const ReelBandGroup& group = BandGroupInForce();
  for (int32_t reel = 0; reel < kReelCount; ++reel) {
    const int32_t keep = fullCopy || !positionReader ? -1 : positionReader(reelSetIndex, reel);
    // Mostly the band is there already: no call is made to find that out.
    if (keep < 0 && heldBand[reel] == group.sets[set][reel]) continue;
    CopyBand(reel, group.sets[set][reel], keep);
  }
}
