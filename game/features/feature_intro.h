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
// Chooses the feature's type on its first call; true once, when the
// introduction has ended.
bool UpdateFeatureIntro(float t);
// The introduction's step (0..4), the banner and its alpha, for tests.
uint16_t GetFeatureIntroState();
bool IsFeatureBannerShown();
float GetFeatureBannerAlpha();
