/*
 * Turns presses, whether on the screen or on the cabinet's keys, into state changes, autoplay
 * switches and cabinet calls. UpdateDashboardButtons decides for the current state which rows are
 * enabled and lit, and the dashboard handlers other than HELP test that light before they act, so
 * the light is a gate as well as a picture. PollCabinetKeys reads the physical inputs through a
 * small key table and calls the key handlers, some of which pass the press on to the screen
 * handler and some the other way round. Both paths share GameState, the autoplay flag and the
 * autoplay count.
 */
#include "game/flow/dashboard_buttons.h"

#include <memory>

#include "engine/audio/sound.h"
#include "engine/core/engine.h"
#include "engine/files/log_file.h"
#include "engine/graphics/bitmap_font.h"
#include "engine/graphics/buttons.h"
#include "engine/graphics/sprites.h"
#include "engine/render/screen.h"
#include "game/common/autoplay.h"
#include "game/common/game_state.h"
#include "game/common/sprite_ids.h"
#include "game/common/stake_index.h"
#include "game/dashboard/dashboard.h"
#include "game/dashboard/dashboard_messages.h"
#include "game/features/repeat_feature.h"
#include "game/flow/credit.h"
#include "game/flow/demo_menu.h"
#include "game/screens/info_pages.h"
#include "game/screens/paytable_display.h"
#include "gamemath/category.h"
#include "hostlink/cabinet_interface.h"

namespace {

constexpr float kHighlightSeconds = 0.25f;
constexpr float kPressHighlight = 0.1f;
constexpr uint16_t kStartBlinkPhase = 4;

// The rows in table order: a row's index is its ButtonId.
Button exitRow(292, 676, OnExitButton, kExitButtonSprite, kExitButtonSprite + 1, -1, kHighlightSeconds, 0);
Button helpRow(920, 2, OnHelpButton, kHelpButtonSprite, kHelpButtonSprite + 1, -1, kHighlightSeconds, 0);
Button stakeRow(737, 676, OnStakeButton, kStakeButtonSprite, kStakeButtonSprite + 1, -1, kHighlightSeconds,
                0);
Button transferRow(516, 676, OnTransferButton, kTransferButtonSprite, kTransferButtonSprite + 1, -1,
                   kHighlightSeconds, 0);
Button gambleRow(211, 676, OnGambleButton, -1, -1, -1, kHighlightSeconds, 0);
Button autoplayRow(849, 676, OnAutoplayButton, kAutoplayButtonSprite, kButtonOnSpriteFaded,
                   kButtonOnSpriteFaded, kHighlightSeconds, 0);
Button collectRow(404, 676, OnCollectButton, kCollectButtonSprite, kCollectButtonSprite + 1, -1,
                  kHighlightSeconds, 0);
Button startRow(962, 676, OnStartButton, kStartButtonSprite, kStartButtonSprite + 1, -1, kHighlightSeconds,
                0);
Button infoNextRow(959, 578, 78, 42, nullptr, 0);
Button infoPrevRow(325, 578, 78, 42, nullptr, 0);
Button infoExitRow(956, 118, 103, 46, nullptr, 0);
Button offerCollectRow(504, 430, 140, 83, OnWinChoiceButton, 0);
Button offerTransferRow(728, 430, 140, 83, OnWinChoiceButton, 0);
Button demoOpenRow(1294, 0, 71, 71, OnDemoMenuButton, 0);
Button demoCloseRow(1040, 550, 152, 44, OnDemoMenuButton, 0);
Button addCreditRow(106, 668, 213, 71, OnAddCreditButton, 0);
Button simulateRow(426, 320, OnSimulateButton, kSimulateButtonSprite, -1, -1, kHighlightSeconds, 0);
Button screenRow(0, 0, 1365, kWindowHeight, OnScreenAreaButton, 0);
Button playGameRow(675, 320, OnPlayGameButton, kPlayGameButtonSprite, -1, -1, kHighlightSeconds, 0);

// One physical key. The input reports only closed or open, so latched marks a closure already
// dealt with and keeps a held key from firing again.
struct KeyBinding {
  int32_t button;
  bool (*handler)();
  uint8_t enabled;
  uint8_t latched;
};

// Table order is polling order, so START wins when several keys are closed together. START must
// stay in row 0, because PollCabinetKeys takes that row directly. The row with the null handler
// ends the loops.
KeyBinding keyBindings[] = {
    {BTN_START, OnStartKey, 1, 0}, {BTN_COLLECT, OnCollectKey, 1, 0},
    {BTN_STAKE, OnStakeKey, 1, 0}, {BTN_TRANSFER, OnTransferKey, 1, 0},
    {-1, nullptr, 0, 0},
};
// Four keys and the end row; the loops stop at whichever of the two limits comes first.
constexpr int kMaxKeyRows = 5;

CabinetInterface* Cabinet() { return GetCabinetInterface(); }

void Click() { PlayButtonClick(); }
void Highlight(int row) { StartButtonHighlight(row, kPressHighlight); }

uint16_t MainState() { return GameState.current; }

// The count is tested first so that stakes[1] is read only when there is a second stake. The other
// half covers stepping back: the balance pays for the first stake and another one is selected now.
bool OtherStakeChoosable(CabinetInterface& cabinet) {
  const int32_t* stakes = GetStakeList();
  const int32_t balance = cabinet.GetBalance();
  return (StakeCount() > 1 && balance > stakes[1]) || (balance >= stakes[0] && GetStakeIndex() != 0);
}

// In bank play the row is disabled, not just unlit. EnableDashboardButtons enables it again on
// each pass through the waiting states, so this must run after that call.
void LightTransfer(CabinetInterface& cabinet) {
  if (cabinet.IsBankPlay()) {
    DisableButton(BTN_TRANSFER);
  } else if (cabinet.CanTransfer()) {
    SetButtonOn(BTN_TRANSFER);
  } else {
    SetButtonOff(BTN_TRANSFER);
  }
}

// After a collect was asked for, the game waits for the pay-out in
// MG_WAITCOLLECT; with nothing to pay it waits for credit again.
void AfterCollect(bool paying) {
  // The timer is armed before the state changes, so MG_WAITCOLLECT starts with its time limit
  // already running.
  if (paying) {
    CollectWaitTimer.Start(kCollectWaitSeconds);
    GameState.Set(MG_WAITCOLLECT);
  } else {
    GameState.Set(MG_WAITCREDIT);
  }
}

}  // namespace

