/*
 * Runs the three reels: it holds their strips, cells and shown grid, spins them to the decided
 * result grid and reacts as they come to rest. UpdateReelSpin drives the ReelSet, which calls back
 * through ReelSetQuery for symbols and sprites and to report that all reels are moving or that one
 * has stopped. Those reports put the result on the window cells and start the wild animations,
 * which UpdateWildExpand then advances. OpenReels must run before a spin, because it loads the
 * bands, attaches the views and fills the shown grid from the store.
 */
#include "game/reels/game_reels.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/audio/sound.h"
#include "engine/core/engine.h"
#include "engine/core/game_hooks.h"
#include "engine/files/critical_memory.h"
#include "engine/files/log_file.h"
#include "engine/files/trace.h"
#include "engine/graphics/screen_element.h"
#include "engine/graphics/shapes.h"
#include "engine/graphics/sprite_anim.h"
#include "engine/graphics/sprites.h"
#include "engine/render/screen.h"
#include "game/common/game_state.h"
#include "game/common/sprite_ids.h"
#include "game/reels/grid_store.h"
#include "game/reels/reel_set.h"
#include "game/reels/reel_strip.h"
#include "gamemath/compensation.h"
#include "gamemath/outcome.h"
#include "gamemath/random.h"
#include "gamemath/reel_bands.h"
#include "gamemath/win_eval.h"

namespace {

constexpr int32_t kRows = 3;
constexpr float kWildAnimFrameSeconds = 0.04f;

const char* const kReelSoundNames[5] = {"Sounds\\Spin.wav", "Sounds\\ReelStop.wav", "Sounds\\Sound22.wav",
                                        "Sounds\\Shamrock.wav", "Sounds\\expand.wav"};
// Positions in kReelSoundNames, and so in reelSounds; the names' order must not change without
// these.
enum { kSpinSound = 0, kReelStopSound = 1 };

// The reel rectangles, top-left and bottom-right of each reel; the third
// reaches to the right edge of the design's last column.
constexpr ReelPoint kReelRects[2 * kReels] = {{120, -84},  {385, 1105}, {385, -84},
                                              {650, 1105}, {650, -84},  {1168, 1105}};

// Indexes ReelSets, which has a single entry, so 0 is its only valid value.
int32_t reelSetIndex = 0;
// Also the memory gridStore works on: what stands here at a save is what the next start shows.
int32_t shownGrid[kReelGridCells] = {};
int32_t spinFlags[kReels] = {};
uint16_t expandingReels = 0;
bool reelsVisible = false;
SoundHandle reelSounds[5] = {};
ReelStopHook reelStopHook = nullptr;
FreeSpinReels* freeSpinReels = nullptr;

ReelStrip strips[kReels];

// centre picks a row of CellCentres: 0 to 8 are the window cells, 9 to 14 the outer ones.
SpriteElement MakeCell(int32_t centre, int32_t reel) {
  return SpriteElement(CellCentres[centre][0], CellCentres[centre][1], reel, 1);
}

SpriteElement windowCells[kReelGridCells] = {MakeCell(0, 0), MakeCell(1, 1), MakeCell(2, 2),
                                             MakeCell(3, 0), MakeCell(4, 1), MakeCell(5, 2),
                                             MakeCell(6, 0), MakeCell(7, 1), MakeCell(8, 2)};
SpriteElement outerCells[2 * kReels] = {MakeCell(9, 0),  MakeCell(10, 1), MakeCell(11, 2),
                                        MakeCell(12, 0), MakeCell(13, 1), MakeCell(14, 2)};

// The constructor hands over strips, windowCells and outerCells, so this object must stay defined
// below them: namespace-scope objects of one source file are built in the order they are defined.
struct GameReelSet {
  GameReelSet() { set.Init(kReels, kRows, ReelSetQuery, kReelRects, strips, windowCells, outerCells, 0, 0); }
  ReelSet set;
};
GameReelSet gameReelSet;
ReelSet* const ReelSets[1] = {&gameReelSet.set};

GridStore gridStore(shownGrid, nullptr, kReelGridCells);

// One animation for each reel, so that several wilds can play at once, each at its own frame.
SpriteAnim wildAnims[kReels] = {SpriteAnim(kWildAnimSprite, kWildAnimFrames, kWildAnimFrameSeconds, 0, 0),
                                SpriteAnim(kWildAnimSprite, kWildAnimFrames, kWildAnimFrameSeconds, 0, 0),
                                SpriteAnim(kWildAnimSprite, kWildAnimFrames, kWildAnimFrameSeconds, 0, 0)};

// What the outcome's searches drive: these reels' band views, held flags,
// spin flags and wild animations.
class GameOutcomeReels final : public OutcomeReels {
 public:
  WeightedTable& BandView(int32_t reel) override { return strips[Reel(reel)].bandView; }
  void SetHeld(int32_t reel, bool held) override { strips[Reel(reel)].SetHeld(held ? 1 : 0); }
  // Replaces the reel's whole flags word instead of adding a bit to it.
  void SetNoWindUp(int32_t reel) override { spinFlags[Reel(reel)] = SPIN_NOWINDUP; }
  void ClearExpandingReels() override { expandingReels = 0; }

