// The big-win celebration in the whole game, entered as the state machine
// would from the reel shake (nothing in the live flow reaches it): its
// thresholds, its clip sequences, count-up and coins from start to end with
// a fixed frame time, and its skip.
#include "game/features/big_win.h"

#include <string>
#include <vector>

#include "engine/graphics/effects.h"
#include "engine/graphics/sprites.h"
#include "game/common/stake_index.h"
#include "game/flow/main_game.h"
#include "game/testing/cabinet_inputs_test_support.h"
#include "game/testing/game_test_support.h"
#include "game/testing/screen_test_support.h"
#include "gamemath/category.h"

namespace {

using gametest::GameTest;
using gametest::InState;

int CoinEffects() {
  int n = 0;
  // Effects marked as removed can still be in the list, so they are not counted.
  for (Effect* e = FirstEffect(); e; e = e->next)
    if (e->update == UpdateWinCoins && !e->removed) ++n;
  return n;
}

class BigWinScreen : public GameTest {
 protected:
  // The thresholds are chosen by stake index, not by pence, so the offset is synced after each
  // change.
  void SetStake(int32_t pence) {
    GlobalHWInterface->SetStake(pence);
    SyncStakeOffset();
  }

  // What MG_BIGWINSHAKE's end does.
  void Begin(int32_t win) {
    // A failed ASSERT here leaves only this helper, not the calling test, which goes on with its
    // own checks.
    ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITCREDIT); }));
    BigWinFound = 0;
    StartBigWin(win);
    GameState.Set(MG_BIGWINANIM);
  }

  // Back to the wait once the celebration hands over to the tidy-up (no
  // game was played, so nothing is to be settled).
  void Leave() { GameState.Set(MG_WAITCREDIT); }

  void Shot(const std::string& name) {
    EXPECT_TRUE(gametest::SaveScreenshot(0, gametest::ScreenshotDir("big_win") / (name + ".png"))) << name;
  }
};

// One win at one category and stake. The field big is what IsBigWin should say, and loopTime is
// the loop of the first sequence, which gets shorter as the level rises because more sequences
// follow.
struct LevelCase {
  const char* name;
  int32_t category;
  int32_t stake;
  int32_t win;
  bool big;
  int32_t level;
  float loopTime;
};

TEST_F(BigWinScreen, ThresholdsOfTheCategoryAndStakeDecideTheLevel) {
  ASSERT_TRUE(Open());
  // The first two rows stand a penny apart on either side of t3, since IsBigWin excludes the
  // threshold itself. The t4 and t5 rows hit theirs exactly, because the level includes it.
  const LevelCase cases[] = {
      {"C 25p at t3 is not big", CATEGORY_C, 25, 1000, false, 3, 13.5f},
      {"C 25p above t3", CATEGORY_C, 25, 1001, true, 3, 13.5f},
      {"C 25p at t4", CATEGORY_C, 25, 2000, true, 4, 6.75f},
      {"C 25p at t5", CATEGORY_C, 25, 3000, true, 5, 4.5f},
      {"C 100p above t3", CATEGORY_C, 100, 2501, true, 3, 13.5f},
      {"B3 100p at t4", CATEGORY_B3, 100, 4000, true, 4, 6.75f},
      {"B4 200p has thresholds", CATEGORY_B4, 200, 10000, true, 4, 6.75f},
      {"B4 200p at t3 is not big", CATEGORY_B4, 200, 5000, false, 3, 13.5f},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetMachineCategory(c.category);
    SetStake(c.stake);
    EXPECT_EQ(IsBigWin(c.win), c.big);
    // Wins that are not big stop here, so their level and loop time are not compared.
    if (!c.big) continue;
    StartBigWin(c.win);
    EXPECT_EQ(BigWin.level, c.level);
    ASSERT_NE(BigWin.current, nullptr);
    EXPECT_EQ(BigWin.current, GetBigWinSequence(0)) << "the big-win sequence plays first";
    EXPECT_FLOAT_EQ(BigWin.current->loopTimer.duration, c.loopTime);
    EXPECT_EQ(BigWin.coinsOn, 1);
    SkipBigWin();
    Frames(3);
  }
  SetMachineCategory(CATEGORY_C);
  SetStake(25);
  StartBigWin(GlobalHWInterface->GetMaxPrize() + 5000);
  EXPECT_EQ(BigWin.amount, GlobalHWInterface->GetMaxPrize()) << "celebrated as the maximum prize";
  // Set by hand, so the text is tested apart from the count-up.
  BigWin.shownAmount = 12345;
  char text[24];
  EXPECT_STREQ(FormatBigWinAmount(text, sizeof text),
               "\xA3"
               "123.45");
  SkipBigWin();
  Frames(3);
}

