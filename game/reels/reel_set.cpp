/*
 * Runs a row of reels through a spin as a state machine stepped once a frame. Init ties the set to
 * the caller's strips and cells, StartSpin lays out each strip's entries and travel, and Update
 * then starts, moves and stops the reels until it returns true. Entry 1 is the window's bottom row
 * and higher entries lie above it, so a strip that travels n pitches down brings entry n + 1 to
 * the bottom row. Symbols, sprites and stop events pass through the query callback, and a strip's
 * held flag keeps that reel out of the spin.
 */
#include "game/reels/reel_set.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/graphics/screen_element.h"
#include "engine/graphics/shapes.h"
#include "engine/graphics/sprites.h"
#include "engine/render/draw_record.h"
#include "gamemath/random.h"

namespace {

int32_t setsBuilt = 0;

constexpr float kBounceSeconds = 0.2f;
constexpr float kBounceDepth = 15.0f;
constexpr float kWindUpStep = 6.0f;
constexpr float kWindUpStepSeconds = 0.04f;
// The stencil buffer has 8 bits; every set draws through its own.
constexpr int32_t kStencilBits = 8;

}  // namespace

int32_t ReelSetsBuilt() { return setsBuilt; }

bool ReelShake::Update(float dt) {
  if (enabled == 0 || hasRect == 0 || timer.paused != 0) return false;
  timer.Advance(dt);
  if (!timer.Expired()) return false;
  // The shake is presentation: its draws run on the 15-bit C generator, so
  // the game's own sequence is never consumed by it.
  const bool was = GameRandom.CRandMode();
  GameRandom.SetCRandMode(true);
  // An empty or reversed range gives 0, not its bound: x0 = x1 = 5 leaves x at 0.
  x = x0 < x1 ? GameRandom.RandomRange(x0, x1) : 0;
  y = y0 < y1 ? GameRandom.RandomRange(y0, y1) : 0;
  GameRandom.SetCRandMode(was);
  timer.Reset();
  return true;
}

ReelSet::ReelSet() = default;

ReelSet::~ReelSet() {
  delete[] rectangles;
  delete[] shakes;
}

void ReelSet::Init(int32_t reelCount, int32_t rowCount, ReelQueryFn queryFn, const ReelPoint* points,
                   ReelStrip* stripArray, SpriteElement* windowCellArray, SpriteElement* outerCellArray,
                   int32_t xOffset, int32_t yOffset) {
  state = StateVar{};
  // Counted per Init call, not per object, so a set that is initialised again gets a new id.
  id = setsBuilt++;
  // Has to come before the sizes are stored, because it zeroes them; it also frees the rectangles
  // of an earlier Init. It leaves the strip and cell pointers alone, so a null array argument
  // keeps the one given before.
  Reset();
  reels = reelCount;
  rows = rowCount;
  cells = reels * rows;
  outerCells = reels * 2;
  query = queryFn;
  if (outerCellArray) outer = outerCellArray;
  if (windowCellArray) window = windowCellArray;
  if (stripArray) {
    strips = stripArray;
    for (int32_t k = 0; k < reels; ++k) strips[k].ownerId = id;
  }
  if (points) {
    rectangles = new float[static_cast<size_t>(4 * reels)];
    // Two corners a reel, two floats a corner: reel 1 takes points 2 and 3 and fills rectangles 4
    // to 7, which is how Draw indexes them.
    for (int32_t i = 0; i < 2 * reels; ++i) {
      rectangles[2 * i] = static_cast<float>(points[i].x + xOffset);
      rectangles[2 * i + 1] = static_cast<float>(points[i].y + yOffset);
    }
  }
  offsetX = xOffset;
  offsetY = yOffset;
}

