// The reels controller with a recording query, without windows: the entries
// a spin builds, the per-reel timing with a fixed frame time, slam stops,
// grouping, the bounce and the shake.
#include "game/reels/reel_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/graphics/screen_element.h"
#include "gamemath/random.h"

namespace {

// The expected values below rest on three reels and three window rows: cell arrays are indexed row
// x 3 + reel, so 9 window cells and two outer rows of 3.
constexpr int kReels = 3, kRows = 3;
// The row pitch that ReelStrip::GetSymbolPitch derives from the cell layout, 285 - 100.
constexpr float kPitch = 185.0f;
// A fixed frame time makes the frame counts repeatable: at 2100 px/s one frame moves a reel 35 px.
constexpr float kDt = 1.0f / 60.0f;

// One notification the controller sent through its query, with the arguments in the order they
// arrived.
struct Event {
  int32_t code, a, b, c;
};
// Global because Query is a plain function without a fixture to write to; the fixture's
// constructor clears it so that no test sees another's events.
std::vector<Event> events;

// Run-in entries show 100 + entry index, so where each came from is seen.
int32_t Query(int32_t, int32_t code, int32_t a, int32_t b, int32_t c) {
  // The three lookups are answered and not recorded, so events holds only the remaining codes, in
  // call order. The 99 stands out from the run-in values, which begin at 100.
  switch (code) {
    case RQ_SYMBOLSPRITE:
      return 12 + a;
    case RQ_STRIPSYMBOL:
      return c != 0 ? 100 + b : 99;
    case RQ_STRIPEXTRA:
      return -1;
    default:
      events.push_back({code, a, b, c});
      return -1;
  }
}

// Read in pairs, the points span x 120 to 385, 385 to 650 and 650 to 1168, each from y -84, the
// top of the row above the window, down to 1105.
const ReelPoint kRects[6] = {{120, -84}, {385, 1105}, {385, -84}, {650, 1105}, {650, -84}, {1168, 1105}};

// A controller wired to real strips and cells. The tests drive it through set and then read
// strips, window, outer and events directly.
class Reels : public ::testing::Test {
 protected:
  // The cell positions repeat CellCentres: window rows at y 192, 377 and 562, outer rows at 7 and
  // 747. The window symbols run 0 to 7 and then 0 again, and must be set before Start because the
  // spin copies the cells on show into its entries.
  Reels()
      : window{{246, 192, 0, 1}, {512, 192, 1, 1}, {777, 192, 2, 1}, {246, 377, 0, 1}, {512, 377, 1, 1},
               {777, 377, 2, 1}, {246, 562, 0, 1}, {512, 562, 1, 1}, {777, 562, 2, 1}},
        outer{{246, 7, 0, 1},   {512, 7, 1, 1},   {777, 7, 2, 1},
              {246, 747, 0, 1}, {512, 747, 1, 1}, {777, 747, 2, 1}} {
    events.clear();
    set.Init(kReels, kRows, Query, kRects, strips, window, outer, 0, 0);
    for (int c = 0; c < 9; ++c) window[c].SetSymbol(c % 8);
  }

  // Uses the fixture's target for each spin, so tests differ only in their flags.
  void Start(int32_t f0, int32_t f1, int32_t f2) {
    flags[0] = f0;
    flags[1] = f1;
    flags[2] = f2;
    set.StartSpin(target, flags, nullptr);
  }

  int Count(int32_t code) const {
    int n = 0;
    for (const Event& e : events) n += e.code == code;
    return n;
  }

