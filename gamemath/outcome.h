// Outcome predetermination: every game's result is decided before the reels
// spin. A prize class is drawn, blocked when the stake's compensation balance
// cannot cover it, and realised by searching the reel bands for stops whose
// grid is of the wanted kind. The same searches make each pick-a-reel free
// spin and the losing grid of a fresh stored grid.
#pragma once

#include <cstdint>

#include "gamemath/weighted.h"

// The prize classes 0..8 and their {class, weight} table (total 10000),
// ended by the -1 row.
inline constexpr int32_t kOutcomeClassCount = 9;
extern const WeightedPickRow OutcomeClassTable[kOutcomeClassCount + 1];
// Caps in pence at stake index 0; a class's cap is this times the stake
// multiplier of the stake index.
extern const int32_t ClassCaps[kOutcomeClassCount];
extern const int32_t StakeMultiplier[4];
// Reels 1..3; -1 is a stop drawn by weight.
extern const int32_t BigWinStops[3][3];

// What the searches drive on the reels: the band view of each reel of the
// active reel set, its held flag, its spin flags and the reels' wild
// expansion. The game installs its reels at open; until then (the simulation
// without reels, tests) built-in views stand in.
class OutcomeReels {
 public:
  virtual ~OutcomeReels() = default;
  virtual WeightedTable& BandView(int32_t reel) = 0;
  virtual void SetHeld(int32_t reel, bool held) = 0;
  // Asks the reel to start its next spin without a wind-up.
  virtual void SetNoWindUp(int32_t reel) = 0;
  virtual void ClearExpandingReels() = 0;
};
// Null restores the built-in views.
void SetOutcomeReels(OutcomeReels* reels);
OutcomeReels& GetOutcomeReels();

// Decides the next game: grid (nine cells, row x 3 + reel) and the band
// views' stops, the win results of the grid, and the flags below.
void PredetermineOutcome(int32_t* grid);
void ForceLosingSpin(int32_t* grid);
void ForceCappedWin(int32_t* grid, int32_t cap);
void ForceBigWin(int32_t* grid);
// One pick-a-reel free spin; bit r of heldMask holds reel r on its stop.
void FreeSpinOutcome(int32_t* grid, uint16_t heldMask);
// Fills a fresh stored grid with a losing grid of band set 0; the default
// filler of the stored grid's file (the length is not used).
void MakeLosingStartGrid(void* grid, uint32_t length);
// Game open: band set 0 in use.
void ResetOutcome();

// Fills the grid from the band views' stops: row k of reel r shows the band
// entry at stop + k, wrapping.
void ReadSearchGrid(int32_t* grid);

// The band set of the latest search (0 or 1).
int32_t GetBandSetInUse();
bool GetForcedBigWinFlag();
bool GetJackpotReadyFlag();
// The feature flags a bonus class sets; the feature choice uses and clears
// them.
bool& GetForceBonusFlag();
bool& GetForceBonusPotsFlag();

// Demo options: forced stops (-1 = drawn), 14, 11, 7 at start, and the count
// of forced free spins left, used only in the cabinet's test mode.
int32_t* GetDemoStops();
int32_t& GetForcedSpins();

// The class of the latest PredetermineOutcome, as drawn and as played (0 when
// blocked), for the statistics.
int32_t GetDrawnOutcomeClass();
int32_t GetPlayedOutcomeClass();
// Search draws made since start (every kind, the last resort's triples
// included), for the statistics of the searches' cost.
int64_t GetSearchDrawCount();

// Bounds of the searches. A draw fits within a few tries on every table of
// this game; a table under which no draw can fit ends the search at the bound
// with the nearest sound result (see outcome.cpp).
inline constexpr int32_t kSearchDrawLimit = 1000;
// Tests lower the bound (0: straight to the last resort); below 0 restores it.
void SetSearchDrawLimit(int32_t limit);