void ReelSet::Reset() {
  state.Set(RS_INIT);
  reels = cells = outerCells = 0;
  delete[] rectangles;
  rectangles = nullptr;
  query = nullptr;
  // A set is hidden after Init until SetVisible is called.
  visible = 0;
  tint[0] = tint[1] = tint[2] = tint[3] = 1.0f;
  tintOn = 1;
  fade = 1.0f;
  fadeOn = 0;
  maskOn = 0;
  delete[] shakes;
  shakes = nullptr;
  shakeTogether = 0;
  tickSeconds = 0.03f;
  shakeInterval = 0.03f;
}

int32_t ReelSet::Query(int32_t code, int32_t a, int32_t b, int32_t c) const {
  // Without a callback every answer is -1, which StartLoops takes as "use the reel's own band".
  return query ? query(id, code, a, b, c) : -1;
}

// Reads strips without a check, so it may run only where the caller has made sure they exist, as
// Update does.
int32_t ReelSet::HeldCount() const {
  int32_t n = 0;
  for (int32_t k = 0; k < reels; ++k) n += strips[k].held != 0 ? 1 : 0;
  return n;
}

void ReelSet::SetColumnOffsetY(int32_t reel, float y, bool all) {
  if (window) {
    for (int32_t row = 0; row < rows; ++row) {
      SpriteElement& cell = window[row * reels + reel];
      if (all || cell.symbolFixed == 0) cell.offsetY = y;
    }
  }
  if (outer) {
    outer[reel].offsetY = y;
    outer[reels + reel].offsetY = y;
  }
}

void ReelSet::ShiftColumnY(int32_t reel, float dy) {
  if (window) {
    for (int32_t row = 0; row < rows; ++row) {
      SpriteElement& cell = window[row * reels + reel];
      if (cell.symbolFixed == 0) cell.offsetY += dy;
    }
  }
  if (outer) {
    outer[reel].offsetY += dy;
    outer[reels + reel].offsetY += dy;
  }
}

// Reads the band in a ring: with 20 values, position 19 is returned and the next call reads
// position 0.
int32_t ReelSet::BandLoopSymbol(ReelStrip& s) {
  const int32_t symbol = s.bandView.ValueAt(s.loopBandPosition);
  ++s.loopBandPosition;
  if (s.loopBandPosition >= s.bandView.Count()) s.loopBandPosition = 0;
  return symbol;
}

ReelSet::Stagger ReelSet::SetSpinSteps(const int32_t* flags) {
  // With 3 rows both start at 5. If no flags are set, the run-ins of successive reels are then 5,
  // 10, 15 and so on, so each reel stops after the one before it.
  Stagger stagger{rows + 2, rows + 2};
  bool grouping = false;
  for (int32_t k = 0; k < reels; ++k) {
    ReelStrip& s = strips[k];
    const int32_t f = flags[k];
    const float pitch = static_cast<float>(s.GetSymbolPitch());
    s.defaultSymbol = -1;
    for (int32_t i = 0; i < s.GetEntryCount(); ++i) s.SetEntrySymbol(i, -1);
    s.reverse = 0;
    // The flags only clear wind-up and bounce. Nothing here turns them on again for the next spin.
    if (f & SPIN_NOWINDUP) s.windUp = 0;
    if (f & SPIN_NOBOUNCE) s.bounce = 0;
    if (f & SPIN_GROUPSTART) {
      grouping = true;
      // The stagger is returned after all flags are read, so a step of 0 holds for the reels
      // before this one too.
      stagger.step = 0;
    }
    s.state = grouping || (f & SPIN_GROUP) ? REEL_GROUPED : REEL_IDLE;
    s.slowDownDistance = (f & SPIN_FAST) ? 16.0f * pitch : 4.0f * pitch;
    int32_t e = (f & SPIN_FAST) ? 12 : 0;
    int32_t n = f & SPIN_COUNT;
    // FillRunIn adds the step to the run-in for totalSteps, so a larger count has it taken off
    // first: with a step of 5, count 20 gives 15 extra entries and totalSteps 20. A count of 4 is
    // used as it is.
    if (f & SPIN_RELATIVE) e += n <= stagger.step ? n : n - stagger.step;
    if (f & SPIN_PLUS10) e += 10;
    if (f & SPIN_PLUS20) e += 20;
    if (f & SPIN_STEP) {
      stagger.step = 1;
      stagger.base = 1;
      if (n == 0) n = 1;
      e += n <= 1 ? n : n - 1;
    }
    s.extraSteps = std::max(e, 0);
    s.lag = 0;
  }
  return stagger;
}

