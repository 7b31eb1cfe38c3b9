/*
 * Defines the flow's shared variables and timers with their starting values, and arms the idle
 * timer from the cabinet's time-out.
 */
#include "game/common/game_state.h"

#include "hostlink/cabinet_interface.h"

int32_t WinChoice = 2;
uint8_t BigWinFound = 0;
int32_t BigWinAmount = 0;
uint8_t SpaceStartRequest = 0;

GameTimer IdleExitTimer;
GameTimer StartGapTimer;
GameTimer SecondScreenModeTimer(10.0f);
GameTimer CountUpTimer;
GameTimer WinFlashTimer;
GameTimer BigWinShakeTimer(2.5f);
GameTimer CollectWaitTimer(kCollectWaitSeconds);
InfoTextShift InfoTextOffset;

namespace {

int32_t resultGrid[9] = {};

}  // namespace

int32_t* GetResultGrid() { return resultGrid; }

void ArmIdleTimer() {
  CabinetInterface* cabinet = GetCabinetInterface();
  // Without a cabinet the time-out counts as 0, which the next line turns into 3600 s, so the
  // timer is not started with 0.
  int32_t seconds = cabinet ? cabinet->GetIdleTimeout(cabinet->CanAffordStake()) : 0;
  if (seconds == 0) seconds = 3600;
  IdleExitTimer.Start(static_cast<float>(seconds));
}