void OnExitButton(int row, int, int) {
  if (!IsButtonLit(row)) return;
  Highlight(row);
  Click();
  GameState.Push(MG_QUIT);
}

void OnHelpButton(int, int, int) {
  GameLog.Printf("HELP PRESSED\n");
  OpenInfoPages();
  GameState.Push(MG_HELP);
  Click();
}

// The key handler does the work for both inputs, so a stake change behaves the same from the
// screen and from the cabinet.
void OnStakeButton(int row, int, int) {
  if (IsButtonLit(row)) OnStakeKey();
}

void OnTransferButton(int row, int, int) {
  CabinetInterface* cabinet = Cabinet();
  if (!IsButtonLit(row) || !cabinet) return;
  Highlight(row);
  GameLog.Printf("TRANSFER BUTTON PRESSED\n");
  // With an empty bank nothing is transferred, but the press still clicks and takes the
  // insert-credit picture off.
  if (cabinet->GetBank() != 0) cabinet->TransferBankToCredit();
  Click();
  HideInsertCreditAnim();
  GameLog.Printf("TRANSFER COMPLETE\n");
}

void OnGambleButton(int row, int, int) {
  if (!IsButtonLit(row)) return;
  const bool enabled = ToggleGamble();
  Click();
  GameLog.Printf(enabled ? "GAMBLE BUTTON ENABLED\n" : "GAMBLE BUTTON DISABLED\n");
}

void OnAutoplayButton(int row, int, int) {
  if (!IsButtonLit(row)) return;
  Highlight(row);
  ToggleAutoplay();
  Click();
}