// Rows go in from the bottom up: with 3 rows and from = 1, row 2 becomes entry 1 and row 0 entry
// 3. Without window cells the entries are set to -1.
void ReelSet::EntriesFromWindow(int32_t reel, int32_t from) {
  ReelStrip& s = strips[reel];
  int32_t at = from;
  for (int32_t row = rows - 1; row >= 0; --row, ++at) {
    const SpriteElement* cell = window ? &window[row * reels + reel] : nullptr;
    s.SetEntry(at, cell ? cell->symbol : -1, cell ? cell->extra : -1);
  }
}

void ReelSet::EntryFromTarget(int32_t reel, int32_t at, int32_t row, const int32_t* target,
                              const int32_t* extras) {
  const int32_t cell = row * reels + reel;
  if (extras) {
    strips[reel].SetEntry(at, target[cell], extras[cell]);
  } else {
    strips[reel].SetEntrySymbol(at, target[cell]);
  }
}

// A last argument of 0 tells the callback that this is the entry above the target, not one of the
// run-in. The top outer cell is overwritten here, so FillRunIn must read its old symbol before
// calling this.
void ReelSet::EntryAboveTarget(int32_t reel, int32_t at) {
  const int32_t symbol = Query(RQ_STRIPSYMBOL, reel, at, 0);
  const int32_t extra = Query(RQ_STRIPEXTRA, reel, at, 0);
  strips[reel].SetEntry(at, symbol, extra);
  if (outer) {
    outer[reel].SetSymbol(symbol);
    outer[reel].extra = extra;
    outer[reel].SetSprite(Query(RQ_SYMBOLSPRITE, symbol, 0, 0));
  }
}

void ReelSet::FillShortSpin(int32_t reel, int32_t f, int32_t base, const int32_t* target,
                            const int32_t* extras) {
  ReelStrip& s = strips[reel];
  // The short spin takes as many target rows as its count; a count beyond
  // the rows there are is taken as all of them.
  int32_t n = (f & SPIN_STEP) ? std::max(f & SPIN_COUNT, 1) : s.extraSteps + ((f & SPIN_RELATIVE) ? 0 : base);
  n = std::clamp(n, 1, rows);
  int32_t above;
  if (f & SPIN_REVERSE) {
    s.reverse = 1;
    // An upward spin runs from targetDistance down to 0, so the present cells lie above the target
    // rows. With 3 rows and n = 2 they take entries 3 to 5, and target rows 2 and 1 take entries 1
    // and 2.
    EntriesFromWindow(reel, n + 1);
    for (int32_t i = 0; i < n; ++i) EntryFromTarget(reel, 1 + i, rows - 1 - i, target, extras);
    above = n + rows + 1;
    s.totalSteps = n;
  } else {
    // With 3 rows and n = 2, target row 1 goes to entry 4 and row 0 to entry 5. After two pitches
    // the window shows entries 3 to 5, the old top row now being the bottom one.
    for (int32_t i = 0; i < n; ++i) EntryFromTarget(reel, rows + 1 + i, n - 1 - i, target, extras);
    above = rows + n + 1;
  }
  EntryAboveTarget(reel, above);
  s.speed = kSpinSpeed;
  s.targetDistance = static_cast<float>(s.GetSymbolPitch() * n);
}

