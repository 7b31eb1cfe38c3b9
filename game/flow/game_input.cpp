/*
 * Steers key presses and touches to the code that owns the current main state. Keys go to the
 * waiting handler in the two waiting states and to the playing handler in the rest, and both offer
 * the key to the arrow handling first. Touches are matched to the main window, then passed to the
 * screen that the state shows. Starting a game is only requested here, through SpaceStartRequest,
 * while autoplay, bank and mode changes take effect in the handler itself.
 */
#include "game/flow/game_input.h"

#include "engine/core/engine.h"
#include "engine/core/game_hooks.h"
#include "engine/files/log_file.h"
#include "engine/files/trace.h"
#include "engine/graphics/buttons.h"
#include "engine/graphics/sprites.h"
#include "engine/render/render_target.h"
#include "game/common/game_state.h"
#include "game/common/sprite_ids.h"
#include "game/common/stake_index.h"
#include "game/features/big_win.h"
#include "game/features/glintrock_bonus.h"
#include "game/features/pick_a_reel.h"
#include "game/flow/credit.h"
#include "game/flow/dashboard_buttons.h"
#include "game/flow/demo_menu.h"
#include "game/reels/game_reels.h"
#include "game/reels/reel_set.h"
#include "game/screens/info_pages.h"
#include "game/simulation/simulation.h"
#include "game/winshow/win_show.h"
#include "gamemath/category.h"
#include "gamemath/compensation.h"
#include "gamemath/game_config.h"
#include "hostlink/cabinet_interface.h"

namespace {

// In pence: 2000 is the 20 pounds that the C key's log line names, so the two must change
// together.
constexpr int32_t kKeyCashPence = 2000;
constexpr int32_t kKeyCompFeed = 49000000;

// True means the key was an arrow and is used up, so both callers return before their own keys are
// tried.
bool MoveInfoText(uint32_t key) {
  switch (key) {
    case KEY_LEFT:
      --InfoTextOffset.x;
      return true;
    case KEY_UP:
      --InfoTextOffset.y;
      return true;
    case KEY_RIGHT:
      ++InfoTextOffset.x;
      return true;
    case KEY_DOWN:
      ++InfoTextOffset.y;
      return true;
    default:
      return false;
  }
}

}  // namespace

void OnMainGameKey(uint32_t key) {
  const uint16_t state = GameState.current;
  if (state == MG_WAITCREDIT || state == MG_WAITSTART)
    OnWaitKey(key);
  else
    OnPlayKey(key);
}

void OnWaitKey(uint32_t key) {
  CabinetInterface* cabinet = GetCabinetInterface();
  if (MoveInfoText(key)) return;
  // The money keys are for the cabinet's test mode: on a cabinet in play a
  // keyboard must not add money, clear the bank or open the prize limit.
  const bool testMode = cabinet && cabinet->IsTestMode();
  // testMode is true only when there is a cabinet, so the money keys below use the pointer without
  // another null check. Outside test mode they break instead of returning, and so reach the trace
  // line like an unbound key.
  switch (key) {
    case KEY_SPACE:
      if (cabinet && cabinet->CanAffordStake()) {
        GameLog.Printf("KEYBOARD PRESS - SPACE = GAME STARTED\n");
        SpaceStartRequest = 1;
        // With games left in a counted autoplay, starting by hand also switches autoplay on again.
        if (GetAutoplayGames() > 0 && AutoplayUsesCounter()) SetAutoplayOn(true);
      }
      return;
    case KEY_A:
      if (IsAutoplayOn()) {
        GameLog.Printf("KEYBOARD PRESS - A = AUTOPLAY CANCELLED\n");
        SetAutoplayOn(false);
      } else {
        GameLog.Printf("KEYBOARD PRESS - A = AUTOPLAY STARTED\n");
        SetAutoplayOn(true);
        SetAutoplayGames(kEndlessAutoplayGames);
      }
      return;
    case KEY_C:
      if (!testMode) break;
      GameLog.Printf(
          "KEYBOARD PRESS - C = \xA3"
          "20 CASH ADDED TO BANK\n");
      cabinet->AddWin(kKeyCashPence);
      return;
    case KEY_J:
      if (!testMode) break;
      // The feed goes to the balance of the stake selected now; in other categories the key is
      // used up without effect.
      if (GetMachineCategory() == CATEGORY_C) AddToComp(kKeyCompFeed, GetStakeIndex());
      return;
    case KEY_R:
      if (!testMode) break;
      GameLog.Printf("KEYBOARD PRESS - R = BANK CLEARED\n");
      // Adding the negated balance empties the bank: with 1500 in it, the call adds -1500.
      cabinet->AddWin(-cabinet->GetBank());
      return;
    case KEY_S:
      GameLog.Printf("KEYBOARD PRESS - S = STAKE CHANGED\n");
      IncrementStakeOffset();
      return;
    default:
      break;
  }
  TraceLog("Key = %x\n", key);
}

