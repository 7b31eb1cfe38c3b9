// The main game state machine: every game is a walk through these states,
// from waiting for credit through taking the stake, deciding the outcome,
// spinning and showing the win to settling it with the cabinet. The engine
// calls its step, UpdateMainGame (engine/core/game_hooks.h), once a
// frame; the state itself is the engine's GameState. The program needs only
// the game library linked and the cabinet interface built before the engine
// starts: the first step opens the game. Main thread only, except
// RequestQuit (game/quit_request.h).
#pragma once

#include <cstdint>

#include "engine/base/timers.h"
#include "game/quit_request.h"

// Values of GameState; 1, 8 and 14 are not used.
enum MainGameState : uint16_t {
  MG_OPEN = 0,
  MG_SELECTMODE = 2,
  MG_OPENDONE = 3,
  MG_SIMULATION = 4,
  MG_WAITCREDIT = 5,
  MG_WAITSTART = 6,
  MG_REPEAT = 7,
  MG_TAKECREDIT = 9,
  MG_PREDET = 10,
  MG_SPIN = 11,
  MG_GAMBLECHECK = 12,
  MG_SHOWLINES = 13,
  MG_BIGWINSHAKE = 15,
  MG_FEATURESELECT = 16,
  MG_GLINTROCKBONUS = 17,
  MG_PICKAREEL = 18,
  MG_POTSBONUS = 19,
  MG_FEATUREDONE = 20,
  MG_OFFERCOLLECT = 21,
  MG_TIDYUP = 22,
  MG_PAYOUT = 23,
  MG_SETTLE = 24,
  MG_WAITCOLLECT = 25,
  MG_COUNTUP = 26,
  MG_HELP = 27,
  MG_BIGWINANIM = 28,
  MG_QUIT = 29,
};

// 0: the collect-or-transfer offer waits; 1: collect; 2: keep the win on the
// bank and play on (also when no offer is made).
extern int32_t WinChoice;
extern uint8_t BigWinFound;
extern int32_t BigWinAmount;
// The space bar's start request while waiting; cleared when a game settles.
extern uint8_t SpaceStartRequest;

extern GameTimer IdleExitTimer;
extern GameTimer StartGapTimer;
extern GameTimer SecondScreenModeTimer;
extern GameTimer CountUpTimer;
extern GameTimer WinFlashTimer;
extern GameTimer BigWinShakeTimer;
// How long a collect may be paid out before the game stops waiting for it,
// in seconds of frames.
extern GameTimer CollectWaitTimer;
inline constexpr float kCollectWaitSeconds = 120.0f;

// The nine symbols the next spin stops on, cell = row x 3 + reel.
int32_t* GetResultGrid();

// IdleExitTimer := the cabinet's idle time-out for the current credit (3600 s
// when the cabinet gives 0), from 0.
void ArmIdleTimer();
// The big-win test of the gamble check: true (and the state moves to the
// reel shake) when the win counts as big.
bool CheckBigWin(int32_t win);
void StartReelShake();
void StopReelShake();
void UpdateReelShake(float t);

// The count-up of MG_COUNTUP: phase 0 to 3, what is left to count, the last
// tick's step, and the bank display's flash phase.
struct CountUpState {
  int32_t phase = 0;
  int32_t remaining = 0;
  int32_t step = 0;
  uint8_t bankShown = 1;
};
const CountUpState& GetCountUpState();
// The amount one count-up tick counts when `remaining` pence are left.
int32_t CountUpStep(int32_t remaining);

// The three sounds of the flow, loaded when the game opens.
void LoadMainGameSounds();
void ReleaseMainGameSounds();