  // Declared before set, so these arrays outlive the controller that works on them: members are
  // destroyed in reverse order.
  ReelStrip strips[kReels];
  SpriteElement window[9];
  SpriteElement outer[6];
  ReelSet set;
  // Stored row by row, so a reel's symbols are three apart: reel 0 is to land on 1, 4, 7 from top
  // to bottom, reel 1 on 2, 5, 0 and reel 2 on 3, 6, 1.
  int32_t target[9] = {1, 2, 3, 4, 5, 6, 7, 0, 1};
  int32_t flags[3] = {};
};

// Pins the entry order from the bottom up: 1 to 3 the cells on show, 5 to 4 + u the run-in, 5 + u
// to 7 + u the target rows, then one entry above them.
TEST_F(Reels, GameSpinBuildsFiveMoreRowsForEachLaterReel) {
  Start(SPIN_NOWINDUP, SPIN_NOWINDUP, SPIN_NOWINDUP);
  const int runIn[3] = {5, 10, 15};
  for (int k = 0; k < kReels; ++k) {
    const ReelStrip& s = strips[k];
    const int u = runIn[k];
    // Travelling 4 + u pitches puts entry 5 + u one pitch above the row below the window, which is
    // the bottom window row. Reel 0 travels 9 pitches, 1665 px, and reel 2 travels 19, 3515 px.
    EXPECT_EQ(s.targetDistance, kPitch * static_cast<float>(4 + u)) << "reel " << k;
    EXPECT_EQ(s.totalSteps, 5 + u) << "reel " << k;
    EXPECT_EQ(s.speed, 2100.0f);
    EXPECT_EQ(s.windUp, 0);
    for (int row = 0; row < 3; ++row)
      EXPECT_EQ(s.GetEntry(3 - row).symbol, window[row * 3 + k].symbol) << "cells on show, reel " << k;
    for (int m = 5; m < 5 + u; ++m) EXPECT_EQ(s.GetEntry(m).symbol, 100 + m) << "run-in entry " << m;
    // The rows are reversed because higher entries are drawn higher: the top row takes entry 7 + u
    // and the bottom row 5 + u.
    for (int row = 0; row < 3; ++row)
      EXPECT_EQ(s.GetEntry(5 + u + 2 - row).symbol, target[row * 3 + k])
          << "target row " << row << " reel " << k;
    EXPECT_EQ(s.GetEntry(8 + u).symbol, 99) << "the entry above the target";
    EXPECT_EQ(outer[k].symbol, 99) << "the cell above shows it";
    // At rest entry 4 + u lies just below the window, for reel 0 entry 9 with symbol 109. Entry 0
    // carries the same symbol.
    EXPECT_EQ(outer[3 + k].symbol, 100 + 4 + u) << "the cell below shows the last run-in entry";
    EXPECT_EQ(s.GetEntry(0).symbol, 100 + 4 + u);
  }
  // Its first target row is entry 20, one past the initial 20 entries, so the list grows to 20 +
  // 20. Entries 21 to 23 then fit.
  EXPECT_EQ(strips[2].GetEntryCount(), 40) << "reel 3 grows once, for its first target row";
}

// Runs the game's spin to its end with a fixed frame time, recording per
// frame what the reels do.
TEST_F(Reels, GameSpinStartsTogetherStopsLeftToRightAndBounces) {
  Start(SPIN_NOWINDUP, SPIN_NOWINDUP, SPIN_NOWINDUP);
  EXPECT_FALSE(set.Update(kDt));
  for (int k = 0; k < kReels; ++k)
    EXPECT_EQ(strips[k].state, REEL_STARTING) << "first update sets the timers";
  EXPECT_EQ(Count(RQ_ALLSPINNING), 0);
  EXPECT_FALSE(set.Update(kDt));
  for (int k = 0; k < kReels; ++k) EXPECT_EQ(strips[k].state, REEL_SPINNING) << "all start in the second";
  // The assertion ends the test before events[0] could be read from an empty list; the checks
  // after it also need this event to be the first recorded.
  ASSERT_EQ(Count(RQ_ALLSPINNING), 1);
  EXPECT_EQ(events[0].a, 3);
  EXPECT_EQ(events[0].b, 3);
  EXPECT_EQ(events[0].c, 0);

  // Two updates have already run, so frame numbers count from the first of them.
  int frame = 2;
  int stopFrame[3] = {-1, -1, -1}, idleFrame[3] = {-1, -1, -1};
  float deepest[3] = {0, 0, 0};
  bool done = false;
  // The limit turns a spin that never ends into a failed assertion below instead of a hang.
  while (!done && frame < 2000) {
    done = set.Update(kDt);
    ++frame;
    // The events pile up over the whole spin and are scanned again each frame, so only the first
    // sighting may set the stop frame.
    for (const Event& e : events)
      if (e.code == RQ_REELSTOPPED && stopFrame[e.a] < 0) stopFrame[e.a] = frame;
    for (int k = 0; k < kReels; ++k) {
      if (strips[k].state == REEL_BOUNCE) {
        // Half a sine wave over the timer's progress: 0 at both ends and 15 px down at the middle.
        const float t = strips[k].bounceTimer.Progress();
        EXPECT_NEAR(window[k].offsetY, 15.0f * std::sin(std::numbers::pi_v<float> * t), 1e-3f)
            << "reel " << k << " frame " << frame;
        EXPECT_EQ(window[3 + k].offsetY, window[k].offsetY) << "the whole column dips";
        EXPECT_EQ(outer[k].offsetY, window[k].offsetY) << "and its outer cells";
        deepest[k] = std::max(deepest[k], window[k].offsetY);
      }
      if (stopFrame[k] > 0 && idleFrame[k] < 0 && strips[k].state == REEL_IDLE) idleFrame[k] = frame;
    }
    if (!done) {
      for (int k = 0; k < kReels; ++k)
        if (idleFrame[k] > 0) {
          EXPECT_EQ(window[k].offsetY, 0.0f) << "rest after the bounce";
        }
    }
  }
  ASSERT_TRUE(done);
  EXPECT_EQ(Count(RQ_REELSTOPPED), 3) << "each reel reported once";
  std::vector<int32_t> order;
  for (const Event& e : events)
    if (e.code == RQ_REELSTOPPED) order.push_back(e.a);
  EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_LT(stopFrame[0], stopFrame[1]);
  EXPECT_LT(stopFrame[1], stopFrame[2]);
  for (int k = 0; k < kReels; ++k) {
    // Counted in whole frames, 0.2 s is 12 of them; the upper bound allows one more for the update
    // that notices the end.
    const float bounce = static_cast<float>(idleFrame[k] - stopFrame[k]) * kDt;
    EXPECT_GE(bounce, 0.2f - 1e-4f) << "reel " << k << " bounce lasts 0.2 s";
    EXPECT_LE(bounce, 0.2f + kDt + 1e-4f) << "reel " << k;
    // Samples lie about 1/12 of the bounce apart, so at worst the nearest is 1/24 from the middle,
    // where the dip is still about 14.87 px.
    EXPECT_GT(deepest[k], 14.5f) << "reel " << k << " dips by up to 15 px";
    EXPECT_LE(deepest[k], 15.0f);
    EXPECT_EQ(strips[k].distance, strips[k].targetDistance) << "at its target";
  }
  // About 5 pitches of travel between stops at full speed: 0.44 s.
  EXPECT_NEAR((stopFrame[1] - stopFrame[0]) * kDt, 5 * kPitch / 2100.0f, 0.06f);
  EXPECT_EQ(frame, idleFrame[2]) << "done in the update after the third bounce ends";
  EXPECT_TRUE(set.Update(kDt)) << "and stays done";
}

// The slam is called between updates and takes effect in the next one, which must both report the
// stop and begin the bounce.
TEST_F(Reels, SlamStopPutsSpinningReelsOnTheirTargetsNextUpdate) {
  Start(SPIN_NOWINDUP, SPIN_NOWINDUP, SPIN_NOWINDUP);
  set.StopReel(1, 1);  // before the start: only the distance, which the start resets
  set.Update(kDt);
  set.Update(kDt);
  EXPECT_EQ(strips[1].distance, kDt * 2100.0f) << "the start reset the slammed distance";
  // Six moving updates cover 210 px, far short of reel 0's 1665, so a stop reported after the
  // clear can only come from the slam.
  for (int i = 0; i < 5; ++i) set.Update(kDt);
  events.clear();
  for (int k = 0; k < kReels; ++k)
    if (set.IsReelSpinning(k)) set.StopReel(k, 1);
  set.Update(kDt);
  EXPECT_EQ(Count(RQ_REELSTOPPED), 3);
  for (int k = 0; k < kReels; ++k) EXPECT_EQ(strips[k].state, REEL_BOUNCE) << "reel " << k;
}

TEST_F(Reels, WindUpStaggersTheStartsAndLiftsTheCells) {
  Start(0, 0, 0);  // wind-up flags still set from construction
  set.Update(kDt);
  for (int k = 0; k < kReels; ++k) EXPECT_FLOAT_EQ(strips[k].startTimer.duration, 0.25f + 0.05f * k);
  int started[3] = {-1, -1, -1};
  float lift[3] = {0, 0, 0};
  // Frame 0 was the update that set the timers, so started x kDt is the time since then.
  for (int frame = 1; frame < 50; ++frame) {
    set.Update(kDt);
    for (int k = 0; k < kReels; ++k) {
      if (started[k] < 0 && strips[k].state == REEL_SPINNING) started[k] = frame;
      // Upward offsets are negative, so the minimum is the highest lift; it is taken only before
      // the start, which resets the offset.
      if (started[k] < 0) lift[k] = std::min(lift[k], window[k].offsetY);
    }
  }
  for (int k = 0; k < kReels; ++k) {
    EXPECT_NEAR(started[k] * kDt, 0.25f + 0.05f * k, kDt + 1e-4f) << "reel " << k;
    EXPECT_LT(lift[k], -5.0f) << "reel " << k << " wound up";
    EXPECT_EQ(static_cast<int>(lift[k]) % 6, 0) << "in steps of 6 px";
    // About 34 frames after its start reel 0 has moved some 1190 px of its 1665, so the zero comes
    // from the start and not from the end of a bounce.
    EXPECT_EQ(window[k].offsetY, 0.0f) << "the start puts the cells back";
  }
}

TEST_F(Reels, GroupedReelsWaitForTheLongestRunIn) {
  Start(SPIN_GROUPSTART, SPIN_PLUS10, SPIN_PLUS20);
  // The lag is the longest run less the reel's own: 35 - 5 = 30, 35 - 15 = 20 and 0.
  const int runIn[3] = {5, 15, 35}, lag[3] = {30, 20, 0};
  for (int k = 0; k < kReels; ++k) {
    EXPECT_EQ(strips[k].totalSteps, runIn[k]) << "reel " << k;
    EXPECT_EQ(strips[k].lag, lag[k]) << "reel " << k;
    EXPECT_EQ(strips[k].state, REEL_GROUPED) << "reel " << k;
  }
  set.Update(kDt);
  // A shorter reel is held back for the time its missing steps take at 2100 px/s: 30 steps add
  // about 2.64 s to the common 0.4 s.
  for (int k = 0; k < kReels; ++k)
    EXPECT_NEAR(strips[k].startTimer.duration, 0.4f + 185.0f * lag[k] / 2100.0f, 1e-4f) << "reel " << k;
}

TEST_F(Reels, NoBounceRestsOnArrival) {
  Start(SPIN_NOWINDUP | SPIN_NOBOUNCE, SPIN_NOWINDUP, SPIN_NOWINDUP);
  bool seen = false;
  for (int i = 0; i < 400 && !seen; ++i) {
    set.Update(kDt);
    // The state is checked in the same update that reports the stop, so even one frame of bounce
    // would fail.
    for (const Event& e : events) {
      if (e.code == RQ_REELSTOPPED && e.a == 0) {
        EXPECT_EQ(strips[0].state, REEL_IDLE);
        seen = true;
      }
    }
  }
  EXPECT_TRUE(seen);
}

TEST_F(Reels, TintSwitchesOffOnlyWhenAllFourAreZero) {
  set.SetTint(0, 0, 0, 0);
  EXPECT_FALSE(set.TintOn());
  // The fourth value alone is enough to keep the tint on.
  set.SetTint(0, 0, 0, 0.5f);
  EXPECT_TRUE(set.TintOn());
}

TEST_F(Reels, ShakeMovesTheCellsTogetherWithoutTheGamesSequence) {
  // Takes the first word this seed yields, then seeds again, so a draw by the shake from this
  // sequence would shift the word compared at the end.
  SeedState(4242);
  const uint32_t expected = NextStateWord();
  SeedState(4242);
  const int32_t rect[4] = {-10, -10, 10, 10};
  set.SetShake(-1, rect, 0.03f, 1, 1);
  bool moved = false;
  for (int i = 0; i < 200; ++i) {
    set.UpdateShake(kDt);
    for (int c = 0; c < 9; ++c) {
      EXPECT_GE(window[c].offsetX, -10.0f);
      EXPECT_LE(window[c].offsetX, 10.0f);
      EXPECT_EQ(window[c].offsetX, window[0].offsetX) << "all reels shake together";
      EXPECT_EQ(window[c].offsetY, window[0].offsetY);
    }
    moved = moved || window[0].offsetX != 0.0f || window[0].offsetY != 0.0f;
  }
  // Without this, a shake that never moved a cell would pass the range checks above.
  EXPECT_TRUE(moved);
  EXPECT_FALSE(GameRandom.CRandMode()) << "the game's source is back on its own generator";
  set.EnableShake(0);
  for (int c = 0; c < 9; ++c) EXPECT_EQ(window[c].offsetX, 0.0f) << "off puts the cells back";
  EXPECT_EQ(NextStateWord(), expected) << "the shake drew nothing from the game's sequence";
}

}  // namespace
