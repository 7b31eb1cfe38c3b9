// Pick-a-reel free spins: the player picks one reel (or two), each picked
// reel turns wild on all rows and is held; the wild grid is evaluated, then
// free spins follow with the held reels kept wild until one wins, then a few
// more by the stake's compensation level, never more than 20. Every win is
// shown with the free-spin line show and added to the game win, capped at the
// maximum prize. The screen runs from MG_PICKAREEL; its twin plays the same
// decisions and the same draws on GameRandom without pictures, sound, time or
// input. Main thread only.
#pragma once

#include <cstdint>

#include "engine/base/timers.h"

enum PickAReelState : uint16_t {
  PAR_START = 0,
  PAR_SELECT = 1,
  PAR_MAKEWILD = 2,
  PAR_EVALUATE = 3,
  PAR_SHOWWIN = 4,
  PAR_NEXTSPIN = 5,
  PAR_SPINSTART = 6,
  PAR_SPINNING = 7,
  PAR_SPINDONE = 8,
  PAR_END = 12,
};

// Further spins after the first winning free spin, by the stake meter's
// compensation level 0..9: Random(n) when n > 1, else none.
extern const int32_t FreeSpinCounts[10];
inline constexpr int32_t kFreeSpinLimit = 20;
inline constexpr float kPickTimeoutSeconds = 30.0f;
inline constexpr float kSelectorStepSeconds = 1.5f;
inline constexpr float kFreeSpinBannerSeconds = 2.0f;
// A reel's column in window pixels, from its top cell's x.
inline constexpr int32_t kReelColumnWidth = 253;

// The feature's state, read-only for tests and the simulation's statistics.
struct PickAReelFeature {
  int32_t selectorReel = 0;
  int32_t pickedReel = -1;  // -1: no pick pending
  uint16_t heldMask = 0;    // bit r: reel r is picked, wild and held
  int32_t reelsToPick = 0;
  int32_t freeSpins = 0;  // further spins after the first winning one
  int32_t spinLimit = kFreeSpinLimit;
  uint8_t wonFlag = 0;
  uint8_t selectorVisible = 0;
  uint8_t bannerShown = 0;
  uint8_t freeSpinActive = 0;
};
const PickAReelFeature& GetPickAReelFeature();

// Game open: the feature at its start, its three sounds loaded; game close
// releases them.
void OpenPickAReel();
void ClosePickAReel();
// Once a frame in MG_PICKAREEL; true once, when the feature has ended (the
// game win then holds its total).
bool RunPickAReel(float t);
// The game's drawing in MG_PICKAREEL: prompt, line badge, banner, held labels.
void DrawPickAReel();
// From the reels' drawing: the selector while visible, the held-reel
// overlays while a free spin starts and runs.
void DrawPickAReelOverlays();
// A main-window click in MG_PICKAREEL: picks the reel under it while a pick
// is awaited.
void OnPickAReelClick(int32_t x, int32_t y);
// One step of the twin; true when the feature is done.
bool SimulatePickAReel();

// What the reels' spin asks during a free spin (through the FreeSpinReels
// hook the feature installs at its open).
bool IsFreeSpinActive();
// Set when a free spin is to be started; the spin clears it when it starts.
bool& GetFreeSpinStart();
// The sub-state holder; the spin's hook sets PAR_SPINDONE when its reels stop.
const StateVar& GetPickAReelState();
// Every held reel wild again on the shown grid.
void KeepHeldReelsWild();
// The reel's three cells (reel, reel + 3, reel + 6) become the wild in the
// grid and in the shown grid, and show the wild symbol; a reel outside 0..2
// changes nothing.
void MakeReelWild(int32_t* grid, int32_t reel);
