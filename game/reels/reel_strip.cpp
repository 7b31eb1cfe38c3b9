/*
 * Keeps one reel's entry list and moves it a frame at a time until its distance reaches the
 * target. The entries are filled first; UpdateSpin then advances the distance, slows the reel near
 * its end and clamps it to the target, and Draw turns distance and entry index into screen
 * positions. In loop mode UpdateSpin instead jumps back at a threshold while LoopStep shifts the
 * entries by the same number of rows, so the picture does not jump. The state field steers all of
 * this and is largely set from outside, UpdateSpin itself changing it only when a long slow-down
 * begins.
 */
#include "game/reels/reel_strip.h"

#include <algorithm>
#include <new>

#include "engine/graphics/sprites.h"
#include "engine/render/screen.h"
#include "game/common/sprite_ids.h"

namespace {

// The design layout: cells of 356 x 260 design pixels, reel columns from
// x 169, 542 and 915, rows from y 141, 401 and 661, the row above from -119
// and the row below from 921; scaled to the window and truncated.
constexpr int32_t kCellWidth = 356, kCellHeight = 260;
constexpr int32_t kColumnLeft[3] = {169, 542, 915};
// Window rows come first and the outer rows last, so row x 3 + reel gives the same cell numbers as
// ReelCellPositions.
constexpr int32_t kRowTop[5] = {141, 401, 661, -119, 921};

// Truncates, so callers add half the cell size before scaling and lose the fraction only once. The
// first column's centre, 347, becomes 246 although the product is closer to 247.
constexpr int32_t Scaled(int32_t design) {
  return static_cast<int32_t>(static_cast<float>(design) * kDesignToWindow);
}

// A struct, because a constexpr function cannot return a bare array.
struct CentreTable {
  int32_t cells[kReelLayoutCells][2];
};

constexpr CentreTable MakeCentres() {
  CentreTable t{};
  for (int32_t row = 0; row < 5; ++row) {
    for (int32_t reel = 0; reel < 3; ++reel) {
      const int32_t cell = row * 3 + reel;
      t.cells[cell][0] = Scaled(kCellWidth / 2 + kColumnLeft[reel]);
      t.cells[cell][1] = Scaled(kCellHeight / 2 + kRowTop[row]);
    }
  }
  return t;
}

constexpr CentreTable kCentres = MakeCentres();
// These stop the build if a change to the design numbers or the scale moves a centre by even one
// pixel.
static_assert(kCentres.cells[0][0] == 246 && kCentres.cells[1][0] == 512 && kCentres.cells[2][0] == 777);
static_assert(kCentres.cells[0][1] == 192 && kCentres.cells[3][1] == 377 && kCentres.cells[6][1] == 562);
static_assert(kCentres.cells[9][1] == 7 && kCentres.cells[12][1] == 747);

constexpr int32_t kInitialEntries = 20;
constexpr int32_t kGrowStep = 20;

// Only ever counts up, so a destroyed strip's index is not given out again. It is a plain integer,
// in keeping with main-thread use.
int32_t stripsBuilt = 0;

}  // namespace

// Built from compile-time constants, so the table is ready before any dynamic initialiser runs.
const int32_t CellCentres[kReelLayoutCells][2] = {
    {kCentres.cells[0][0], kCentres.cells[0][1]},   {kCentres.cells[1][0], kCentres.cells[1][1]},
    {kCentres.cells[2][0], kCentres.cells[2][1]},   {kCentres.cells[3][0], kCentres.cells[3][1]},
    {kCentres.cells[4][0], kCentres.cells[4][1]},   {kCentres.cells[5][0], kCentres.cells[5][1]},
    {kCentres.cells[6][0], kCentres.cells[6][1]},   {kCentres.cells[7][0], kCentres.cells[7][1]},
    {kCentres.cells[8][0], kCentres.cells[8][1]},   {kCentres.cells[9][0], kCentres.cells[9][1]},
    {kCentres.cells[10][0], kCentres.cells[10][1]}, {kCentres.cells[11][0], kCentres.cells[11][1]},
    {kCentres.cells[12][0], kCentres.cells[12][1]}, {kCentres.cells[13][0], kCentres.cells[13][1]},
    {kCentres.cells[14][0], kCentres.cells[14][1]}};

int32_t ReelStripsBuilt() { return stripsBuilt; }

// Grows from a null list, which fills all 20 entries with the defaults. If the allocation fails
// the count stays 0 and GetEntry answers with the defaults.
ReelStrip::ReelStrip() : instanceIndex(stripsBuilt++) { Grow(entries, entryCount, kInitialEntries); }

ReelStrip::~ReelStrip() {
  delete[] entries;
  delete[] loopEntries;
}

