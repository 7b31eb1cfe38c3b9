// The game's drawing hooks in the form they have until the dashboard's
// displays draw themselves: by state, the stopped reels' wild and animated
// cells over the sprites, the button rows (whose drawing also carries their
// lamps to the cabinet), the insert-credit picture, the help pages, the big
// win and the demo menu; then the second screen's background and paytable.
// The reels' own hook, DrawReels, is in game/game_reels.cpp.
#include "engine/core/engine.h"
#include "engine/core/game_hooks.h"
#include "engine/render/render_target.h"
#include "game/big_win.h"
#include "game/credit.h"
#include "game/dashboard_buttons.h"
#include "game/demo_menu.h"
#include "game/info_pages.h"
#include "game/main_game.h"
#include "game/paytable_display.h"

void DrawMainGame() {
  const uint16_t state = GameState.current;
  if (state == MG_HELP) {
    DrawInfoPages();
  } else if (state == MG_BIGWINANIM) {
    DrawReels(1);
    DrawDashboardButtons(0);
    DrawDemoMenu();
    DrawBigWin();
  } else {
    DrawReels(1);
    DrawDashboardButtons(0);
    DrawInsertCreditAnim();
    DrawDemoMenu();
  }
  if (state != MG_SIMULATION && GetScreenCount() > 1) {
    SelectRenderTarget(1);
    DrawSecondScreenBackground();
    DrawPaytable();
    SelectRenderTarget(0);
  }
}