void ReelSet::FillRunIn(int32_t reel, int32_t f, Stagger& stagger, bool& fastCarry, const int32_t* target,
                        const int32_t* extras) {
  ReelStrip& s = strips[reel];
  int32_t j = rows + 1;
  if (outer) {
    // The symbol now above the window continues the strip, so the picture does not change as the
    // cells give way to the strip.
    s.SetEntry(j, outer[reel].symbol, outer[reel].extra);
  } else {
    s.SetEntry(j, -1, -1);
  }
  ++j;
  if (fastCarry) {
    // Makes up for the longer slow-down of the previous full-spin reel. A fast reel after a fast
    // one keeps 4 of its 12 extra entries, and a normal reel after a fast one gains 16.
    s.extraSteps = (f & SPIN_FAST) ? std::max(s.extraSteps - 8, 0) : std::max(s.extraSteps + 16, 0);
    fastCarry = false;
  }
  const int32_t u = s.extraSteps + ((f & (SPIN_RELATIVE | SPIN_STEP)) ? 0 : stagger.base);
  const int32_t last = j + u - 1;
  for (int32_t m = j; m <= last; ++m)
    s.SetEntry(m, Query(RQ_STRIPSYMBOL, reel, m, last), Query(RQ_STRIPEXTRA, reel, m, last));
  j += u;
  // With 3 rows and a run-in of 5, entry 4 is the old upper cell, 5 to 9 are the run-in and 10 to
  // 12 the target. Nine pitches bring entry 10 to the bottom row.
  s.targetDistance = static_cast<float>(s.GetSymbolPitch() * (rows + 1 + u));
  s.speed = kSpinSpeed;
  s.totalSteps = stagger.step + u;
  // The next run-in grows from this one's length, or from the old base with SPIN_NOCHAIN, so one
  // long reel need not lengthen all those after it.
  stagger.base = ((f & SPIN_NOCHAIN) ? stagger.base : u) + stagger.step;

  // The cell below the reel shows what the strip leaves below the window.
  const ReelEntry below = s.GetEntry(j - 1);
  if (outer) {
    SpriteElement& cell = outer[reels + reel];
    cell.SetSymbol(below.symbol);
    cell.extra = below.extra;
    cell.SetSprite(Query(RQ_SYMBOLSPRITE, below.symbol, 0, 0));
  }
  s.SetEntry(0, below.symbol, below.extra);

  for (int32_t row = rows - 1; row >= 0; --row, ++j) EntryFromTarget(reel, j, row, target, extras);
  EntryAboveTarget(reel, j);
  fastCarry = (f & SPIN_FAST) != 0;
}

void ReelSet::LagGroupedReels() {
  // Grouped reels wait for the longest run-in among them, so they arrive together.
  int32_t longest = -1;
  int32_t leader = -1;
  for (int32_t k = 0; k < reels; ++k) {
    const ReelStrip& s = strips[k];
    if (s.state != REEL_GROUPED || s.held != 0) continue;
    // Strictly greater, so the first of equal reels leads and the others get a lag of 0.
    if (s.totalSteps > longest) {
      longest = s.totalSteps;
      leader = k;
    }
  }
  for (int32_t k = 0; k < reels; ++k) {
    ReelStrip& s = strips[k];
    if (k == leader || s.state != REEL_GROUPED || s.held != 0 || s.totalSteps <= 0) continue;
    s.lag = std::max(longest - s.totalSteps, 0);
  }
}

void ReelSet::StartLoops(const int32_t* flags) {
  for (int32_t k = 0; k < reels; ++k) {
    ReelStrip& s = strips[k];
    if (s.held != 0 || !(flags[k] & SPIN_LOOP)) continue;
    // Runs after the entries are laid out; the looping strip is then fed one symbol at a time
    // through entry 0.
    s.StartLoop(1, rows);
    int32_t symbol = Query(RQ_NEXTSYMBOL, k, 0, rows);
    if (symbol < 0) {
      // A random start in the band also leaves loopBandPosition at 0 or more, by which RunReel
      // knows to go on reading the band instead of asking the callback.
      s.loopBandPosition = GameRandom.Random(s.bandView.Count());
      symbol = BandLoopSymbol(s);
    }
    s.SetLoopEntry(0, symbol);
  }
}

