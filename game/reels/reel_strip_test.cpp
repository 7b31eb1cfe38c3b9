// One reel's motion and entry list, without windows.
#include "game/reels/reel_strip.h"

#include <gtest/gtest.h>

namespace {

constexpr float kPitch = 185.0f;

// Covers both limits themselves as well as values beyond them, so a changed comparison at either
// edge shows up.
TEST(ReelStrip, SpeedIsKeptBetween60And6000) {
  struct Row {
    const char* name;
    float asked, kept;
  } rows[] = {{"above the top", 10000.0f, 6000.0f},
              {"the top", 6000.0f, 6000.0f},
              {"inside", 2100.0f, 2100.0f},
              {"the floor", 60.0f, 60.0f},
              {"below zero", -5.0f, 60.0f}};
  ReelStrip s;
  for (const Row& r : rows) {
    s.SetSpeed(r.asked);
    EXPECT_EQ(s.speed, r.kept) << r.name;
  }
}

// Ties the two layout tables to the pitch and width that the motion and the drawing derive from
// them.
TEST(ReelStrip, GeometryAndLayout) {
  ReelStrip s;
  EXPECT_EQ(s.GetSymbolPitch(), 185);
  EXPECT_EQ(s.GetSymbolWidth(), 265);
  EXPECT_EQ(s.GetEntryCount(), 20);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(s.GetEntry(i).symbol, 0) << "entry " << i;
    EXPECT_EQ(s.GetEntry(i).extra, -1) << "entry " << i;
  }
  // In cell order, so the row above, 7, and the row below, 747, follow the three window rows.
  const int32_t xs[3] = {246, 512, 777}, ys[5] = {192, 377, 562, 7, 747};
  for (int cell = 0; cell < kReelLayoutCells; ++cell) {
    EXPECT_EQ(CellCentres[cell][0], xs[cell % 3]) << "centre x of cell " << cell;
    EXPECT_EQ(CellCentres[cell][1], ys[cell / 3]) << "centre y of cell " << cell;
  }
  EXPECT_EQ(ReelCellPositions[12][1], 654) << "the row below the window";
}

// A reel as the game's first reel runs: 10 steps, slow-down over 4 pitches,
// target 9 pitches.
ReelStrip& Spinning(ReelStrip& s, float slowDown, float speed) {
  s.state = REEL_SPINNING;
  s.totalSteps = 10;
  s.slowDownDistance = slowDown;
  s.targetDistance = 9 * kPitch;
  s.distance = 0;
  s.SetSpeed(speed);
  return s;
}

// Slowing is decided on the old distance: the step from 1071 to 1134 still ends at full speed, and
// the next one is the first to slow.
TEST(ReelStrip, SlowsFromTheDistanceBeforeTheStepAndNeverPassesTheTarget) {
  ReelStrip s;
  Spinning(s, 4 * kPitch, 2100);
  // With 0.03 s the frame factor is 1, so each slowing step takes off the whole 39.
  const float dt = 0.03f;
  bool slowed = false;
  // Ends because the speed floor still moves the reel 1.8 px a step.
  while (s.distance < s.targetDistance) {
    const float before = s.distance, speed = s.speed;
    s.UpdateSpin(dt);
    if (before > 1110.0f) {
      EXPECT_FLOAT_EQ(s.speed, std::max(speed - 39.0f, 60.0f)) << "from " << before;
      slowed = true;
    } else {
      EXPECT_EQ(s.speed, 2100.0f) << "full speed up to 1110, distance before the step " << before;
    }
    EXPECT_LE(s.distance, 1665.0f) << "the cap at the target";
    // A slow-down of 740 px is under the five-pitch limit of 925, so no stop is requested.
    EXPECT_EQ(s.state, REEL_SPINNING);
  }
  EXPECT_TRUE(slowed);
  EXPECT_EQ(s.distance, 1665.0f);
}

TEST(ReelStrip, LongSlowDownCapsTheSpeedAndAsksToStop) {
  ReelStrip s;
  Spinning(s, 16 * kPitch, 3000);
  // Puts the slow-down point at 0. The test there is strictly greater, hence the starting distance
  // of 1.
  s.totalSteps = 16;  // slow-down from the first step
  s.distance = 1.0f;
  const float dt = 1.0f / 60.0f;
  s.UpdateSpin(dt);
  // Measured from 2100 and not from the 3000 asked for, which shows the cap is applied before the
  // slow-down: about 2087.9.
  EXPECT_FLOAT_EQ(s.speed, 2100.0f - 21.75f * dt / 0.03f);
  EXPECT_EQ(s.state, REEL_STOPREQUEST);
  // Stands in for the controller, which has to move the reel on from the stop request.
  s.state = REEL_STOPPING;
  const float before = s.speed;
  s.UpdateSpin(dt);
  EXPECT_FLOAT_EQ(s.speed, before - 21.75f * dt / 0.03f) << "725 px/s/s while stopping";
}