 private:
  // A reel outside 0 to 2 is taken as reel 0, which keeps the array accesses above in range.
  static int32_t Reel(int32_t reel) { return reel >= 0 && reel < kReels ? reel : 0; }
};
GameOutcomeReels outcomeReels;

int32_t BandViewPosition(int32_t, int32_t reel) {
  return reel >= 0 && reel < kReels ? strips[reel].bandView.Position() : 0;
}

void CellLamp(int32_t cell, LampState lamp) { SetReelCellLamp(cell, lamp); }

// A stored grid is sound only when every cell holds a symbol; anything else
// (an edited file whose sums were made to match) is replaced by a losing grid.
bool ValidStoredGrid(const void* block, uint32_t length) {
  // length counts bytes: nine four-byte cells make 36, so nine values are checked.
  const int32_t* grid = static_cast<const int32_t*>(block);
  for (uint32_t i = 0; i < length / sizeof(int32_t); ++i)
    if (grid[i] < 0 || grid[i] >= kSymbolCount) return false;
  return true;
}

bool ReelColumnSpinning(int32_t reel) { return ReelSets[reelSetIndex]->IsReelSpinning(reel); }

}  // namespace

void OpenReels() {
  reelSetIndex = 0;
  for (int i = 0; i < 5; ++i) reelSounds[i] = LoadSoundClip(kReelSoundNames[i]);
  SetOutcomeReels(&outcomeReels);
  SetBandViewPositionReader(BandViewPosition);
  SetCellLampSetter(CellLamp);
  for (int32_t& c : shownGrid) c = 0;
  LoadReelBandSet(0, true, reelSetIndex);
  // The views attach to the working bands, which the call above has just loaded for this reel set.
  for (int32_t r = 0; r < kReels; ++r) strips[r].bandView.Attach(WorkingBands[r]);
  gridStore.Open("Reels", MakeLosingStartGrid, ValidStoredGrid);
  // Source and target are the same array here: the store has filled shownGrid, and this brings the
  // cells' symbols and sprites into line with it.
  ShowGrid(shownGrid, reelSetIndex);
  for (SpriteElement& cell : outerCells) {
    // Symbols 0 to 5 only, so no wild stands just outside the window at open. The cosmetic
    // generator leaves the game's own sequence where it was.
    const int32_t symbol = CosmeticRandom.Random(6);
    cell.SetSymbol(symbol);
    cell.SetSprite(kFirstSymbolSprite + symbol);
  }
  ReelSet& set = *ReelSets[reelSetIndex];
  const int32_t mask[4] = {0, 0, 1920, 966};
  set.SetMaskRect(mask);
  set.SetVisible(1);
  set.SetTint(0.0f, 0.0f, 0.0f, 0.0f);
  SetSpriteColour(kReelBackgroundSprite, 0.6f, 0.6f, 0.6f, 1.0f);
}

// Only the sounds are released; strips, cells and animations are static and last as long as the
// program.
void CloseReels() {
  for (SoundHandle& s : reelSounds) {
    ReleaseSoundClip(s);
    s = 0;
  }
}

int32_t GetReelSetIndex() { return reelSetIndex; }
int32_t* GetShownGrid() { return shownGrid; }
int32_t* GetSpinFlags() { return spinFlags; }
SpriteElement* GetReelCells() { return windowCells; }
SpriteElement* GetOuterCells() { return outerCells; }
uint16_t& GetExpandingReels() { return expandingReels; }
int32_t GetCellCount() { return kReelGridCells; }
// The index is ignored, so each caller gets the one set there is.
ReelSet& GetReelSet(int32_t) { return *ReelSets[0]; }
ReelStrip* GetReelStrips() { return strips; }
GridStore& GetGridStore() { return gridStore; }

void GetCellPosition(int32_t cell, float& x, float& y) {
  // An unknown cell gets cell 0's position, so x and y are always written.
  if (cell < 0 || cell >= kReelLayoutCells) cell = 0;
  x = static_cast<float>(ReelCellPositions[cell][0]);
  y = static_cast<float>(ReelCellPositions[cell][1]);
}