// The light is tested before the rows are disabled, and the rows are disabled before the pay-out
// is requested, so no further dashboard press comes in between. Autoplay is cleared as well, or
// the next wait for a start would go on playing. CollectBank's answer then picks the state to wait
// in.
void OnCollectButton(int row, int, int) {
  if (!IsButtonLit(row)) return;
  DisableDashboardButtons();
  SetAutoplayGames(0);
  SetAutoplayOn(false);
  SetAutoplayStoppedSprites();
  GameLog.Printf("PAY BANK BUTTON PRESSED\n");
  Highlight(row);
  Click();
  AfterCollect(CollectBank());
  GameLog.Printf("BANK PAID\n");
}

// One button with two jobs: while autoplay runs, a press only stops it and no stake is taken;
// otherwise it starts a game through MG_TAKECREDIT.
void OnStartButton(int row, int, int) {
  if (!IsButtonLit(row)) return;
  Highlight(row);
  if (IsAutoplayOn()) {
    SetAutoplayOn(false);
    SetAutoplayGames(0);
    SetButtonOff(row);
    SetAutoplayStoppedSprites();
    return;
  }
  PlaySpinButtonSound();
  GameState.Set(MG_TAKECREDIT);
  GameLog.Printf("START PRESSED\n");
  CabinetInterface* cabinet = Cabinet();
  // In bank play a count that is already set turns this start into an autoplay run: with 5 games
  // counted, the flag goes on and the log reads "Autoplay 5 games".
  if (cabinet && cabinet->IsBankPlay() && GetAutoplayGames() >= 1 && !IsAutoplayOn()) {
    GameLog.Printf("Autoplay %d games\n", GetAutoplayGames());
    SetAutoplayOn(true);
  }
}

// Stores 1 for collect and 2 for transfer, then shuts both rows, so an offer gets a single answer
// and a second press cannot overwrite it.
void OnWinChoiceButton(int row, int, int) {
  if (!IsButtonLit(row)) return;
  WinChoice = row == BTN_OFFERCOLLECT ? 1 : 2;
  DisableButton(BTN_OFFERCOLLECT);
  DisableButton(BTN_OFFERTRANSFER);
  SetButtonOff(BTN_OFFERCOLLECT);
  SetButtonOff(BTN_OFFERTRANSFER);
}

void OnAddCreditButton(int, int, int) { GameLog.Printf("ADD CREDIT FUNCTION CALLED\n"); }

void OnSimulateButton(int, int, int) { GameState.Push(MG_SIMULATION); }

void OnPlayGameButton(int, int, int) { GameState.Set(MG_OPENDONE); }

void OnScreenAreaButton(int, int, int) {}

// The same physical button serves two screens, so the state picks the handler. In other states it
// returns false and the poller shows no highlight.
bool OnStartKey() {
  if (!IsButtonLit(BTN_START)) return false;
  if (MainState() == MG_WAITSTART) {
    OnStartButton(BTN_START, 0, 0);
    return true;
  }
  if (MainState() == MG_REPEAT) {
    OnRepeatStartButton(BTN_START, 0, 0);
    return true;
  }
  return false;
}

bool OnCollectKey() {
  CabinetInterface* cabinet = Cabinet();
  // The null test comes first because the calls after it use the pointer. The input is read here
  // again, so a call from elsewhere does nothing unless the key is really closed.
  if (!cabinet || !cabinet->CanCollect() || !IsButtonLit(BTN_COLLECT) || !PollButtonInput(BTN_COLLECT))
    return false;
  GameLog.Printf("DO COLLECT FUNCTION CALLED\n");
  Click();
  const bool paying = CollectBank();
  SetButtonOff(BTN_COLLECT);
  AfterCollect(paying);
  GameLog.Printf("BANK PAID\n");
  return true;
}