TEST(ReelStrip, BouncingReelMayPassItsTargetOnlyInTheFrameItAsksToStop) {
  ReelStrip s;
  Spinning(s, 16 * kPitch, 2100);
  // One pixel short with a 0.1 s frame: the step is 210 px, to 1874, well past 1665.
  s.distance = s.targetDistance - 1.0f;
  s.UpdateSpin(0.1f);
  EXPECT_EQ(s.state, REEL_STOPREQUEST);
  EXPECT_GT(s.distance, s.targetDistance) << "not capped in the stop-request frame";
  // In the stop-request state the next call adds no distance, so only the clamp can bring 1874
  // back to 1665.
  s.bounce = 0;
  s.UpdateSpin(0.1f);
  EXPECT_EQ(s.distance, s.targetDistance) << "always capped without the bounce";
}

TEST(ReelStrip, EntryListGrowsByTwentyWithTheDefaults) {
  ReelStrip s;
  s.SetEntry(25, 3, -1);
  ASSERT_EQ(s.GetEntryCount(), 45);
  for (int i = 20; i < 45; ++i) {
    const ReelEntry e = s.GetEntry(i);
    EXPECT_EQ(e.symbol, i == 25 ? 3 : 0) << "entry " << i;
    EXPECT_EQ(e.extra, -1) << "entry " << i;
  }
  // A negative index rewrites the existing entries as well as the default, entry 25 included.
  s.SetEntry(-1, 5, 0);
  for (int i = 0; i < 45; ++i) EXPECT_EQ(s.GetEntry(i).symbol, 5) << "entry " << i << " after the default";
  // Past the 45 entries again, so the list becomes 50 + 20, and the new ones must carry the
  // default just set.
  s.SetEntry(50, 2, 9);
  EXPECT_EQ(s.GetEntryCount(), 70);
  EXPECT_EQ(s.GetEntry(60).symbol, 5) << "new entries take the default";
  EXPECT_EQ(s.GetEntry(60).extra, 0);
  s.SetEntrySymbol(50, 4);
  EXPECT_EQ(s.GetEntry(50).symbol, 4);
  EXPECT_EQ(s.GetEntry(50).extra, 9) << "only the symbol changes";
}

TEST(ReelStrip, LoopModeScrollsItsEntriesUntilLeft) {
  ReelStrip s;
  s.looping = 1;
  s.StartLoop(0, 3);
  EXPECT_EQ(s.looping, 0) << "a count of 0 only leaves the loop";

  s.totalSteps = 20;
  s.slowDownDistance = 4 * kPitch;
  // Neighbouring entries get different symbols, so a shift by one place is visible: entry 15 holds
  // 7 and entry 14 holds 6.
  for (int i = 0; i < 30; ++i) s.SetEntry(i, i % 8, i);
  s.StartLoop(1, 3);
  EXPECT_EQ(s.looping, 1);
  EXPECT_EQ(s.loopStartIndex, 20 - 4 - 1);
  EXPECT_EQ(s.loopThreshold, 15 * kPitch);
  EXPECT_EQ(s.loopWrapDistance, kPitch);
  // Set after StartLoop, which would otherwise clear it.
  s.SetLoopEntry(0, 6);
  s.state = REEL_SPINNING;
  // Far enough away that the clamp at the target plays no part in the jump.
  s.targetDistance = 30 * kPitch;
  s.SetSpeed(2100);
  // The next step is 21 px, from 2774 to 2795. That passes the threshold of 2775, and the jump
  // lands on 2610.
  s.distance = 15 * kPitch - 1.0f;
  // Copied before the step, because the shift overwrites entry 15 with the one above it.
  const ReelEntry shifted = s.GetEntry(15);
  s.UpdateSpin(0.01f);
  EXPECT_EQ(s.loopCounter, 1);
  EXPECT_LT(s.distance, 15 * kPitch) << "jumped back one pitch";
  EXPECT_EQ(s.GetEntry(14).symbol, shifted.symbol) << "the entries move down one place";
  EXPECT_EQ(s.GetEntry(18).symbol, 6) << "the loop entry comes in behind them";
}

TEST(ReelStrip, DrawsNothingAtRest) {
  ReelStrip s;
  for (ReelState st : {REEL_IDLE, REEL_BOUNCE, REEL_STARTING}) {
    s.state = st;
    EXPECT_FALSE(s.IsSpinning()) << st;
    s.Draw(0);  // no GL context: drawing anything would fail here
  }
  // Only IsSpinning is checked for these states, since Draw would go on to the sprites.
  for (ReelState st : {REEL_SPINNING, REEL_STOPREQUEST, REEL_STOPPING}) {
    s.state = st;
    EXPECT_TRUE(s.IsSpinning()) << st;
  }
}

}  // namespace