void ReadGrid(int32_t* grid, int32_t) {
  // The stride of kReels spreads a column over the rows: reel 1 fills cells 1, 4 and 7. A stop on
  // the band's last position continues at its start.
  for (int32_t q = 0; q < kReels; ++q) strips[q].bandView.ReadColumn(grid + q, kRows, kReels);
}

void SetCellSymbol(int32_t cell, int32_t symbol, int32_t* grid, int32_t) {
  if (cell < 0 || cell >= kReelGridCells || symbol < 0 || symbol >= kSymbolCount) return;
  // The grid changes before the simulation check, so simulated games still see the symbol while
  // the sprites stay put.
  grid[cell] = symbol;
  if (GetCompSimulationFlag()) return;
  windowCells[cell].SetSymbol(symbol);
  windowCells[cell].SetSprite(kFirstSymbolSprite + symbol);
}

void ShowGrid(const int32_t* grid, int32_t index) {
  // The simulation shows no reels: the grid on show is kept, its cells'
  // sprites are not moved (nor by SetCellSymbol).
  if (GetCompSimulationFlag()) {
    std::memcpy(shownGrid, grid, sizeof shownGrid);
    return;
  }
  for (int32_t cell = 0; cell < kReelGridCells; ++cell) {
    const int32_t symbol = grid[cell];
    SetCellSymbol(cell, symbol, shownGrid, index);
    // Needed for values SetCellSymbol refuses: a 12 in cell 3 leaves that cell's picture alone,
    // yet shownGrid[3] becomes 12.
    shownGrid[cell] = symbol;
  }
}

void SetReelCellLamp(int32_t cell, LampState lamp) {
  if (cell >= 0 && cell < kReelGridCells) windowCells[cell].lamp = lamp;
}

// The meaning of a depends on the code: a symbol for RQ_SYMBOLSPRITE, otherwise a reel where it is
// used. -1 is the answer to a reel or row out of range, to a plain report and to an unknown code.
int32_t ReelSetQuery(int32_t, int32_t code, int32_t a, int32_t b, int32_t c) {
  switch (code) {
    case RQ_ROWS:
      return kRows;
    case RQ_SYMBOLSPRITE:
      if (a < 0 || a >= kSymbolCount) {
        TraceLog("ERROR IMAGE OUT OF RANGE - %d\n", a);
        return kFirstSymbolSprite;
      }
      return kFirstSymbolSprite + a;
    case RQ_STRIPSYMBOL:
    case RQ_STRIPEXTRA: {
      if (a < 0 || a >= kReels) return -1;
      const WeightedTable& view = strips[a].bandView;
      // With c set, b counts back from the stop; with c at 0 it is the position just before the
      // stop, whatever b is. A stop of 3 and b of 7 give -4, which the view wraps to count - 4.
      const int32_t position = view.Stop() - (c != 0 ? b : 1);
      return code == RQ_STRIPSYMBOL ? view.ValueAt(position) : view.ExtraAt(position);
    }
    case RQ_GRIDCELL:
      if (a < 0 || a >= kReels || b < 0 || b >= kRows) return -1;
      // Row b, reel a: reel 2 in row 1 is cell 1 x 3 + 2 = 5.
      return GetResultGrid()[b * kReels + a];
    case RQ_ALLSPINNING:
      // The result goes on the cells now, hidden behind the moving strips
      // until each reel stops.
      ShowGrid(GetResultGrid(), reelSetIndex);
      return -1;
    case RQ_REELSTOPPED:
      // Runs before the hook, so the hook already finds the reel's bit in expandingReels when a
      // wild has landed.
      OnReelStopped(a);
      if (reelStopHook) reelStopHook(a);
      return -1;
    default:
      return -1;
  }
}

void SetReelStopHook(ReelStopHook hook) { reelStopHook = hook; }
void SetFreeSpinReels(FreeSpinReels* reels) { freeSpinReels = reels; }