TEST_F(BigWinScreen, MegaWinRunsEverySequenceCountsUpAndEnds) {
  ASSERT_TRUE(Open());
  SetStake(25);
  // At 25p in this category 3000 is exactly t5, the smallest win that plays all three sequences.
  Begin(3000);
  ASSERT_EQ(BigWin.level, 5);
  for (uint64_t id : BigWin.coinEffects) EXPECT_NE(id, 0u) << "two fountains";
  EXPECT_EQ(CoinEffects(), 2);
  const int coinWidth = GetSpriteWidth(kFirstCoinSprite);
  for (Effect* e = FirstEffect(); e; e = e->next) {
    if (e->update != UpdateWinCoins) continue;
    EXPECT_GE(e->x, 0.0f) << "fountain inside the window";
    // x is the coin's left edge, so the limit is the window's width less one coin.
    EXPECT_LE(e->x, static_cast<float>(1024 - coinWidth)) << "fountain inside the window";
  }
  // Shorter than the 0.05 second step, and UpdateBigWin takes at most one step per call, so the
  // record of steps below misses none.
  constexpr float kDt = 0.04f;
  std::vector<uint16_t> steps{BigWin.step};
  std::vector<int32_t> sequenceOrder;
  int32_t lastShown = 0;
  bool shownFell = false;
  float seconds = 0.0f, finalAt = -1.0f;
  bool shotLoop = false, shotFinal = false;
  // The condition also does the recording. It returns true only when the state machine has left
  // the celebration, so it sees every frame up to that point.
  ASSERT_TRUE(FramesUntil(
      [&] {
        if (!InState(MG_BIGWINANIM)) return true;
        if (BigWin.step != steps.back()) steps.push_back(BigWin.step);
        for (int32_t i = 0; i < 3; ++i)
          if (BigWin.current == GetBigWinSequence(i) && (sequenceOrder.empty() || sequenceOrder.back() != i))
            sequenceOrder.push_back(i);
        if (BigWin.shownAmount < lastShown) shownFell = true;
        lastShown = BigWin.shownAmount;
        if (BigWin.step == BW_SUPERWIN && !shotLoop && BigWin.current->phase == BigWinSequence::SEQ_LOOP) {
          Shot("superwin_loop");
          shotLoop = true;
        }
        if (BigWin.step == BW_FINAL && finalAt < 0.0f) finalAt = seconds;
        // Half a second into the final step is well inside its 1.2 second hold.
        if (BigWin.step == BW_FINAL && !shotFinal && seconds > finalAt + 0.5f) {
          Shot("final_amount");
          shotFinal = true;
        }
        seconds += kDt;
        return false;
      },
      120000, kDt));
  EXPECT_TRUE(InState(MG_TIDYUP)) << "without a line win the celebration goes to the tidy-up";
  Leave();
  EXPECT_EQ(steps, (std::vector<uint16_t>{BW_START, BW_BIGWIN, BW_SUPERWIN, BW_MEGAWIN, BW_FINAL}));
  EXPECT_EQ(sequenceOrder, (std::vector<int32_t>{0, 1, 2})) << "big, super, then mega win";
  EXPECT_FALSE(shownFell) << "the amount only counts up";
  EXPECT_EQ(BigWin.shownAmount, 3000);
  // Each clip is a second; the loops last 4.5, 4 and 4 s: the mega win's out
  // clip ends after about 18.5 s, past the 12.8 s count-up.
  EXPECT_GT(finalAt, 17.0f);
  // The big win takes 1 + 4.5 + 1 seconds and the other two 1 + 4 + 1 each, 18.5 together. The
  // margins leave room for the waits between steps.
  EXPECT_LT(finalAt, 21.0f);
  EXPECT_NEAR(seconds - finalAt, 1.2f, 0.2f) << "the full amount holds for 1.2 s";
  // The ids are zeroed as soon as the celebration ends, while the effects themselves are given two
  // more frames before they are counted.
  for (uint64_t id : BigWin.coinEffects) EXPECT_EQ(id, 0u);
  Frames(2);
  EXPECT_EQ(CoinEffects(), 0) << "both fountains removed";
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(GetBigWinSequence(i)->player, nullptr) << "clip closed " << i;
  EXPECT_TRUE(shotLoop && shotFinal);
}