bool OnStakeKey() {
  if (!IsButtonLit(BTN_STAKE)) return false;
  GameLog.Printf("CHANGE STAKE FUNCTION CALLED - MENU OPENING\n");
  Highlight(BTN_STAKE);
  SetButtonOn(BTN_STAKE);
  Click();
  // The offset moves first, so the paytable is reset with the new stake already selected.
  IncrementStakeOffset();
  ResetPaytableDisplay();
  return true;
}

bool OnTransferKey() {
  const uint16_t state = MainState();
  // The poller also runs in MG_REPEAT, where a transfer must not happen, so the state is checked
  // here too.
  if (!IsButtonLit(BTN_TRANSFER) || (state != MG_WAITSTART && state != MG_WAITCREDIT)) return false;
  OnTransferButton(BTN_TRANSFER, 0, 0);
  return true;
}

// Works in two passes: keys seen open are unlatched in every state, then one fresh press may fire.
// A START held for ten updates fires in the first, is skipped as latched in the other nine, and
// can fire again only after an update has seen it open.
void PollCabinetKeys() {
  for (int i = 0; i < kMaxKeyRows && keyBindings[i].handler; ++i) {
    KeyBinding& k = keyBindings[i];
    if (k.enabled && k.latched && !PollButtonInput(k.button)) k.latched = 0;
  }
  const uint16_t state = MainState();
  if (state == MG_WAITSTART || state == MG_WAITCREDIT || state == MG_REPEAT) {
    for (int i = 0; i < kMaxKeyRows && keyBindings[i].handler; ++i) {
      KeyBinding& k = keyBindings[i];
      if (!k.enabled || k.latched || !IsButtonEnabled(k.button) || !IsButtonLit(k.button) ||
          !PollButtonInput(k.button))
        continue;
      // The highlight is given only when the handler acted.
      if (k.handler()) SetButtonHighlight(k.button, true);
      // Latched even when the handler refused; otherwise a held key would be tried again on every
      // update.
      k.latched = 1;
      // One key per call, since the handler may have changed the state that this loop was entered
      // for. Another closed key stays unlatched and can have its turn in a later call.
      break;
    }
    return;
  }
  // Outside the waiting states a game is in progress, so START can only end autoplay; the current
  // game is left to finish.
  KeyBinding& start = keyBindings[0];
  if (!start.latched && PollButtonInput(BTN_START) && IsAutoplayOn() && IsButtonLit(BTN_START)) {
    SetAutoplayGames(0);
    SetAutoplayOn(false);
    SetButtonOff(BTN_START);
    // Without this latch the same long press would count as a new START on reaching MG_WAITSTART
    // and take another stake.
    start.latched = 1;
    SetAutoplayStoppedSprites();
  }
}

bool IsCabinetKeyLatched(int32_t button) {
  for (int i = 0; i < kMaxKeyRows && keyBindings[i].handler; ++i)
    if (keyBindings[i].button == button) return keyBindings[i].latched != 0;
  return false;
}

void LatchCabinetKey(int32_t button) {
  for (int i = 0; i < kMaxKeyRows && keyBindings[i].handler; ++i)
    if (keyBindings[i].button == button) keyBindings[i].latched = 1;
}

void ResetCabinetKeys() {
  for (int i = 0; i < kMaxKeyRows && keyBindings[i].handler; ++i) {
    keyBindings[i].enabled = 1;
    keyBindings[i].latched = 0;
  }
}