// Works in two passes, because the flags of any reel can change the stagger that all of them use.
// The caller's target is only read, and held reels keep their entries. The set goes back to
// RS_INIT, so the next Update sets the start timers.
void ReelSet::StartSpin(const int32_t* target, const int32_t* flags, const int32_t* extras) {
  if (!strips || !flags) return;
  Stagger stagger = SetSpinSteps(flags);
  bool fastCarry = false;
  for (int32_t k = 0; k < reels; ++k) {
    if (strips[k].held != 0) continue;
    EntriesFromWindow(k, 1);
    if (flags[k] & (SPIN_STEP | SPIN_REVERSE))
      FillShortSpin(k, flags[k], stagger.base, target, extras);
    else
      FillRunIn(k, flags[k], stagger, fastCarry, target, extras);
  }
  LagGroupedReels();
  StartLoops(flags);
  state.Set(RS_INIT);
}

void ReelSet::AdvanceTimers(float dt) {
  for (int32_t k = 0; k < reels; ++k) {
    ReelStrip& s = strips[k];
    s.startTimer.Advance(dt);
    s.spinTimer.Advance(dt);
    s.spareTimer.Advance(dt);
    s.windUpDelayTimer.Advance(dt);
    // The wind-up timers stand still until the reel's delay is over, so the limit does not count
    // the time spent waiting.
    if (s.state == REEL_STARTING && s.windUpDelayTimer.Expired()) {
      s.windUpStepTimer.Advance(dt);
      s.windUpLimitTimer.Advance(dt);
    }
    if (s.state == REEL_BOUNCE) s.bounceTimer.Advance(dt);
  }
}

void ReelSet::StartReels() {
  for (int32_t k = 0; k < reels; ++k) {
    ReelStrip& s = strips[k];
    // The lag becomes time at spin speed: a pitch of 140 and a lag of 3 make 420 pixels, or 0.2 s
    // at 2100 pixels a second. With 5 reels that start comes at 0.25 + 0.25 + 0.2 = 0.7 s. It is
    // worked out before the state is overwritten below.
    const float start = s.state == REEL_GROUPED ? 0.25f + 0.05f * static_cast<float>(reels) +
                                                      static_cast<float>(s.GetSymbolPitch() * s.lag) / s.speed
                                                : 0.25f + 0.05f * static_cast<float>(k);
    if (s.windUp != 0) {
      // The delay and an ungrouped start both grow by 0.05 s a reel, which leaves 0.25 s for
      // winding up: reel 2 waits 0.10 s and starts at 0.35 s.
      s.windUpDelayTimer.Start(0.05f * static_cast<float>(k));
      s.windUpLimitTimer.Start(0.2f * static_cast<float>(reels));
      s.startTimer.Start(start);
    } else {
      s.startTimer.Start(0.0f);
    }
    s.state = REEL_STARTING;
  }
  state.Set(RS_STARTING);
}

void ReelSet::RunStarting() {
  for (int32_t k = 0; k < reels; ++k) {
    ReelStrip& s = strips[k];
    if (s.held != 0) {
      s.state = REEL_IDLE;
      continue;
    }
    if (s.state != REEL_STARTING) continue;
    if (s.startTimer.Expired()) {
      s.state = REEL_SPINNING;
      // A reverse reel counts its distance down to 0, the others count up to targetDistance.
      s.distance = s.reverse != 0 ? s.targetDistance : 0.0f;
      s.spinTimer.Start(0.3f + 0.3f * static_cast<float>(k));
      // Takes back the wind-up shift, so the cells are in place when they are shown again.
      SetColumnOffsetY(k, 0.0f, true);
    } else if (s.windUpDelayTimer.Expired() && s.windUpStepTimer.Expired() && !s.windUpLimitTimer.Expired()) {
      ShiftColumnY(k, -kWindUpStep);
      s.windUpStepTimer.Start(kWindUpStepSeconds);
    }
  }
  const int32_t held = HeldCount();
  // Arrival is tested only in RS_RUNNING, so no reel is reported as stopped before all that take
  // part have started. With every reel held this is 0 >= 0, and the set goes on to finish.
  if (CountSpinning() >= reels - held) {
    state.Set(RS_RUNNING);
    Query(RQ_ALLSPINNING, reels, CountSpinning(), held);
  }
}

