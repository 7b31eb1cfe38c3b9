// The reels controller: a row of ReelStrips and two arrays of symbol cells
// (the reel window's, cell = row x reels + reel, and one above and one
// below each reel), running a spin from start to stop. StartSpin builds each
// reel's entries so that it ends on the target symbols, Update runs the
// controller's and each reel's state once a frame and reports events through
// the query callback, Draw draws the moving strips or, for reels at rest,
// their cells through a stencil mask. Also slam stops, a shake of the cells,
// a tint and the speed. What the run-in shows, which sprite shows a symbol
// and what a reel's stop does are the query's answers; the controller knows
// nothing of the game. Window pixels throughout. Main thread only.
#pragma once

#include <cstdint>

#include "engine/base/timers.h"
#include "game/reels/reel_strip.h"

class SpriteElement;

// A spinning reel's speed, window pixels a second, until it slows to stop.
inline constexpr float kSpinSpeed = 2100.0f;

enum ReelSetState : uint16_t {
  RS_INIT = 0,      // a spin was started; the start timers are set on the next update
  RS_STARTING = 1,  // reels start one after another
  RS_RUNNING = 2,   // every reel that takes part spins; reels run to their targets
  RS_DONE = 3,      // all reels have stopped
};

// The query codes; the callback gets (set id, code, a, b, c).
enum ReelQuery : int32_t {
  RQ_ROWS = 0,          // number of rows
  RQ_SYMBOLSPRITE = 1,  // a: symbol -> its sprite
  RQ_STRIPSYMBOL = 2,   // a: reel, b: entry, c: last run-in entry (0: the entry above the target)
  RQ_STRIPEXTRA = 3,    // as RQ_STRIPSYMBOL, the entry's extra
  RQ_NEXTSYMBOL = 4,    // a: reel, c: rows -> next symbol of a looping reel; < 0: from its band
  RQ_GRIDCELL = 5,      // a: reel, b: row -> target symbol
  RQ_ALLSPINNING = 6,   // event; a: reels, b: spinning reels, c: held reels
  RQ_STOPPING = 7,      // event; a: reel begins its long slow-down
  RQ_REELSTOPPED = 8,   // event; a: reel has arrived at its stop
};
using ReelQueryFn = int32_t (*)(int32_t setId, int32_t code, int32_t a, int32_t b, int32_t c);

// One word per reel for StartSpin.
enum SpinFlags : int32_t {
  SPIN_COUNT = 0xfff,         // the count of SPIN_RELATIVE and SPIN_STEP
  SPIN_RELATIVE = 0x1000,     // the run-in is the count, without the stagger base
  SPIN_FAST = 0x2000,         // slow-down over 16 pitches, 12 more run-in entries
  SPIN_PLUS10 = 0x4000,       // 10 more run-in entries
  SPIN_PLUS20 = 0x8000,       // 20 more run-in entries
  SPIN_GROUPSTART = 0x10000,  // this and every later reel are grouped; no stagger
  SPIN_GROUP = 0x20000,       // this reel is grouped
  SPIN_LOOP = 0x40000,        // loops until StopReel
  SPIN_NOWINDUP = 0x80000,    // clears the reel's wind-up flag
  SPIN_NOBOUNCE = 0x100000,   // clears the reel's bounce flag
  SPIN_STEP = 0x200000,       // moves exactly count rows (1 for 0)
  SPIN_NOCHAIN = 0x400000,    // the next reel's stagger base ignores this run-in
  SPIN_REVERSE = 0x800000,    // moves upwards onto its target
};

struct ReelShake {
  int32_t x = 0, y = 0;  // the current offset
  uint8_t hasRect = 0;
  GameTimer timer{9999.0f};
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  uint8_t enabled = 0;
  // New offsets when the interval has run out; true then.
  bool Update(float dt);
};

struct ReelPoint {
  int32_t x, y;
};

class ReelSet {
 public:
  ReelSet();
  ~ReelSet();
  ReelSet(const ReelSet&) = delete;
  ReelSet& operator=(const ReelSet&) = delete;