void ReelStrip::SetSpeed(float newSpeed) {
  speed = newSpeed > kReelMaxSpeed ? kReelMaxSpeed : newSpeed <= kReelMinSpeed ? kReelMinSpeed : newSpeed;
}

bool ReelStrip::IsSpinning() const {
  return state == REEL_SPINNING || state == REEL_STOPREQUEST || state == REEL_STOPPING;
}

// The window rows run downwards, so the difference is -185 and the sign is dropped.
int32_t ReelStrip::GetSymbolPitch() const {
  const int32_t d = ReelCellPositions[0][1] - ReelCellPositions[3][1];
  return d < 0 ? -d : d;
}

int32_t ReelStrip::GetSymbolWidth() const { return ReelCellPositions[1][0] - ReelCellPositions[0][0]; }

// Serves both lists and never shrinks one. The old array is freed only after its entries are
// copied, so a failed allocation leaves list and count as they were. Success moves the array,
// which makes a pointer taken earlier from Entries() invalid.
bool ReelStrip::Grow(ReelEntry*& list, int32_t& count, int32_t size) {
  if (size <= count) return true;
  ReelEntry* grown = new (std::nothrow) ReelEntry[static_cast<size_t>(size)];
  if (grown == nullptr) return false;
  for (int32_t i = 0; i < size; ++i) grown[i] = i < count ? list[i] : ReelEntry{defaultSymbol, defaultExtra};
  delete[] list;
  list = grown;
  count = size;
  return true;
}

ReelEntry ReelStrip::GetEntry(int32_t index) const {
  if (index < 0 || index >= entryCount) return {defaultSymbol, defaultExtra};
  return entries[index];
}

void ReelStrip::SetEntry(int32_t index, int32_t symbol, int32_t extra) {
  if (index < 0) {
    defaultSymbol = symbol;
    defaultExtra = extra;
    for (int32_t i = 0; i < entryCount; ++i) entries[i] = {symbol, extra};
    return;
  }
  // Grows past the index so that filling a strip upwards does not reallocate for each entry: index
  // 25 in a list of 20 gives 45.
  if (index >= entryCount && !Grow(entries, entryCount, index + kGrowStep)) return;
  entries[index] = {symbol, extra};
}

void ReelStrip::SetEntrySymbol(int32_t index, int32_t symbol) {
  // Unlike SetEntry, a negative index does nothing here.
  if (index < 0) return;
  if (index >= entryCount && !Grow(entries, entryCount, index + kGrowStep)) return;
  entries[index].symbol = symbol;
}

void ReelStrip::SetLoopEntry(int32_t index, int32_t symbol) {
  if (index < 0) {
    // The default is shared with the main list, so this also changes what that list reads outside
    // its range and what it is filled with when it grows.
    defaultSymbol = symbol;
    for (int32_t i = 0; i < loopCount; ++i) loopEntries[i].symbol = symbol;
    return;
  }
  if (index >= loopCount && !Grow(loopEntries, loopCount, index + kGrowStep)) return;
  loopEntries[index].symbol = symbol;
}

// Call this before SetLoopEntry, since it empties the loop entries. With 20 total steps, a
// slow-down of 740 px, count 1 and length 3, k is 4 and the loop starts at 20 - 4 - 1 = 15, giving
// a threshold of 2775 px and a jump of 185 px.
void ReelStrip::StartLoop(int32_t count, int32_t length) {
  if (count <= 0) {
    looping = 0;
    return;
  }
  int32_t p = GetSymbolPitch();
  if (p == 0) p = 1;
  const int32_t k = static_cast<int32_t>(slowDownDistance / static_cast<float>(p));
  if (length > 0) {
    loopStartIndex = totalSteps - std::max(k, length) - count;
    // The start is at least count, so a jump back of count rows cannot take the distance below 0.
    if (loopStartIndex < count) loopStartIndex = count;
  } else {
    loopStartIndex = count;
  }
  loopLength = length;
  loopThreshold = static_cast<float>(p * loopStartIndex);
  loopWrapDistance = static_cast<float>(p * count);
  if (count > loopCount) {
    if (!Grow(loopEntries, loopCount, count)) return;
  } else {
    // Only the count drops; the array keeps its size.
    loopCount = count;
  }
  // Symbol -1 is not drawn, so loop entries and later growth stay blank until they are set.
  defaultSymbol = -1;
  for (int32_t i = 0; i < loopCount; ++i) loopEntries[i].symbol = -1;
  loopCounter = 0;
  looping = 1;
}