void OnPlayKey(uint32_t key) {
  if (MoveInfoText(key)) return;
  if (key == KEY_SPACE) {
    // The first press during a counted autoplay only ends the autoplay and returns, leaving the
    // reels to run. With the count at 0, the next press gets through to the slam stop.
    if (GetAutoplayGames() > 0 && AutoplayUsesCounter()) {
      SetAutoplayOn(false);
      SetAutoplayGames(0);
      return;
    }
    GameLog.Printf("KEYBOARD PRESS - SPACE = SLAM STOP\n");
    // The press is logged in any playing state, but reels are stopped only during the spin, and
    // those already at rest are left alone.
    if (GameState.current == MG_SPIN) {
      ReelSet& reels = GetReelSet(GetReelSetIndex());
      for (int32_t reel = 0; reel < 3; ++reel)
        if (reels.IsReelSpinning(reel)) reels.StopReel(reel, 1);
    }
  } else if (key == KEY_A && IsAutoplayOn()) {
    GameLog.Printf("KEYBOARD PRESS - A = AUTOPLAY CANCELLED\n");
    SetAutoplayOn(false);
  }
}

void OnWaitClick(int x, int y) {
  if (GameState.current == MG_SELECTMODE) {
    if (HitTestButtons(BTN_PLAYGAME, x, y)) {
      GameState.Set(MG_OPENDONE);
    } else if (HitTestButtons(BTN_SIMULATE, x, y)) {
      EnableSprites(kSimulateButtonSprite, false);
      EnableSprites(kPlayGameButtonSprite, false);
      GameState.Set(MG_SIMULATION);
    }
  }
  // The demo menu is offered the click in all three states, even when a button above has just
  // changed the state.
  OnDemoMenuClick(x, y);
}

void OnMainGameClick(WindowHandle window, int x, int y) {
  // The coordinates belong to the window that was pressed, so a press on another window must not
  // be tested against this one's layout.
  if (window != GetRenderTargetWindow(0)) return;
  const uint16_t state = GameState.current;
  switch (state) {
    case MG_SELECTMODE:
    case MG_WAITCREDIT:
    case MG_WAITSTART:
      OnWaitClick(x, y);
      break;
    case MG_SHOWLINES:
      OnShowLinesClick(x, y);
      break;
    case MG_HELP:
      OnInfoPagesClick(x, y);
      break;
    case MG_PICKAREEL:
      OnPickAReelClick(x, y);
      break;
    case MG_BIGWINANIM:
      // The position is not looked at: a press anywhere skips the animation.
      SkipBigWin();
      break;
    case MG_GLINTROCKBONUS:
      OnGlintrockBonusClick(x, y);
      break;
    case MG_SIMULATION:
      OnSimulationFinishClick(x, y);
      break;
    default:
      // The other states take no touches. A box that waits for a press would
      // stop a cabinet's game: an unknown state is only logged.
      if (state > MG_QUIT) GameLog.Printf("Onclick Game state unknown: UNKNOWN STATE %d\n", state);
      break;
  }
}

void OnMainGameDrag(WindowHandle, int, int, int, int) {}
