// The wild teaser and the feature choice. Right after its outcome every game
// decides how many reels tease a wild as they stop (reels below the count);
// three teasers on a game without a line win trigger a feature. To make room
// for one the teaser may turn a winning grid into a losing one by stepping a
// reel. The feature's type is drawn when its introduction starts. All draws
// use GameRandom. Main thread only.
#pragma once

#include <cstdint>

#include "gamemath/weighted.h"

enum FeatureType : int32_t {
  FEATURE_PICKAREEL = 1,
  FEATURE_GLINTROCK = 2,
  FEATURE_GLINTROCK_POTS = 3,
};

// {type, weight}: 3 at 500, 2 at 4750, 1 at 4750 (total 10000).
extern const WeightedPickRow FeatureTypeWeights[4];

// After the outcome, on the decided grid (cell = row x 3 + reel), whose
// evaluation is still the latest WinCheck. A nudged grid is changed in place,
// with the band view of the nudged reel on its new stop.
void DecideWildTeaser(int32_t* grid);
// Steps one reel's band view forward until the grid loses, at most one turn.
void NudgeToLose(int32_t* grid);

int32_t GetWildTeaserCount();
int32_t GetTeaserShownMask();
bool GetTeaserConvertedFlag();
// Marks the reel as stopped since the decision; true when the reel is teased
// (it shows the mark and plays the wild sound).
bool MarkTeaserReelStopped(int32_t reel);
// True when the count is above 2.
bool IsFeatureTriggered();

// The weighted pick is always drawn; a converted game then takes pick-a-reel,
// else a set bonus flag takes its type (and is cleared).
void ChooseFeatureType();
// The simulation's name for the same choice.
void SelectFeature();
int32_t GetFeatureType();

// Game open and tests: no teaser, nothing shown, no type.
void ResetFeatureSelect();