void ReelSet::RunReel(int32_t k) {
  ReelStrip& s = strips[k];
  switch (s.state) {
    case REEL_STOPREQUEST:
      Query(RQ_STOPPING, k, 0, 0);
      s.state = REEL_STOPPING;
      break;
    case REEL_SPINNING:
    case REEL_STOPPING: {
      // Tested before this frame's motion: a reel that reaches its target
      // is reported in the next frame.
      const bool arrived = s.reverse != 0 ? s.distance <= 0.0f : s.distance >= s.targetDistance;
      if (arrived) {
        if (s.bounce != 0) {
          s.state = REEL_BOUNCE;
          s.bounceTimer.Start(kBounceSeconds);
        } else {
          s.state = REEL_IDLE;
          SetColumnOffsetY(k, 0.0f, true);
        }
        // Sent on arrival, after the state change and before any bounce has run. The controller
        // writes no symbols into the window cells, so what they hold is what the resting reel
        // shows.
        Query(RQ_REELSTOPPED, k, 0, 0);
      } else if (s.loopCounter != 0) {
        s.loopCounter = 0;
        const int32_t symbol = s.loopBandPosition >= 0 ? BandLoopSymbol(s) : Query(RQ_NEXTSYMBOL, k, 0, rows);
        s.SetLoopEntry(0, symbol);
      }
      break;
    }
    case REEL_BOUNCE:
      if (s.bounceTimer.Expired()) {
        s.state = REEL_IDLE;
        SetColumnOffsetY(k, 0.0f, true);
      } else {
        const float t = s.bounceTimer.Progress();
        // Half a sine wave: no offset at the start, 15 pixels halfway, none again at the end.
        // Symbol-fixed cells stay where they are.
        SetColumnOffsetY(k, kBounceDepth * SinF(std::numbers::pi_v<float> * t), false);
      }
      break;
    default:
      // An idle reel also comes here, so its cell offsets are cleared each frame while other reels
      // still run.
      s.state = REEL_IDLE;
      SetColumnOffsetY(k, 0.0f, true);
      break;
  }
}

bool ReelSet::RunReels() {
  for (int32_t k = 0; k < reels; ++k)
    if (strips[k].held == 0) RunReel(k);
  // Counts bouncing reels as active, so the spin is done only after the last bounce. Held reels
  // were made idle by RunStarting and do not delay it.
  if (CountActive() != 0) return false;
  for (int32_t k = 0; k < reels; ++k) strips[k].state = REEL_IDLE;
  state.Set(RS_DONE);
  return true;
}

// Timers go first, so the state step sees this frame's time, and motion goes last. Init leaves the
// set in RS_INIT too, so StartSpin has to come before the first Update.
bool ReelSet::Update(float dt) {
  if (!strips) return false;
  AdvanceTimers(dt);
  switch (state.Get()) {
    case RS_INIT:
      StartReels();
      break;
    case RS_STARTING:
      RunStarting();
      break;
    case RS_RUNNING:
      if (RunReels()) return true;
      break;
    case RS_DONE:
      return true;
    default:
      break;
  }
  for (int32_t k = 0; k < reels; ++k) {
    ReelStrip& s = strips[k];
    if (s.held == 0 && (s.state == REEL_SPINNING || s.state == REEL_STOPPING)) s.UpdateSpin(dt);
  }
  return false;
}

