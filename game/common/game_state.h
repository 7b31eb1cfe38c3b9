// The names the game's modules share about the flow: the values of the
// engine's GameState, the flow's globals and timers, the decided grid and the
// help texts' shift. The state machine (game/flow/main_game.h) owns their
// meaning; the screens below it read and set them here, so that none of them
// includes the state machine. Main thread only.
#pragma once

#include <cstdint>

#include "engine/base/timers.h"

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
// IdleExitTimer := the cabinet's idle time-out for the current credit (3600 s
// when the cabinet gives 0), from 0.
void ArmIdleTimer();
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

// The help texts' shift, moved by the arrow keys.
struct InfoTextShift {
  int32_t x = 0;
  int32_t y = 0;
};
extern InfoTextShift InfoTextOffset;