// Moves entries s to s + n down by the loop count and refills the gap from the loop list. With s
// 15, n 3 and one loop entry, 15 to 18 go to 14 to 17 and loop entry 0 lands in 18. Copying
// upwards is what keeps a source from being overwritten before it is read.
void ReelStrip::LoopStep() {
  const int32_t shift = loopCount, s = loopStartIndex, n = loopLength;
  for (int32_t j = 0; j <= n; ++j) {
    const int32_t to = s - shift + j;
    if (to >= 0) SetEntry(to, GetEntry(s + j).symbol, GetEntry(s + j).extra);
  }
  for (int32_t i = 0; i < shift; ++i)
    SetEntry(s - shift + n + 1 + i, loopEntries[i].symbol, loopEntries[i].extra);
}

void ReelStrip::ApplySlowDown(float f) {
  // Beyond five pitches of slow-down is the fast spin's long slow-down.
  if (slowDownDistance > 5.0f * static_cast<float>(GetSymbolPitch())) {
    // The cap comes first, so a reel at 3000 drops straight to 2100 and slows from there, at 725
    // px/s/s.
    speed = std::min(speed, 2100.0f);
    SetSpeed(speed - 21.75f * f);
    // UpdateSpin does not advance a reel in this state; it moves again once the caller sets
    // REEL_STOPPING.
    state = REEL_STOPREQUEST;
  } else {
    // 1300 px/s/s, with the state left at REEL_SPINNING.
    SetSpeed(speed - 39.0f * f);
  }
}

void ReelStrip::UpdateSpin(float dt) {
  // The slow-down steps are given per 0.03 s, and f scales them to the real frame time: at 1/60 s
  // it is about 0.56.
  const float f = dt / 0.03f;
  const float p = static_cast<float>(GetSymbolPitch());
  if (state == REEL_SPINNING) {
    // No slow-down is tested here, so a looping reel holds its speed until loop mode is left.
    if (looping != 0) {
      distance += speed * dt;
      if (distance >= loopThreshold) {
        // Subtracting keeps the overshoot: 2795 becomes 2610, not a fixed restart point.
        distance -= loopWrapDistance;
        LoopStep();
        ++loopCounter;
      }
    } else if (reverse != 0) {
      distance -= speed * dt;
      if (distance < 0.0f) ApplySlowDown(f);
    } else {
      // The slow-down point is tested on the distance before this frame's step.
      const float before = distance;
      distance += speed * dt;
      // Comes after the step, so the lower speed counts from the next frame. With 10 steps and a
      // slow-down of 740 px it begins past 1110.
      if (before > static_cast<float>(totalSteps) * p - slowDownDistance) ApplySlowDown(f);
    }
  } else if (state == REEL_STOPPING) {
    distance += speed * dt;
    SetSpeed(speed - 21.75f * f);
  }
  // Tests the state as ApplySlowDown may just have left it, so a bouncing reel can overshoot in
  // the frame that asks to stop. The clamp makes the distance exactly equal to the target, and the
  // 60 px/s floor means a slowing reel still gets there.
  if ((bounce == 0 || state == REEL_SPINNING || state == REEL_STOPPING) && distance >= targetDistance) {
    distance = targetDistance;
  }
}

// reelIndex only picks the base height, which is the same for all three reels; the column comes
// from the instance index.
void ReelStrip::Draw(int32_t reelIndex) {
  if (!IsSpinning()) return;
  const int32_t p = GetSymbolPitch();
  const int32_t row = reelIndex >= 0 && reelIndex < 3 ? reelIndex : 0;
  const float base = static_cast<float>(ReelCellPositions[12 + row][1]);
  // Strips beyond the game's three (tests build more) take the column of
  // their place among three.
  const int32_t centreX = CellCentres[instanceIndex % 3][0];
  for (int32_t i = 0; i < entryCount; ++i) {
    const int32_t symbol = entries[i].symbol;
    // Skips empty entries and numbers that have no symbol sprite.
    if (symbol < 0 || symbol >= kSymbolSprites) continue;
    const float y = base - static_cast<float>(p * i) + distance;
    // A margin of one pitch at both edges keeps partly visible symbols.
    if (y < static_cast<float>(-p) || y > static_cast<float>(p) + static_cast<float>(kWindowHeight)) continue;
    const int32_t sprite = kFirstSymbolSprite + symbol;
    const float x = static_cast<float>(centreX - GetSpriteWidth(sprite) / 2);
    // Half the pitch down, so the moving symbols line up with the cells
    // that replace them at rest.
    const float top = y + static_cast<float>(p / 2 - GetSpriteHeight(sprite) / 2);
    SetSpriteAlpha(sprite, 1.0f);
    SetSpriteColour(sprite, 1.0f, 1.0f, 1.0f, 1.0f);
    DrawSpriteF(sprite, x, top);
  }
}
