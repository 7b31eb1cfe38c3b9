// One reel of the reels controller: a list of symbol entries that scrolls
// down through the reel window while the reel spins, the motion that brings
// it to rest at a target distance, the per-reel flags that shape a spin and
// the reel's band view. The controller (game/reels/reel_set.h) fills the entries,
// runs the reel's state and calls UpdateSpin once a frame while it moves;
// a reel at rest is drawn by its cells instead.
//
// Distances and positions are window pixels of the 1024 x 768 window, y
// down; one row of the reel window is one pitch (185). Entry i is drawn with
// its top at y = 654 - pitch x i + distance: at distance 0 entry 0 is in the
// row below the window, entries 1 to 3 the bottom, middle and top window
// rows, entry 4 the row above. Main thread only.
#pragma once

#include <cstdint>

#include "engine/base/timers.h"
#include "gamemath/weighted.h"

enum ReelState : int32_t {
  REEL_IDLE = 0,         // standing still; its cells are drawn
  REEL_GROUPED = 1,      // waiting to start with its group
  REEL_STARTING = 2,     // start delay running, wind-up possible
  REEL_SPINNING = 3,     // moving
  REEL_STOPREQUEST = 4,  // a long slow-down has begun
  REEL_STOPPING = 5,     // slowing to the target
  REEL_BOUNCE = 6,       // arrived, 0.2 s bounce of its cells
};

// The top-left corners of the 15 cells of the reel layout, {x, y}: cell =
// row x 3 + reel for the window rows 0 to 2, then 9 to 11 the row above and
// 12 to 14 the row below.
inline constexpr int32_t kReelLayoutCells = 15;
inline constexpr int32_t ReelCellPositions[kReelLayoutCells][2] = {
    {120, 100}, {385, 100}, {650, 100}, {120, 285}, {385, 285}, {650, 285}, {120, 470}, {385, 470},
    {650, 470}, {120, -84}, {385, -84}, {650, -84}, {120, 654}, {385, 654}, {650, 654}};

// The centres of the same 15 cells, from the design layout (cells of 356 x
// 260 design pixels) scaled to the window.
extern const int32_t CellCentres[kReelLayoutCells][2];

struct ReelEntry {
  int32_t symbol = 0;  // -1: empty, never drawn
  int32_t extra = -1;
};

inline constexpr float kReelMinSpeed = 60.0f;
inline constexpr float kReelMaxSpeed = 6000.0f;

class ReelStrip {
 public:
  // 20 entries {0, -1}; the instance index counts the strips built before.
  ReelStrip();
  virtual ~ReelStrip();
  ReelStrip(const ReelStrip&) = delete;
  ReelStrip& operator=(const ReelStrip&) = delete;

  // Kept within 60 to 6000 (60 or less gives 60).
  void SetSpeed(float newSpeed);
  // One frame of motion; the controller calls it in REEL_SPINNING and
  // REEL_STOPPING only.
  void UpdateSpin(float dt);
  // index < 0: new default and every entry; beyond the list: the list grows
  // to index + 20 entries of the default. A list that cannot grow stores
  // nothing.
  void SetEntry(int32_t index, int32_t symbol, int32_t extra);
  // Only the symbol; the entry's extra stays (grows as SetEntry does).
  void SetEntrySymbol(int32_t index, int32_t symbol);
  // The same on the loop list, symbol only; index < 0 sets the shared
  // default symbol and every loop entry's symbol.
  void SetLoopEntry(int32_t index, int32_t symbol);
  // count <= 0 leaves the loop mode; otherwise enters it with `count` loop
  // entries, shifting `length` + 1 entries per jump back.
  void StartLoop(int32_t count, int32_t length);
  void SetHeld(uint8_t on) { held = on; }
  int32_t GetEntryCount() const { return entryCount; }
  // REEL_SPINNING, REEL_STOPREQUEST or REEL_STOPPING.
  bool IsSpinning() const;
  // The entry at index (the defaults outside the list).
  ReelEntry GetEntry(int32_t index) const;
  const ReelEntry* Entries() const { return entries; }

  // Draws the moving strip in the column of its instance index; nothing
  // unless it spins.
  virtual void Draw(int32_t reelIndex);
  // 185: the vertical distance of two window rows.
  virtual int32_t GetSymbolPitch() const;
  // 265: the horizontal distance of two reels.
  virtual int32_t GetSymbolWidth() const;

  // The controller reads and writes these directly.
  GameTimer startTimer;
  GameTimer spinTimer;  // started when the reel starts moving; not read
  GameTimer spareTimer;
  GameTimer windUpDelayTimer;
  GameTimer windUpStepTimer;
  GameTimer windUpLimitTimer;
  GameTimer bounceTimer;
  ReelState state = REEL_IDLE;
  WeightedTable bandView;
  float slowDownDistance = 0.0f;
  float targetDistance = 0.0f;
  int32_t loopBandPosition = -1;  // -1: the controller's query supplies loop symbols
  uint8_t windUp = 1;
  uint8_t bounce = 1;
  uint8_t reverse = 0;
  int32_t totalSteps = 0;
  int32_t lag = 0;
  int32_t extraSteps = 0;
  float speed = 0.0f;
  float distance = 0.0f;
  float loopWrapDistance = 0.0f;
  float loopThreshold = 0.0f;
  int32_t instanceIndex = 0;
  int32_t ownerId = 0;
  int32_t defaultSymbol = 0;
  int32_t defaultExtra = -1;
  uint8_t held = 0;
  uint8_t looping = 0;
  int32_t loopCounter = 0;
  int32_t loopStartIndex = 0;
  int32_t loopLength = 0;
  // A stencil reference of the reel's own mask (0: none) and that mask in
  // OpenGL units, top, bottom, left, right.
  int32_t maskReference = 0;
  float maskRect[4] = {};

 private:
  // Grows a list to `size` entries of the defaults; false when it cannot.
  bool Grow(ReelEntry*& list, int32_t& count, int32_t size);
  void ApplySlowDown(float f);
  void LoopStep();

  ReelEntry* entries = nullptr;
  ReelEntry* loopEntries = nullptr;
  int32_t entryCount = 0;
  int32_t loopCount = 0;
};

// Strips built since start; the next strip's instance index.
int32_t ReelStripsBuilt();
