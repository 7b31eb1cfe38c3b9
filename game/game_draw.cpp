// The game's drawing hooks in the form they have until the reels, the
// dashboard's displays and the big-win celebration draw themselves: the
// button rows (whose drawing also carries their lamps to the cabinet) and
// the insert-credit picture.
#include "engine/core/game_hooks.h"
#include "game/credit.h"
#include "game/dashboard_buttons.h"

void DrawMainGame() {
  DrawDashboardButtons(0);
  DrawInsertCreditAnim();
}

void DrawReels(std::uint8_t) {}

void DrawBigWinAmount() {}

bool BigWinAmountPending() { return false; }
