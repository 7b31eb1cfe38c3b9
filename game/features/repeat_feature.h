// The repeat feature: after the pots bonus has paid the GOLD pot, the next
// credited game opens with the chance of the maximum prize once more. The
// screen alternates a repeat and a no-repeat picture until START (or 30 s),
// stops on the result decided when it opened, and a repeat pays the maximum
// prize out of JACKPOT; the stake taking then books it as the game's win.
// The compensation file keeps the repeat from the GOLD award (pending) and
// from the screen's decision (funded) until the stake that pays it.
// Main thread only.
#pragma once

#include <cstdint>

#include "engine/base/timers.h"

// A repeat is pending (after a GOLD award) or won (decided by the screen).
bool GetOfferRepeat();
// The GOLD award's hook: a repeat is pending for the next credited game,
// and kept so in the compensation records (the award's write keeps it).
void OfferRepeatAfterGold();
// The stake taking (or the simulation) has settled the won repeat.
void ClearOfferRepeat();
// A repeat the last run won and funded and did not pay: won, its prize
// funded, for the next credited game, whose screen shows it won.
void RestoreFundedRepeat(int32_t prize);
// The flag := JACKPOT / 100 can pay the maximum prize once more (at least);
// the repeat is no longer pending in the compensation records.
void DecideRepeat();

// Game open and close: the sequence at its start, the three sounds.
void OpenRepeatFeature();
void CloseRepeatFeature();
// Every frame in MG_REPEAT; true on the frame the screen ends.
bool RunRepeatFeature(float t);
// START while the screen runs (its button's handler and the cabinet key):
// a stop is requested while the START lamp is lit.
void OnRepeatStartButton(int row, int x, int y);
// The main screen's drawing in MG_REPEAT, after the dashboard.
void DrawRepeatFeature();
// The simulation's form: decides and pays at once; always true.
bool SimulateRepeat();

// The screen's steps, in order. The simulation's twin plays the two that
// decide and pay, REPEAT_DECIDE and REPEAT_RESULT, in one call.
enum RepeatStep : uint16_t {
  REPEAT_DECIDE = 0,     // decided and kept, a won repeat funded (unless one waits), START taken over,
                         // the pictures start
  REPEAT_ALTERNATE = 1,  // the pictures alternate until a stop lands on the decision
  REPEAT_RESULT = 2,     // the result's sound, then a won repeat's prize becomes the win
  REPEAT_END = 3,        // START given back; the screen ends
};

// The screen's sub-state: the step its sequence is at (a RepeatStep), the
// pending or won repeat, and the alternating pictures; tests read it through
// GetRepeatFeatureState.
struct RepeatFeatureState {
  StateVar sequence;
  GameTimer phaseTimer;
  GameTimer lampTimer;
  bool offerRepeat = false;
  // The maximum prize the won repeat has moved out of JACKPOT, 0 before.
  // Once moved it stays won at that prize until the stake taking pays it: a
  // refused stake sends the game back to wait for credit, and the screen that
  // opens again must neither decide afresh on the reduced JACKPOT, nor move
  // the money twice, nor lose the win.
  int32_t fundedPrize = 0;
  bool stopRequested = false;
  bool phase = false;  // the repeat picture is shown
};
const RepeatFeatureState& GetRepeatFeatureState();
