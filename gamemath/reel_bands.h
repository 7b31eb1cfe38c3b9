// The reel bands: the cyclic stop sequences the reel searches draw from. Each
// reel has a band in two sets: set 0 with the one wild stop of reels 2 and 3
// and weighted stops, set 1 the same sequence without the wild, every weight 1.
// The weights in force follow the stake index and whether the maximum prize is
// 10000 (category C). Before every search the chosen set is copied into the
// three working bands, to which the reels' band views are attached.
#pragma once

#include <cstdint>

#include "gamemath/weighted.h"

enum ReelSymbol : int32_t {
  SYM_Q = 0,
  SYM_K = 1,
  SYM_A = 2,
  SYM_ALIEN_BLUE = 3,
  SYM_ALIEN3 = 4,
  SYM_ALIEN5 = 5,
  SYM_KZW = 6,  // the top-paying symbol
  SYM_WILD = 7,
};
inline constexpr int32_t kSymbolCount = 8;
inline constexpr int32_t kReelCount = 3;
inline constexpr int32_t kBandSetCount = 2;

// One band-set pair, indexed by set and then by reel; each band is a
// WeightedEntry table ended by its terminator.
struct ReelBandGroup {
  const WeightedEntry* sets[kBandSetCount][kReelCount];
};

// By stake index: used when the maximum prize is not 10000, and when it is.
inline constexpr int32_t kBandGroupRows = 4;
inline constexpr int32_t kBandGroupRowsC = 3;
extern const ReelBandGroup* const BandGroupByStake[kBandGroupRows];
extern const ReelBandGroup* const BandGroupByStakeC[kBandGroupRowsC];

// By stake index: the choice between set 0 and set 1.
inline constexpr int32_t kBandSetWeightRows = 4;
extern const WeightedPickRow* const BandSetWeights[kBandSetWeightRows];

// 161 entries bound every band and its terminator. Entry 160 is a terminator
// from the start, so a view attached before the first copy stays inside.
inline constexpr int32_t kWorkingBandLength = 161;
extern WeightedEntry (&WorkingBands)[kReelCount][kWorkingBandLength];

// The group for the maximum prize and stake index in force (an index no list
// reaches takes the nearest row).
const ReelBandGroup& BandGroupInForce();
// BandSetWeights of the stake index in force.
const WeightedPickRow* BandSetWeightsInForce();

// Copies one band (reel 0 to 2, set 0 or 1) of the group in force into the
// reel's working band, terminator included. With keep at 0 or more, entries
// keep - 2 to keep hold what the working band held. A whole copy of the band
// the working band already holds a whole copy of is skipped; only these two
// functions write the working bands.
void LoadReelBand(int32_t reel, int32_t set, int32_t keep);
// Attaches the view to the reel's working band (0 to 2) with the band's own
// index, which a copy into the band makes again: no walk over the band.
void AttachToWorkingBand(WeightedTable& view, int32_t reel);
// The three reels: a full copy, or one that keeps the three entries up to the
// position of each reel's band view in the given reel set.
void LoadReelBandSet(int32_t set, bool fullCopy, int32_t reelSetIndex);

// The position of a reel's band view, for the partial copy; installed by the
// reels. Without one every copy is full.
using BandViewPositionReader = int32_t (*)(int32_t reelSetIndex, int32_t reel);
void SetBandViewPositionReader(BandViewPositionReader reader);