void ReelSet::SetSpeed(float speed) {
  if (!strips) return;
  for (int32_t k = 0; k < reels; ++k) strips[k].SetSpeed(speed);
}

void ReelSet::StopReel(int32_t reel, uint8_t jump) {
  if (!strips) return;
  for (int32_t k = 0; k < reels; ++k) {
    if (reel >= 0 && reel < reels && k != reel) continue;
    strips[k].looping = 0;
    // RunReel then finds a downward reel arrived and gives it its bounce and stop event as usual.
    // A reel that has not started yet gets its distance set afresh by RunStarting.
    if (jump != 0) strips[k].distance = strips[k].targetDistance;
  }
}

void ReelSet::SetMaskRect(const int32_t rect[4]) {
  maskOn = 1;
  // Stored as top, bottom, left, right: {10, 20, 110, 220} becomes {20, 220, 10, 110}. ScreenToGL
  // converts a point in place, so the corners are paired up again before the call.
  maskPixels[0] = static_cast<float>(rect[1]);
  maskPixels[1] = static_cast<float>(rect[3]);
  maskPixels[2] = static_cast<float>(rect[0]);
  maskPixels[3] = static_cast<float>(rect[2]);
  float left = maskPixels[2], top = maskPixels[0];
  float right = maskPixels[3], bottom = maskPixels[1];
  ScreenToGL(left, top);
  ScreenToGL(right, bottom);
  maskGL[0] = top;
  maskGL[1] = bottom;
  maskGL[2] = left;
  maskGL[3] = right;
}

void ReelSet::SetTint(float r, float g, float b, float a) {
  tint[0] = r;
  tint[1] = g;
  tint[2] = b;
  tint[3] = a;
  // Black with a non-zero alpha still counts as a tint.
  tintOn = (r != 0.0f || g != 0.0f || b != 0.0f || a != 0.0f) ? 1 : 0;
}

void ReelSet::SetShake(int32_t reel, const int32_t* rect, float interval, uint8_t enable, uint8_t together) {
  if (reels <= 0) return;
  if (!shakes) shakes = new ReelShake[static_cast<size_t>(reels)];
  if (reel == -1) {
    for (int32_t k = 0; k < reels; ++k) SetShake(k, rect, interval, enable, together);
    return;
  }
  if (reel < 0 || reel >= reels) return;
  ReelShake& shake = shakes[reel];
  if (enable != 0) {
    shake.enabled = 1;
    // Without a rectangle ReelShake::Update returns early, so the reel's cells keep their offsets.
    shake.hasRect = rect ? 1 : 0;
    if (rect) {
      shake.x0 = rect[0];
      shake.y0 = rect[1];
      shake.x1 = rect[2];
      shake.y1 = rect[3];
    }
    shake.timer.Start(interval);
  } else {
    shake.enabled = 0;
    if (window) {
      for (int32_t row = 0; row < rows; ++row) {
        window[row * reels + reel].offsetX = 0.0f;
        window[row * reels + reel].offsetY = 0.0f;
      }
    }
  }
  // One flag for the whole set: the last call decides, whichever reel it was for.
  shakeTogether = together;
}

void ReelSet::EnableShake(uint8_t on) {
  if (!shakes) return;
  for (int32_t k = 0; k < reels; ++k) shakes[k].enabled = on;
  // Clears the offsets because nothing moves the cells back once the shakes are off.
  if (on == 0 && window) {
    for (int32_t c = 0; c < cells; ++c) {
      window[c].offsetX = 0.0f;
      window[c].offsetY = 0.0f;
    }
  }
}