  // points: 2 x reels corners, top-left and bottom-right of each reel. The
  // strips and cells stay the caller's.
  void Init(int32_t reelCount, int32_t rowCount, ReelQueryFn queryFn, const ReelPoint* points,
            ReelStrip* stripArray, SpriteElement* windowCellArray, SpriteElement* outerCellArray,
            int32_t xOffset, int32_t yOffset);
  void Reset();
  // target and extras: rows x reels cells; flags: one word per reel
  // (required); extras may be null.
  void StartSpin(const int32_t* target, const int32_t* flags, const int32_t* extras);
  // One frame; true once the spin is done (and in every later frame).
  bool Update(float dt);
  void Draw();
  void SetSpeed(float speed);
  // reel -1 (or any outside the set): every reel. Ends the loop; with jump
  // the reel is put at its target.
  void StopReel(int32_t reel, uint8_t jump);
  void SetVisible(uint8_t on) { visible = on; }
  // {x0, y0, x1, y1} window pixels; the mask is then on.
  void SetMaskRect(const int32_t rect[4]);
  // All four 0: tint off.
  void SetTint(float r, float g, float b, float a);
  // reel -1: every reel. rect may be null (no offsets drawn).
  void SetShake(int32_t reel, const int32_t* rect, float interval, uint8_t enable, uint8_t together);
  void EnableShake(uint8_t on);
  void UpdateShake(float dt);
  bool IsReelSpinning(int32_t reel) const;
  int32_t CountSpinning() const;
  int32_t CountActive() const;

  int32_t Id() const { return id; }
  int32_t Reels() const { return reels; }
  int32_t Rows() const { return rows; }
  uint16_t State() const { return state.current; }
  ReelStrip* Strip(int32_t reel) const { return strips ? &strips[reel] : nullptr; }
  bool TintOn() const { return tintOn != 0; }
  bool MaskOn() const { return maskOn != 0; }
  const ReelShake* Shake(int32_t reel) const { return shakes ? &shakes[reel] : nullptr; }

 private:
  int32_t Query(int32_t code, int32_t a, int32_t b, int32_t c) const;
  int32_t HeldCount() const;
  // The vertical offset of a reel's window cells (those not symbol-fixed)
  // and of its two outer cells; `all` also moves symbol-fixed ones.
  void SetColumnOffsetY(int32_t reel, float y, bool all);
  void ShiftColumnY(int32_t reel, float dy);
  int32_t BandLoopSymbol(ReelStrip& s);

  // StartSpin's parts, in the order it runs them. The stagger is the run-in
  // a reel adds to the reel before it (step) and where the next reel's
  // run-in starts from (base).
  struct Stagger {
    int32_t step;
    int32_t base;
  };
  // Every reel's state, bounce, wind-up and extra run-in from its flags.
  Stagger SetSpinSteps(const int32_t* flags);
  // A reel's entries 1 to rows: the cells on show now, bottom row first.
  void EntriesFromWindow(int32_t reel, int32_t from);
  // A target cell's symbol (and extra, when given) into entry `at`.
  void EntryFromTarget(int32_t reel, int32_t at, int32_t row, const int32_t* target, const int32_t* extras);
  // The entry above the target from the query, shown in the reel's top outer cell.
  void EntryAboveTarget(int32_t reel, int32_t at);
  // The short spin of SPIN_STEP and SPIN_REVERSE: a few target rows in.
  void FillShortSpin(int32_t reel, int32_t f, int32_t base, const int32_t* target, const int32_t* extras);
  // The full spin: the run-in from the query, then the target; moves the stagger on.
  void FillRunIn(int32_t reel, int32_t f, Stagger& stagger, bool& fastCarry, const int32_t* target,
                 const int32_t* extras);
  // Grouped reels wait for the longest run-in among them.
  void LagGroupedReels();
  void StartLoops(const int32_t* flags);

  // Update's parts: the timers of every reel, then the set's state.
  void AdvanceTimers(float dt);
  void StartReels();
  void RunStarting();
  // True once every reel has stopped.
  bool RunReels();
  void RunReel(int32_t reel);

  uint8_t visible = 0;
  int32_t reels = 0;
  int32_t rows = 0;
  int32_t cells = 0;
  int32_t outerCells = 0;
  int32_t id = 0;
  StateVar state;
  ReelQueryFn query = nullptr;
  ReelStrip* strips = nullptr;
  SpriteElement* outer = nullptr;
  SpriteElement* window = nullptr;
  ReelShake* shakes = nullptr;
  uint8_t shakeTogether = 0;
  int32_t offsetX = 0, offsetY = 0;
  uint8_t maskOn = 0;
  float maskPixels[4] = {};  // y top, y bottom, x left, x right
  float maskGL[4] = {};
  float fade = 1.0f;
  uint8_t fadeOn = 0;
  float* rectangles = nullptr;  // 2 x reels {x, y}
  float tint[4] = {1, 1, 1, 1};
  uint8_t tintOn = 1;
  float tickSeconds = 0.03f;
  float shakeInterval = 0.03f;
};

// ReelSets built since start; the next set's id.
int32_t ReelSetsBuilt();
