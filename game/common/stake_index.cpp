#include "game/common/stake_index.h"

#include "engine/files/log_file.h"
#include "gamemath/category.h"
#include "gamemath/compensation.h"
#include "gamemath/planet_pots.h"
#include "hostlink/cabinet_interface.h"

namespace {

int32_t stakeIndex = 1;
int32_t gameWin = 0;

// The game mathematics read the index where it is kept; pointing them at it
// at static construction puts it in force wherever this file is linked.
const bool sourceInstalled = (SetStakeIndexSource(&stakeIndex), true);

}  // namespace

int32_t GetStakeIndex() { return stakeIndex; }

int32_t* GetGameWin() { return &gameWin; }

void KeepShownWin(int32_t win) {
  if (CabinetInterface* cabinet = GetCabinetInterface()) cabinet->NoteDecidedWin(win);
}

void IncrementStakeOffset() {
  CabinetInterface* cabinet = GetCabinetInterface();
  if (!cabinet) return;
  GameLog.Printf("INCREMENT STAKE OFFSET - INITIAL STAKE %d\n", cabinet->GetStake());
  const int32_t* stakes = GetStakeList();
  const int32_t count = StakeCount();
  do {
    stakeIndex = (stakeIndex + 1) % count;
    if (stakeIndex < 0) stakeIndex += count;
    cabinet->SetStake(stakes[stakeIndex]);
  } while (cabinet->GetBalance() < stakes[stakeIndex] && stakeIndex != 0);
  SyncStakeOffset();
  // The stake's pots hold at least what its first game tops them up to before anything can be
  // won: without kept balances a stake not yet played starts them at nothing, and they would
  // show that until its first game.
  if (PotsExist()) TopUpPots();
  GameLog.Printf("STAKE OFFSET NOW %d, STAKE = %d\n", stakeIndex, cabinet->GetStake());
}

void SyncStakeOffset() {
  CabinetInterface* cabinet = GetCabinetInterface();
  if (!cabinet) return;
  const int32_t* stakes = GetStakeList();
  const int32_t count = StakeCount();
  const int32_t stake = cabinet->GetStake();
  for (int32_t i = 0; i < count; ++i) {
    if (stakes[i] == stake) {
      stakeIndex = i;
      return;
    }
  }
  GameLog.Printf("STAKE OFFSET ERROR %d, STAKE = %d\n", stakeIndex, stake);
  stakeIndex = 0;
  cabinet->SetStake(stakes[0]);
  GameLog.Printf("STAKE OFFSET NOW %d, STAKE = %d\n", stakeIndex, cabinet->GetStake());
}
