// The screen side of the wild teaser and the feature choice: the teaser's
// marks and wild sounds as the reels stop, and the feature's introduction
// (a pause, and for the asteroid features a banner that fades). The decisions
// themselves are gamemath/feature_select.h's. Main thread only.
#pragma once

#include <cstdint>

// Loads the four sounds and puts the introduction at its start; releases them.
void LoadFeatureSelect();
void FreeFeatureSelect();
// A reel (0..2) has stopped: it shows its mark and plays its wild sound when
// teased. Ignored during the pick-a-reel free spins.
void PlayWildTeaser(int32_t reel);
// The marks of the reels teased and stopped, then the banner when shown.
void DrawWildTeaser();
// The introduction's steps, in order (the simulation only chooses the type).
enum FeatureIntroStep : uint16_t {
  INTRO_CHOOSE = 0,  // the feature's type drawn; a second's pause begins
  INTRO_PAUSE = 1,   // then the asteroid features' banner comes on; the others end
  INTRO_BANNER = 2,  // the banner shows for two seconds
  INTRO_FADE = 3,    // and fades out over a second
  INTRO_END = 4,     // the introduction ends
};
// Chooses the feature's type on its first call; true once, when the
// introduction has ended.
bool UpdateFeatureIntro(float t);
// The introduction's step (a FeatureIntroStep), the banner and its alpha, for tests.
uint16_t GetFeatureIntroState();
bool IsFeatureBannerShown();
float GetFeatureBannerAlpha();
