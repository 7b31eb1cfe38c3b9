// The planet pots bonus, after the asteroid lead-in of a pots feature: the
// pot it awards is decided first; four to seven planets are then offered one
// after another, each zooming in at the centre and sliding away, the last
// being the won pot, whose value counts up in an award panel while the pot's
// display on the second screen counts down, flashes, and is added to the
// game's win (never above the maximum prize). The pot's money and the win
// are kept as the pot is decided, before the first planet shows. Main
// thread only.
#pragma once

#include <cstdint>

#include "engine/base/timers.h"
#include "gamemath/planet_pots.h"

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

// The bonus's steps, in order. The simulation's twin steps through the same
// names, playing those that decide and pay: POTS_DECIDE, POTS_PAY, POTS_END.
enum PotsBonusStep : uint16_t {
  POTS_DECIDE = 0,   // the pots' background on, the won pot decided, paid out of its meters and kept
  POTS_OFFER = 1,    // the next planet comes in
  POTS_ZOOM = 2,     // it zooms in at the centre, then slides away (the won pot stays)
  POTS_AWARDED = 3,  // a pause on the won pot
  POTS_COUNTUP = 4,  // its value counts up in the award panel
  POTS_FLASH = 5,    // the counted value flashes
  POTS_PAY = 6,      // a hold, then the value is added to the game's win
  POTS_END = 7,      // the main background back; the bonus ends
};

// The bonus's sub-state: the step its sequence is at (a PotsBonusStep), the
// planet on offer and the award panel; tests read it through
// GetPlanetPotsBonusState.
struct PlanetPotsBonusState {
  StateVar sequence;
  GameTimer zoomTimer;
  GameTimer phaseTimer;
  GameTimer flashTimer;
  GameTimer rotationTimer;
  int32_t outcome = POT_BRONZE;
  int32_t offer = -1;          // the pot offered last, -1 before the first
  int32_t previousOffer = -1;  // kept from one bonus to the next
  int32_t offerSprite = -1;
  int32_t x = 0, y = 0;  // the offer's top-left corner
  float scale = 0.0f;
  bool zooming = false;
  float angle = 0.0f;
  float spinStep = 2.0f;
  int32_t panelX = 0, panelY = 0;
  bool panelShown = false;
  bool textShown = false;
  int32_t awardValue = 0;
  int32_t counted = 0;
  char awardText[32] = {};  // as last drawn
};
const PlanetPotsBonusState& GetPlanetPotsBonusState();
// The award panel's text as last drawn ("" before the first).
const char* GetPotsAwardText();
