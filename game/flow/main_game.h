// The main game state machine: every game is a walk through these states,
// from waiting for credit through taking the stake, deciding the outcome,
// spinning and showing the win to settling it with the cabinet. The engine
// calls its step, UpdateMainGame (engine/core/game_hooks.h), once a
// frame; the state itself is the engine's GameState, its values and the
// flow's shared globals are in game/common/game_state.h. The program needs only
// the game library linked and the cabinet interface built before the engine
// starts: the first step opens the game. It stands above its handlers (the
// open, credit, buttons, input and drawing), none of which includes it.
// Main thread only, except RequestQuit (game/quit_request.h).
#pragma once

#include <cstdint>

#include "game/common/game_state.h"
#include "game/quit_request.h"

// The big-win test of the gamble check: true (and the state moves to the
// reel shake) when the win counts as big.
bool CheckBigWin(int32_t win);
void StartReelShake();
void StopReelShake();
void UpdateReelShake(float t);

// The count-up's phases in MG_COUNTUP, in order.
enum CountUpPhase : int32_t {
  COUNTUP_START = 0,  // the bank display takes over, the count-up sound starts
  COUNTUP_TICK = 1,   // each tick moves a step of the win from the win display to the bank's
  COUNTUP_FLASH = 2,  // the bank's value flashes
  COUNTUP_DONE = 3,   // on to MG_SETTLE
};

// The count-up of MG_COUNTUP: its phase (a CountUpPhase), what is left to
// count, the last tick's step, and the bank display's flash phase.
struct CountUpState {
  int32_t phase = COUNTUP_START;
  int32_t remaining = 0;
  int32_t step = 0;
  uint8_t bankShown = 1;
};
const CountUpState& GetCountUpState();
// The amount one count-up tick counts when `remaining` pence are left.
int32_t CountUpStep(int32_t remaining);