void UpdateReelSpin(float dt) {
  ReelSet& set = *ReelSets[reelSetIndex];
  // An active free spin takes the whole call: it returns before GameState is touched, so it
  // neither moves the main game on nor saves the grid.
  if (freeSpinReels && freeSpinReels->Active()) {
    if (freeSpinReels->StartPending()) {
      set.StartSpin(GetResultGrid(), spinFlags, nullptr);
      set.SetSpeed(kSpinSpeed);
      ResetCellScales();
      // Without this the next frame would start the spin again.
      freeSpinReels->ClearStart();
    }
    if (set.Update(dt)) {
      GameLog.Printf("FEATURE - REEL SPIN DONE\n");
      freeSpinReels->SpinDone();
    } else {
      freeSpinReels->KeepHeldWild();
    }
    return;
  }
  // The spin starts only on entry to the state; the same call then already moves the reels by dt.
  if (GameState.Entered()) {
    set.StartSpin(GetResultGrid(), spinFlags, nullptr);
    set.SetSpeed(kSpinSpeed);
    ResetCellScales();
    PlaySoundClip(reelSounds[kSpinSound]);
  }
  if (set.Update(dt)) {
    GameLog.Printf("MAIN GAME - REEL SPIN DONE\n");
    GameState.Set(MG_SHOWLINES);
    // The grid on show holds no money: a failed save is told and made again
    // at the next spin, and play goes on.
    if (!gridStore.Save()) {
      // The store may have no file object; the notice then names the reel grid and says only that
      // the write failed.
      const SafeDataFile* file = gridStore.DataFile();
      const int error = file ? file->LastError() : 0;
      ReportDataFileNotice(std::string("Cannot save ") + (file ? file->Path() : "the reel grid") + ": " +
                           (error != 0 ? std::strerror(error) : "write failed") +
                           " - saved again at the next spin");
    }
  }
}

void OnReelStopped(int32_t reel) {
  const int32_t* result = GetResultGrid();
  // Looks in the decided grid, not the shown one. A column without a wild gets just the stop
  // sound.
  if (CountSymbolInColumn(reel, kWildSymbol, result) != 0)
    StartWildExpand(reel, FindSymbolInColumn(reel, kWildSymbol, result));
  PlaySoundClip(reelSounds[kReelStopSound]);
}

void StartWildExpand(int32_t reel, int32_t cell) {
  if (reel < 0 || reel >= kReels || cell < 0 || cell >= kReelGridCells) return;
  SpriteAnim& anim = wildAnims[reel];
  anim.SetPosition(static_cast<float>(CellCentres[cell][0]), static_cast<float>(CellCentres[cell][1]));
  // The reel's animation object is used again for each wild, so it has to be wound back to its
  // first frame.
  anim.SetFrame(0);
  anim.SetFlags(ANIM_VISIBLE | ANIM_RUNNING);
  // The cell keeps a pointer to the animation, which stays valid because wildAnims is static.
  windowCells[cell].SetAnim(&anim);
  expandingReels = static_cast<uint16_t>(expandingReels | (1u << reel));
}

void UpdateWildExpand(float dt) {
  if (expandingReels == 0) return;
  for (int32_t r = 0; r < kReels; ++r) {
    if ((expandingReels & (1u << r)) == 0) continue;
    // Each playing reel advances by the same dt, and its bit is cleared once its animation reports
    // the end. Callers can therefore wait for expandingReels to become 0.
    wildAnims[r].Advance(dt);
    if ((wildAnims[r].GetFlags() & ANIM_FINISHED) != 0)
      expandingReels = static_cast<uint16_t>(expandingReels & ~(1u << r));
  }
}

void ResetCellScales() {
  for (SpriteElement& cell : windowCells) cell.scale = 1.0f;
}

void SetReelsVisible(bool on) { reelsVisible = on; }
bool ReelsVisible() { return reelsVisible; }

void DrawReels(std::uint8_t mode) {
  if (!reelsVisible) return;
  ReelSet& set = *ReelSets[reelSetIndex];
  if (mode == 0) {
    DrawSpriteHome(kReelBackgroundSprite);
    set.Draw();
    if (freeSpinReels) freeSpinReels->DrawOverlays();
    return;
  }
  if (mode != 1) return;
  for (int32_t cell = 0; cell < kReelGridCells; ++cell) {
    // A column in motion is left out because its cells already carry the result from
    // RQ_ALLSPINNING; drawing them on top would show the wild before the reel stops.
    SpriteElement& e = windowCells[cell];
    if ((e.GetAttachment() != nullptr || e.GetSymbol() == kWildSymbol) && !ReelColumnSpinning(cell % kReels))
      e.Draw(1.0f);
  }
}

void DrawDimOverlay() {
  float x0 = 0.0f, y0 = 0.0f, x1 = static_cast<float>(kWindowWidth), y1 = 689.0f;
  // The corners are given in window pixels and must be converted before the rectangle is drawn.
  ScreenToGL(x0, y0);
  ScreenToGL(x1, y1);
  DrawFilledRect(x0, y0, x1, y1, 0.0f, 0.0f, 0.0f, 0.75f);
}
