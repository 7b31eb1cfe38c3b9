/*
 * Decides after an outcome how many reels tease a wild, and later which feature follows, with the
 * result kept in variables at file scope. DecideWildTeaser relies on the win of the latest
 * evaluation, may call NudgeToLose, and starts a new round of stop marks. The count it leaves
 * drives MarkTeaserReelStopped and IsFeatureTriggered, and a converted game binds
 * ChooseFeatureType to one type.
 */
#include "gamemath/feature_select.h"

#include "engine/files/trace.h"
#include "gamemath/compensation.h"
#include "gamemath/outcome.h"
#include "gamemath/random.h"
#include "gamemath/reel_bands.h"
#include "gamemath/win_eval.h"

const WeightedPickRow FeatureTypeWeights[4] = {
    {FEATURE_GLINTROCK_POTS, 500, 0},
    {FEATURE_GLINTROCK, 4750, 0},
    {FEATURE_PICKAREEL, 4750, 0},
    kPickTableEnd,
};

namespace {

constexpr int32_t kNudgeChance = 650;      // in 1000, of a win that is not a big win
constexpr int32_t kHighLevelChance = 200;  // in 1000, of a loss at a high balance level
constexpr int32_t kHighLevel = 6;
constexpr int32_t kTeaserChance = 300;  // in 1000, of a teaser of 0..2 reels
constexpr int32_t kFeatureTeasers = 3;

int32_t TeaserCount = 0;
int32_t ShownMask = 0;
bool Converted = false;
int32_t Type = 0;

}  // namespace

void DecideWildTeaser(int32_t* grid) {
  Converted = false;
  const bool wins = CurrentWin() != 0;
  bool& forceBonus = GetForceBonusFlag();
  bool& forceBonusPots = GetForceBonusPotsFlag();
  // The conditions run from left to right, so a loss or a forced big win takes no nudge draw. A
  // draw of 649 nudges, 650 does not.
  if (wins && !GetForcedBigWinFlag() && GameRandom.Random(1000) < kNudgeChance) {
    TeaserCount = kFeatureTeasers;
    NudgeToLose(grid);
    Converted = true;
  } else if (!wins && (forceBonus || forceBonusPots ||
                       (GetStakeCompLevel() >= kHighLevel && GameRandom.Random(1000) < kHighLevelChance))) {
    TeaserCount = kFeatureTeasers;
  } else {
    TeaserCount = GameRandom.Random(1000) < kTeaserChance ? GameRandom.Random(3) : 0;
  }
  ShownMask = 0;
}

void NudgeToLose(int32_t* grid) {
  const int32_t reel = GameRandom.Random(3);
  WeightedTable& view = GetOutcomeReels().BandView(reel);
  AttachToWorkingBand(view, reel);
  int32_t stop = view.Stop();
  const int32_t length = view.Count();
  int32_t left = length;
  // The grid is evaluated again after each step because the loop test reads the latest win. From
  // the last stop the reel wraps to 0, and after length steps it is back where it began.
  while (CurrentWin() != 0 && left > 0) {
    stop = stop + 1 >= length ? 0 : stop + 1;
    --left;
    view.SetPositions(view.Position(), stop);
    ReadSearchGrid(grid);
    WinCheck(grid, true);
  }
  TraceLog("R%d - [%d] Left = %d\n", reel + 1, view.ValueAt(stop), left);
}

int32_t GetWildTeaserCount() { return TeaserCount; }
int32_t GetTeaserShownMask() { return ShownMask; }
bool GetTeaserConvertedFlag() { return Converted; }

bool MarkTeaserReelStopped(int32_t reel) {
  if (reel < 0 || reel >= kReelCount) return false;
  // A reel without a teaser sets its bit too: with a count of 2, reel 2 returns false but the mask
  // still ends at 7.
  ShownMask |= 1 << reel;
  return reel < TeaserCount;
}

bool IsFeatureTriggered() { return TeaserCount > 2; }

void ChooseFeatureType() {
  // Drawn before the flags are looked at, so the number of draws is the same whatever decides the
  // type.
  Type = WeightedPick(FeatureTypeWeights);
  bool& forceBonus = GetForceBonusFlag();
  bool& forceBonusPots = GetForceBonusPotsFlag();
  if (Converted) {
    Type = FEATURE_PICKAREEL;
  } else if (forceBonus) {
    Type = FEATURE_GLINTROCK;
    forceBonus = false;
  } else if (forceBonusPots) {
    Type = FEATURE_GLINTROCK_POTS;
    forceBonusPots = false;
  }
}

void SelectFeature() { ChooseFeatureType(); }

int32_t GetFeatureType() { return Type; }

void ResetFeatureSelect() {
  TeaserCount = 0;
  ShownMask = 0;
  Converted = false;
  Type = 0;
}