TEST_F(BigWinScreen, AClickOrStartShowsTheFullAmountAndEndsAtTheNextStep) {
  struct SkipCase {
    const char* name;
    bool click;
  };
  const SkipCase cases[] = {{"a click", true}, {"the start button", false}};
  ASSERT_TRUE(Open());
  SetStake(25);
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.name);
    // 1500 lies between t3 at 1000 and t4 at 2000, so only the first sequence plays.
    Begin(1500);
    ASSERT_EQ(BigWin.level, 3);
    // One second of the 12.8 second count-up, at which point about 117 of the 1500 is shown.
    Frames(50, 0.02f);
    ASSERT_TRUE(InState(MG_BIGWINANIM));
    EXPECT_LT(BigWin.shownAmount, 1500);
    if (c.click) {
      Shot("bigwin_counting");
      SendTestClick(0, 512, 300);
    } else {
      host().SetInputs(kStartInput);
    }
    // Leaving the state also ends the wait, so a celebration that finishes between two looks does
    // not run into the frame limit.
    ASSERT_TRUE(FramesUntil([] { return BigWin.step == BW_FINAL || !InState(MG_BIGWINANIM); }, 5000, 0.01f));
    EXPECT_EQ(BigWin.shownAmount, 1500) << "the skip shows the full amount";
    int frames = 0;
    ASSERT_TRUE(FramesUntil(
        [&] {
          ++frames;
          return !InState(MG_BIGWINANIM);
        },
        5000, 0.01f));
    // A step is five frames of 0.01 seconds, and two are allowed on top. The full pause would take
    // about 120.
    EXPECT_LE(frames, 7) << "ended at the next 0.05 s step, without the 1.2 s pause";
    Leave();
    // The start input is released so that it does not stay held after the case.
    host().SetInputs(0);
    Frames(2);
    EXPECT_EQ(CoinEffects(), 0);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(GetBigWinSequence(i)->player, nullptr) << "clip closed " << i;
  }
}

TEST_F(BigWinScreen, CoinsComeBackUntilTheEndingAndThenRunOut) {
  ASSERT_TRUE(Open());
  // A plain buffer with the spacing of effect items lets the callbacks be called directly, without
  // creating an effect.
  std::vector<uint8_t> items(kCoinsPerFountain * kEffectItemBytes, 0);
  InitWinCoins(items.data(), kCoinsPerFountain, 100.0f, 142.0f, 0.0f);
  EXPECT_EQ(CoinAt(items.data(), 0).active, 1) << "the first coin starts at once";
  for (int i = 1; i < kCoinsPerFountain; ++i) EXPECT_EQ(CoinAt(items.data(), i).active, 0) << "coin " << i;
  const int w = GetSpriteWidth(kFirstCoinSprite);
  // 20 seconds in all. A coin lives for 5 at most, so each has died and started again several
  // times, and the result must stay true throughout.
  for (int f = 0; f < 1000; ++f) ASSERT_TRUE(UpdateWinCoins(items.data(), kCoinsPerFountain, 0.02f)) << f;
  for (int i = 0; i < kCoinsPerFountain; ++i) {
    const WinCoin& c = CoinAt(items.data(), i);
    EXPECT_GE(c.frame, kFirstCoinSprite);
    EXPECT_LE(c.frame, kLastCoinSprite);
    // A coin turns only after it has crossed the edge, so some overshoot is allowed.
    EXPECT_LT(c.x, 1024.0f + 200.0f) << "coins stay near the window (" << w << ")";
  }
  // From here a coin that dies stays inactive. With at most 5 seconds of life left, about 250
  // frames are enough, far below the limit of 2000.
  BigWin.ending = 1;
  int f = 0;
  while (UpdateWinCoins(items.data(), kCoinsPerFountain, 0.02f) && f < 2000) ++f;
  EXPECT_LT(f, 2000) << "with the ending set every coin runs out";
  for (int i = 0; i < kCoinsPerFountain; ++i) EXPECT_EQ(CoinAt(items.data(), i).active, 0) << "coin " << i;
  // The flag belongs to the global celebration, not to this buffer, so it is put back.
  BigWin.ending = 0;
}

}  // namespace
