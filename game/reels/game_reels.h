// The game's reels: three reels of three rows on the reels controller, the
// symbol cells of the window and around it, the grid on show (ShownGrid,
// beside the decided GetResultGrid of game/common/game_state.h), the reading of a
// grid from the reels' band views, the stored grid that survives restarts
// ("System\Reels.dat"), the query that answers the controller, the spin of
// MG_SPIN and of the free spins, the wild animation at each reel's stop and
// the reels' drawing. Grids hold symbols 0 to 7 (7 the wild), cell = row x 3
// + reel, rows from the top. The outcome's searches drive these reels' band
// views (installed at open). Main thread only.
#pragma once

#include <cstdint>

#include "engine/base/lamp_state.h"
#include "game/common/sprite_ids.h"

class GridStore;
class ReelSet;
class ReelStrip;
class SpriteElement;

inline constexpr int32_t kReels = 3;
inline constexpr int32_t kReelGridCells = 9;
inline constexpr int32_t kWildSymbol = 7;

// Game open: sounds, band set 0, the stored grid (a losing one made when
// there is none or it is not sound), the cells, the mask, the tint off.
void OpenReels();
void CloseReels();

int32_t GetReelSetIndex();
int32_t* GetShownGrid();
// One flags word per reel for the next spin (the searches ask for no wind-up).
int32_t* GetSpinFlags();
// The nine window cells (cell = row x 3 + reel) and the six outer cells (0
// to 2 above reels 1 to 3, 3 to 5 below).
SpriteElement* GetReelCells();
SpriteElement* GetOuterCells();
// Bit r set while reel r's wild animation plays.
uint16_t& GetExpandingReels();
int32_t GetCellCount();
// The cell's top-left corner in window pixels.
void GetCellPosition(int32_t cell, float& x, float& y);

// The reels controller of a reel-set index (only 0 exists), and its strips.
ReelSet& GetReelSet(int32_t index);
ReelStrip* GetReelStrips();
GridStore& GetGridStore();

// The grid the band views' stops show: rows stop, stop + 1, stop + 2.
void ReadGrid(int32_t* grid, int32_t index);
// Shows the grid on the window cells and copies it to ShownGrid; a value
// outside 0 to 7 leaves its cell as it was. While the simulation runs (the
// compensation's simulation flag) only the copy is made.
void ShowGrid(const int32_t* grid, int32_t index);
// A symbol outside 0 to 7 changes nothing. While the simulation runs only
// the grid is changed, not the cell.
void SetCellSymbol(int32_t cell, int32_t symbol, int32_t* grid, int32_t index);
// The window cell's lamp (what the win show lights a cell with).
void SetReelCellLamp(int32_t cell, LampState lamp);

// The controller's query callback (codes in game/reels/reel_set.h).
int32_t ReelSetQuery(int32_t setId, int32_t code, int32_t a, int32_t b, int32_t c);

// Once a frame in MG_SPIN and in the free spins: starts the spin on entry
// and, when the last reel's bounce is over, stores the shown grid and moves
// the main game to MG_SHOWLINES.
void UpdateReelSpin(float dt);
// A reel has arrived: its wild animation (when its column holds a wild) and
// the stop sound.
void OnReelStopped(int32_t reel);
void StartWildExpand(int32_t reel, int32_t cell);
void UpdateWildExpand(float dt);
void ResetCellScales();
// What the feature screens above the reels do with a spin, each installed by
// its screen at its open and removed at its close (null: nothing).
// The wild teaser's reel-stop step, called as each reel comes to rest.
using ReelStopHook = void (*)(int32_t reel);
void SetReelStopHook(ReelStopHook hook);
// Pick-a-reel's free spins: while Active, UpdateReelSpin starts a free spin
// when StartPending (then ClearStart), keeps the held reels wild while the
// reels move and calls SpinDone once they stopped; DrawOverlays draws over
// the reels in DrawReels(0).
class FreeSpinReels {
 public:
  virtual ~FreeSpinReels() = default;
  virtual bool Active() = 0;
  virtual bool StartPending() = 0;
  virtual void ClearStart() = 0;
  virtual void KeepHeldWild() = 0;
  virtual void SpinDone() = 0;
  virtual void DrawOverlays() = 0;
};
void SetFreeSpinReels(FreeSpinReels* reels);

void SetReelsVisible(bool on);
bool ReelsVisible();
// DrawReels(mode) is the engine's hook (engine/core/game_hooks.h): mode 0
// the reels with their background, mode 1 the wild and animated cells of
// reels at rest again over what the game draws.
// Translucent black over the upper screen.
void DrawDimOverlay();
