// The pots on the second screen: three planets that wobble, each with its
// overlay and its value, a boosted pot blinking with its booster sound. The
// pots' money is gamemath/planet_pots.h's. Main thread only.
#pragma once

#include <cstdint>

// Game open, after the category and stake are set: the pots and their
// opening fill, the planets' wobble, the value font and the booster sound.
void OpenPots();
void ClosePots();
// Every frame after the state machine's step: the boost and the wobble.
void UpdatePots(float t);
// With the second screen's render target current.
void DrawPots();

// A planet's draw position and wobble, for tests.
struct PlanetWobbleState {
  int32_t x, y;
  float ox, oy, dx, dy;
};
PlanetWobbleState GetPlanetWobble(int32_t pot);
// The text a pot's value display shows ("%s%d.%02d" with the pound sign).
const char* GetPotDisplayText(int32_t pot);
