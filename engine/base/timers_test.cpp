/*
 * Checks the timer and state types by setting fields directly and stepping them with chosen
 * values, so no clock is involved. Each table row builds its own object, and the row's name or
 * values are printed when a check fails.
 */
#include "engine/base/timers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// With 0 elapsed and a duration of 0, elapsed >= duration already holds, so the timer is expired
// at once. Progress still gives 0, because its zero check comes first and keeps it from dividing 0
// by 0.
TEST(GameTimer, DefaultAndZeroDurationAreExpiredWithProgressZero) {
  GameTimer t;
  EXPECT_TRUE(t.Expired());
  EXPECT_EQ(t.Progress(), 0.0f);
  EXPECT_FALSE(t.Advance(0.1f));
  GameTimer z(0.0f);
  EXPECT_TRUE(z.Expired());
  EXPECT_EQ(z.Progress(), 0.0f);
}

TEST(GameTimer, AdvanceTable) {
  struct Row {
    const char* name;
    float duration, start, dt;
    bool paused;
    bool running;     // Advance result
    float elapsed;    // after Advance
    float remaining;  // AdvanceRemaining from the same start
    float progress;   // after Advance
  } rows[] = {
      {"half way", 1.0f, 0.0f, 0.5f, false, true, 0.5f, 0.5f, 0.5f},
      {"reaches the end", 1.0f, 0.5f, 0.5f, false, false, 1.0f, 0.0f, 1.0f},
      {"overshoots", 1.0f, 0.9f, 0.5f, false, false, 1.4f, 0.0f, 1.0f},
      {"paused stands still", 1.0f, 0.25f, 0.5f, true, true, 0.25f, 1.0f, 0.25f},
      {"negative dt lowers elapsed", 1.0f, 0.5f, -0.25f, false, true, 0.25f, 0.75f, 0.25f},
  };
  for (const Row& r : rows) {
    GameTimer a(r.duration);
    a.elapsed = r.start;
    a.paused = r.paused ? 1 : 0;
    // Copied before the advance, so that both methods start from the same elapsed time instead of
    // adding dt twice.
    GameTimer b = a;
    EXPECT_EQ(a.Advance(r.dt), r.running) << r.name;
    // Advance does not clamp: 0.9 + 0.5 stays 1.4, while Progress stops at 1.
    EXPECT_FLOAT_EQ(a.elapsed, r.elapsed) << r.name;
    EXPECT_FLOAT_EQ(a.Progress(), r.progress) << r.name;
    EXPECT_FLOAT_EQ(b.AdvanceRemaining(r.dt), r.remaining) << r.name;
  }
}

// An elapsed time at or below the duration rewinds to 0, and a pause is lifted by all three
// methods.
TEST(GameTimer, StartResetAndRewind) {
  struct Row {
    float duration, elapsed, afterRewind;
  } rows[] = {{1.0f, 1.25f, 0.25f}, {1.0f, 0.75f, 0.0f}, {1.0f, 1.0f, 0.0f}, {0.5f, 1.75f, 1.25f}};
  for (const Row& r : rows) {
    GameTimer t(r.duration);
    t.elapsed = r.elapsed;
    t.paused = 1;
    t.Rewind();
    EXPECT_FLOAT_EQ(t.elapsed, r.afterRewind) << "elapsed " << r.elapsed << " duration " << r.duration;
    EXPECT_EQ(t.paused, 0);
  }
  GameTimer t(2.0f);
  t.elapsed = 1.5f;
  t.paused = 1;
  t.Reset();
  EXPECT_EQ(t.elapsed, 0.0f);
  EXPECT_EQ(t.duration, 2.0f);
  EXPECT_EQ(t.paused, 0);
  t.paused = 1;
  EXPECT_EQ(&t.Start(3.0f), &t);
  EXPECT_EQ(t.duration, 3.0f);
  EXPECT_EQ(t.elapsed, 0.0f);
  EXPECT_EQ(t.paused, 0);
}

// Multiples of 0.125 are exact in binary floating point, so the frame count does not depend on
// rounding.
TEST(GameTimer, CountDownExpiresInTheFrameThatCrossesTheDuration) {
  GameTimer t;
  t.Start(0.5f);
  int frames = 0;
  while (t.Advance(0.125f)) ++frames;
  EXPECT_EQ(frames, 3);  // the fourth advance reaches the duration
}

TEST(StateVar, EnteredOnceAfterEachChange) {
  StateVar s;
  EXPECT_FALSE(s.Entered());
  s.Set(3);
  EXPECT_EQ(s.Get(), 3);
  EXPECT_EQ(s.previous, 0);
  EXPECT_TRUE(s.Entered());
  EXPECT_FALSE(s.Entered());
  s.Set(3);  // the same state again is no change
  EXPECT_FALSE(s.Entered());
  EXPECT_TRUE(s.Is(3));
  EXPECT_TRUE(s.IsNot(4));
}

// Without a push, the two Set calls leave previous 5 and current 6, so Pop(0) goes to 5 and Pop(9)
// to 9, both as new entries. After the push, 6 comes back with previous equal to it, so Entered
// stays false.
TEST(StateVar, PushAndPop) {
  struct Row {
    const char* name;
    bool push;
    std::uint16_t popArg;
    bool popResult;
    std::uint16_t current;
    bool entered;
  } rows[] = {
      {"pushed overlay returns without re-entry", true, 0, true, 6, false},
      {"pushed overlay ignores the pop argument", true, 9, true, 6, false},
      {"nothing pushed, 0 returns to the previous state", false, 0, false, 5, true},
      {"nothing pushed, a state goes there", false, 9, false, 9, true},
  };
  for (const Row& r : rows) {
    StateVar s;
    s.Set(5);
    s.Set(6);  // previous is 5 until the change has been seen
    if (r.push) {
      s.Push(27);
      EXPECT_EQ(s.current, 27) << r.name;
      EXPECT_EQ(s.pushed, 6) << r.name;
      EXPECT_TRUE(s.Entered()) << r.name;
    }
    EXPECT_EQ(s.Pop(r.popArg), r.popResult) << r.name;
    EXPECT_EQ(s.current, r.current) << r.name;
    EXPECT_EQ(s.Entered(), r.entered) << r.name;
    EXPECT_EQ(s.pushed, 0) << r.name;
  }
}

// A count of 2 survives the first Get and fires in the second. The later switch to 9 is dropped
// because Set clears the count before another query can tick it.
TEST(StateVar, DelayedSwitchFiresWhenItsCountReachesZeroAndSetCancelsIt) {
  StateVar s;
  s.Set(1);
  s.delayedNext = 7;
  s.delayFrames = 2;
  EXPECT_EQ(s.Get(), 1);
  EXPECT_EQ(s.Get(), 7);
  EXPECT_EQ(s.previous, 1);
  s.delayedNext = 9;
  s.delayFrames = 1;
  s.Set(4);
  EXPECT_EQ(s.Get(), 4);
  EXPECT_EQ(s.delayFrames, 0);
}

TEST(SinF, MatchesTheDoubleSine) {
  for (float a : {0.0f, 0.5f, 1.5707964f, 3.1415927f, -2.0f, 100.0f})
    EXPECT_EQ(SinF(a), static_cast<float>(std::sin(static_cast<double>(a)))) << a;
}

}  // namespace
