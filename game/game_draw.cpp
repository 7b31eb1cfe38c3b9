// The game's drawing hooks in the form they have until the dashboard's
// displays and the big-win celebration draw themselves: the stopped reels'
// wild and animated cells over the sprites, the button rows (whose drawing
// also carries their lamps to the cabinet) and the insert-credit picture.
// The reels' own hook, DrawReels, is in game/game_reels.cpp.
#include "engine/core/game_hooks.h"
#include "game/credit.h"
#include "game/dashboard_buttons.h"

void DrawMainGame() {
  DrawReels(1);
  DrawDashboardButtons(0);
  DrawInsertCreditAnim();
}

void DrawBigWinAmount() {}

bool BigWinAmountPending() { return false; }