// Messages are updated even without a cabinet, but the lights need its answers and are then left
// alone. Enabling and lighting are separate: the key poller wants both before it fires a key.
void UpdateDashboardButtons(float dt) {
  UpdateDashboardMessages(dt);
  CabinetInterface* cabinet = Cabinet();
  if (!cabinet) return;
  switch (MainState()) {
    case MG_WAITCREDIT:
      EnableDashboardButtons();
      // Once the stake is covered, WaitCredit moves the game on, so the lights are left for the
      // next state to set.
      if (cabinet->CanAffordStake()) return;
      SetButtonOn(BTN_EXIT);
      SetButtonOn(BTN_HELP);
      if (OtherStakeChoosable(*cabinet)) SetButtonOn(BTN_STAKE);
      if (cabinet->CanCollect()) SetButtonOn(BTN_COLLECT);
      SetButtonOn(BTN_GAMBLE);
      SetButtonOff(BTN_AUTOPLAY);
      LightTransfer(*cabinet);
      SetButtonOff(BTN_START);
      break;
    case MG_WAITSTART:
      EnableDashboardButtons();
      // With autoplay on, only AUTOPLAY and START are lit here, as both can stop the run. The rows
      // that MG_TAKECREDIT turned off on entry stay off between the games.
      if (IsAutoplayOn()) {
        SetButtonOn(BTN_AUTOPLAY);
        SetButtonOn(BTN_START);
        return;
      }
      SetButtonOn(BTN_EXIT);
      SetButtonOn(BTN_HELP);
      if (OtherStakeChoosable(*cabinet))
        SetButtonOn(BTN_STAKE);
      else
        SetButtonOff(BTN_STAKE);
      if (cabinet->CanCollect())
        SetButtonOn(BTN_COLLECT);
      else
        SetButtonOff(BTN_COLLECT);
      LightTransfer(*cabinet);
      SetButtonOn(BTN_GAMBLE);
      SetButtonOn(BTN_AUTOPLAY);
      // Blinking marks the game as ready for a press; during autoplay the same button is lit
      // steadily.
      SetButtonBlink(BTN_START, kStartBlinkPhase);
      break;
    case MG_REPEAT:
      EnableDashboardButtons();
      // Only START is lit, because it is the key that runs the repeat.
      for (int row : {BTN_EXIT, BTN_HELP, BTN_COLLECT, BTN_TRANSFER, BTN_AUTOPLAY, BTN_STAKE})
        SetButtonOff(row);
      SetButtonOn(BTN_START);
      break;
    case MG_TAKECREDIT:
      // Only in the update that entered the state: the entry belongs to this
      // rule here, and to the states' own handlers everywhere else.
      if (!GameState.Entered()) return;
      EnableDashboardButtons();
      for (int row : {BTN_EXIT, BTN_HELP, BTN_STAKE, BTN_COLLECT, BTN_TRANSFER, BTN_START}) SetButtonOff(row);
      SetButtonOn(BTN_GAMBLE);
      if (IsAutoplayOn()) {
        SetButtonOn(BTN_AUTOPLAY);
        SetButtonOn(BTN_START);
      } else {
        SetButtonOff(BTN_AUTOPLAY);
      }
      break;
    case MG_OFFERCOLLECT:
      // The whole dashboard is shut so that only the two offer rows can answer. They must be lit
      // as well as enabled, since OnWinChoiceButton ignores an unlit row.
      DisableDashboardButtons();
      EnableButton(BTN_OFFERCOLLECT);
      EnableButton(BTN_OFFERTRANSFER);
      SetButtonOn(BTN_OFFERCOLLECT);
      SetButtonOn(BTN_OFFERTRANSFER);
      break;
    default:
      break;
  }
}

void EnableDashboardButtons() {
  // Relies on the ids from BTN_EXIT to BTN_START being consecutive, as in the table above; a row
  // inserted between them would be switched along with the dashboard.
  for (int row = BTN_EXIT; row <= BTN_START; ++row) EnableButton(row);
}

void DisableDashboardButtons() {
  for (int row = BTN_EXIT; row <= BTN_START; ++row) DisableButton(row);
}

// Asks for the whole bank in one call: a bank of 250 leads to Collect(250) and true. An empty
// bank, a cabinet that cannot collect or no cabinet gives false, and the callers go to
// MG_WAITCREDIT instead of waiting for money. The insert-credit picture goes off in each case.
bool CollectBank() {
  CabinetInterface* cabinet = Cabinet();
  bool asked = false;
  if (cabinet) {
    const int32_t bank = cabinet->GetBank();
    if (bank > 0 && cabinet->CanCollect()) {
      cabinet->Collect(bank);
      asked = true;
    }
  }
  HideInsertCreditAnim();
  return asked;
}