void ReelSet::UpdateShake(float dt) {
  if (!shakes) return;
  auto giveColumn = [&](int32_t reel, const ReelShake& from) {
    if (!window) return;
    for (int32_t row = 0; row < rows; ++row) {
      window[row * reels + reel].offsetX = static_cast<float>(from.x);
      window[row * reels + reel].offsetY = static_cast<float>(from.y);
    }
  };
  if (shakeTogether != 0) {
    for (int32_t k = 0; k < reels; ++k) {
      // The first reel with a rectangle leads: only its timer runs, and its offsets go to every
      // reel that has a rectangle. If it is disabled, none of them moves.
      if (shakes[k].hasRect == 0) continue;
      if (shakes[k].Update(dt)) {
        for (int32_t q = 0; q < reels; ++q)
          if (shakes[q].hasRect != 0) giveColumn(q, shakes[k]);
      }
      return;
    }
  }
  for (int32_t k = 0; k < reels; ++k)
    if (shakes[k].Update(dt)) giveColumn(k, shakes[k]);
}

bool ReelSet::IsReelSpinning(int32_t reel) const {
  if (!strips || reel < 0 || reel >= reels) return false;
  return strips[reel].IsSpinning();
}

int32_t ReelSet::CountSpinning() const {
  int32_t n = 0;
  for (int32_t k = 0; k < reels; ++k) n += IsReelSpinning(k) ? 1 : 0;
  return n;
}

// Unlike CountSpinning this takes in every state but idle, such as starting and bouncing.
int32_t ReelSet::CountActive() const {
  int32_t n = 0;
  for (int32_t k = 0; strips && k < reels; ++k) n += strips[k].state != REEL_IDLE ? 1 : 0;
  return n;
}

void ReelSet::Draw() {
  if (visible == 0 || !strips) return;
  // One bit a set, repeating after eight: ids 1 and 9 both give 2.
  const int32_t reference = 1 << (id % kStencilBits);
  if (maskOn != 0) {
    BeginStencilMask(reference, maskGL[0], maskGL[1], maskGL[2], maskGL[3]);
    if (DrawRecordOn)
      SetDrawnClip({static_cast<int32_t>(maskPixels[2]), static_cast<int32_t>(maskPixels[0]),
                    static_cast<int32_t>(maskPixels[3]), static_cast<int32_t>(maskPixels[1])});
  }

  // Drawn before the strips and cells, so the tint lies behind the symbols.
  if (tintOn != 0 && rectangles) {
    const float alpha = fadeOn != 0 ? tint[3] * fade : tint[3];
    for (int32_t k = 0; k < reels; ++k) {
      float x0 = rectangles[4 * k], y0 = rectangles[4 * k + 1];
      float x1 = rectangles[4 * k + 2], y1 = rectangles[4 * k + 3];
      ScreenToGL(x0, y0);
      ScreenToGL(x1, y1);
      DrawFilledRect(x0, y0, x1, y1, tint[0], tint[1], tint[2], alpha);
    }
  }

  bool ownMask = false;
  for (int32_t k = 0; k < reels; ++k) {
    ReelStrip& s = strips[k];
    if (s.maskReference != 0) {
      BeginStencilMask(s.maskReference, s.maskRect[0], s.maskRect[1], s.maskRect[2], s.maskRect[3]);
      ownMask = true;
    } else if (ownMask) {
      // Keeps a reel without a mask from being cut by the mask of a reel before it.
      PauseStencilMask();
    }
    if (s.IsSpinning()) {
      s.Draw(k);
    } else if (outer) {
      outer[k].Draw(fade);
      outer[reels + k].Draw(fade);
    }
  }

  if (window) {
    for (int32_t c = 0; c < cells; ++c) {
      // The column is c % reels: with 5 reels, cell 7 is in reel 2. Symbol-fixed cells are drawn
      // even while their reel spins, on top of the moving strip.
      if (IsReelSpinning(c % reels) && window[c].symbolFixed == 0) continue;
      window[c].Draw(fade);
    }
  }

  if (maskOn != 0 || ownMask) EndStencilMask();
  ClearDrawnClip();
}
