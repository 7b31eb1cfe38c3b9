// The free-running blink phases and fade channels that lamps, buttons and
// reel cells follow. The frame loop advances them; everything that draws a
// lamp only reads them.
#pragma once

#include <cstdint>

#include "engine/base/timers.h"

constexpr int kBlinkChannels = 5;
// Ten free-running on/off phases: set A blinks lamps, set B drives the fades.
// Each phase toggles when its timer expires.
struct BlinkPhaseSet {
  BlinkPhaseSet();
  std::uint8_t a[kBlinkChannels] = {};
  std::uint8_t b[kBlinkChannels] = {};
  GameTimer timerA[kBlinkChannels];
  GameTimer timerB[kBlinkChannels];
};
extern BlinkPhaseSet BlinkPhase;
// Puts every phase off and every timer at 0 elapsed, with their durations.
void ResetBlinkPhases();
// Advances every phase by one frame time in seconds.
void AdvanceBlinkPhases(float frameTime);
// Blink phase of set A channel n; channels past 4 have no timer and count as on.
bool BlinkOn(int n);

// Lamp state bits GetFade reads.
constexpr std::uint32_t kLampInvert = 0x80;
// Fade factor of fade channel (lampState & 7), a triangle wave between
// `minimum` and 1; channels past 4 have no timer and give 1.
float GetFade(std::uint32_t lampState, float minimum);
