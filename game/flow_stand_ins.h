// The screens and game modules that the main game state machine, the game's
// open and close and the credit steps call, in the form they have until each
// module exists: the wild teaser and feature screens, the pots, the repeat
// feature and the simulation. Each stands in by the shortest path its caller
// allows: opens and closes do nothing, a screen that runs until it ends ends
// at once, no feature is triggered. A module that lands replaces its lines
// here. Main thread only.
#pragma once

#include <cstdint>

#include "engine/base/timers.h"

// Wild teaser, feature choice and feature screens: no teaser, so no feature.
void LoadFeatureSelect();
void FreeFeatureSelect();
void DecideWildTeaser();
bool IsFeatureTriggered();
bool UpdateFeatureIntro(float t);
int32_t GetFeatureType();
void OpenGlintrockBonus();
void CloseGlintrockBonus();
bool RunGlintrockBonus(float t);
void OpenPickAReel();
void ClosePickAReel();
bool RunPickAReel(float t);
// The pick-a-reel free spins as the reels' spin and drawing see them: never
// active, nothing to draw.
bool IsFreeSpinActive();
bool& GetFreeSpinStart();
StateVar& GetPickAReelState();
inline constexpr uint16_t kPickAReelSpinDone = 8;
void KeepHeldReelsWild();
void DrawPickAReelOverlays();
// The wild teaser's part in each reel's stop: nothing plays yet.
void PlayWildTeaser(int32_t reel);
void OpenPlanetPotsBonus();
void ClosePlanetPotsBonus();
bool RunPlanetPotsBonus(float t);

// Pots: no contribution and no growth.
void OpenPots();
void ClosePots();
void UpdatePots(float t);
void ContributeToPots();

// Repeat feature: never offered.
void OpenRepeatFeature();
void CloseRepeatFeature();
bool& OfferRepeat();
bool RunRepeatFeature(float t);

// Simulation: ends at once.
void StartSimulation();
bool RunSimulationBatch();
