// The planet pots bonus, after the asteroid lead-in of a pots feature: the
// pot it awards is decided first; four to seven planets are then offered one
// after another, each zooming in at the centre and sliding away, the last
// being the won pot, whose value counts up in an award panel while the pot's
// display on the second screen counts down, flashes, and is added to the
// game's win (never above the maximum prize). Main thread only.
#pragma once

#include <cstdint>

// Game open and close: the sequence at its start, the panel's place, the
// four sounds.
void OpenPlanetPotsBonus();
void ClosePlanetPotsBonus();
// Every frame in MG_POTSBONUS; true on the frame the bonus ends.
bool RunPlanetPotsBonus(float t);
// The main screen's drawing in MG_POTSBONUS.
void DrawPlanetPotsBonus();
// The simulation's form of the same sequence: the asteroid set-up draws, the
// choice and the award, in three calls; true on the last.
bool SimulatePlanetPotsBonus();

// What the bonus shows and where its sequence is, for tests.
struct PlanetPotsBonusView {
  uint16_t state;
  int32_t outcome;
  int32_t offer;  // the pot offered last, -1 before the first
  int32_t offerSprite;
  int32_t x, y;
  float scale;
  bool zooming;
  float angle;
  float spinStep;
  bool panelShown;
  bool textShown;
  int32_t panelX, panelY;
  int32_t awardValue;
  int32_t counted;
};
PlanetPotsBonusView GetPlanetPotsBonusView();
// The award panel's text as last drawn ("" before the first).
const char* GetPotsAwardText();
