/*
 * Moves the game between waiting for credit, waiting for START and taking the stake, by setting
 * GameState. Enough credit leads from WaitCredit to the repeat screen when a repeat is offered,
 * otherwise to the wait for START. TakeCredit books a stake only after the host accepts it, then
 * goes on to a normal game or straight to the payout of a won repeat; a refusal leads back to
 * WaitCredit. Autoplay ties in by triggering TakeCredit from WaitStart and being counted down
 * there.
 */
#include "game/flow/credit.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/files/log_file.h"
#include "engine/files/meter_store.h"
#include "engine/graphics/buttons.h"
#include "engine/graphics/sprites.h"
#include "engine/render/screen.h"
#include "game/common/button_ids.h"
#include "game/common/game_state.h"
#include "game/common/meter_ids.h"
#include "game/common/sprite_ids.h"
#include "game/common/stake_index.h"
#include "game/dashboard/dashboard.h"
#include "game/features/repeat_feature.h"
#include "game/winshow/win_show.h"
#include "gamemath/category.h"
#include "gamemath/compensation.h"
#include "gamemath/game_config.h"
#include "gamemath/planet_pots.h"
#include "gamemath/random.h"
#include "hostlink/cabinet_interface.h"

InsertCreditAnim InsertCredit;
GameTimer InsertCreditTimer;
GameTimer InsertCreditStepTimer;

namespace {

constexpr const char* kLoopSound = "Sounds\\slowloop02.wav";
constexpr int32_t kBounceStep = 2;

// Counting mode limits by machine category.
constexpr int32_t kAutoplayCreditLimit[kCategoryCount] = {500, 500, 1000};
constexpr int32_t kAutoplayGameLimit[kCategoryCount] = {50, 50, 100};

// A category outside the tables falls back to row 0, so the limit arrays are never indexed out of
// range.
int32_t CategoryRow() {
  const int32_t c = GetMachineCategory();
  return c >= 0 && c < kCategoryCount ? c : 0;
}

// Each axis moves first and tests its edge afterwards, so the picture can pass an edge by a few
// pixels before the next step brings it back.
void StepBounce() {
  InsertCreditAnim& a = InsertCredit;
  // The picture without a bank bounds both pictures' sizes.
  if (a.movingRight) {
    a.x += kBounceStep;
    if (a.x >= kWindowWidth - GetSpriteWidth(kCreditNoBankSprite)) a.movingRight = false;
  } else {
    a.x -= kBounceStep;
    if (a.x < 0) a.movingRight = true;
  }
  if (a.movingDown) {
    a.y += kBounceStep;
    if (a.y >= kWindowHeight - GetSpriteHeight(kCreditNoBankSprite)) a.movingDown = false;
  } else {
    a.y -= kBounceStep;
    if (a.y < 0) a.movingDown = true;
  }
}

}  // namespace

// The start position is drawn over the whole window, not less the picture's size, so it can lie
// past the right or bottom limit; StepBounce then turns it at once and walks it back in.
void InitInsertCreditAnim() {
  InsertCredit.movingRight = CosmeticRandom.Random(2) != 0;
  InsertCredit.movingDown = CosmeticRandom.Random(2) != 0;
  InsertCredit.x = static_cast<int32_t>(CosmeticRandom.RandomReal(double{kWindowWidth}));
  InsertCredit.y = static_cast<int32_t>(CosmeticRandom.RandomReal(double{kWindowHeight}));
  InsertCredit.loopSound = LoadSoundClip(kLoopSound);
}

void DrawInsertCreditAnim() {
  if (InsertCredit.shown) DrawSprite(InsertCredit.sprite, InsertCredit.x, InsertCredit.y);
}

void HideInsertCreditAnim() { InsertCredit.shown = false; }

void WaitCredit(float dt) {
  CabinetInterface* cabinet = GetCabinetInterface();
  if (!cabinet) return;
  InsertCreditTimer.Advance(dt);
  if (cabinet->CanAffordStake()) {
    StopSoundClip(InsertCredit.loopSound);
    InsertCredit.shown = false;
    EnableSprites(kCreditNoBankSprite, false);
    // A won repeat whose stake was refused is still offered here, so the credit leads to its
    // screen again.
    GameState.Set(GetOfferRepeat() ? MG_REPEAT : MG_WAITSTART);
  } else if (InsertCreditTimer.Expired() && !InsertCredit.shown) {
    InsertCredit.shown = true;
    // HideInsertCreditAnim clears only the flag, so the loop may still be playing when the picture
    // returns; it is not started over then.
    if (!IsSoundClipPlaying(InsertCredit.loopSound)) {
      PlaySoundClip(InsertCredit.loopSound);
      SetSoundClipLooping(InsertCredit.loopSound, true);
    }
    // Chosen only as the picture comes up; a bank that changes while it is shown does not swap it.
    InsertCredit.sprite =
        cabinet->IsBankPlay() || cabinet->GetBank() == 0 ? kCreditNoBankSprite : kCreditWithBankSprite;
    InsertCreditTimer.Start(0.5f);
    GameLog.Printf("WAIT CREDIT - INSERT CREDIT ANIM SHOWING\n");
  }
  // At most one step per frame, however long the frame took.
  if (InsertCredit.shown && !InsertCreditStepTimer.Advance(dt)) {
    StepBounce();
    InsertCreditStepTimer.Start(0.01f);
  }
}

void WaitStart(bool, float) {
  if (!IsAutoplayOn()) return;
  GameLog.Printf("WAITSTART - AUTOPLAY ACTIVE");
  CabinetInterface* cabinet = GetCabinetInterface();
  if (GetAutoplayGames() <= 0) {
    SetAutoplayOn(false);
  } else if (cabinet && cabinet->CanAffordStake()) {
    GameLog.Printf("WAITSTART - AUTOPLAY ACTIVE SO GOING TO TAKE CREDIT STAKE\n");
    GameState.Set(MG_TAKECREDIT);
  } else {
    SetAutoplayOn(false);
    GameLog.Printf("WAITSTART - AUTOPLAY DISABLED DUE TO LACK OF CREDIT\n");
  }
}

void TakeCredit(float) {
  CabinetInterface* cabinet = GetCabinetInterface();
  // The cabinet interface answers 0 or less only once the host has opened
  // the play for this stake; everything below is booked only then.
  if (cabinet && cabinet->CanAffordStake() && cabinet->TakeStake(cabinet->GetStake()) <= 0) {
    const int32_t stake = cabinet->GetStake();
    SetWinDisplayValue(0);
    HideLineBadge();
    // Meters hold hundredths of the prize unit: with an RTP of 90, a stake of 100 adds 9000, worth
    // 90.
    if (CompMeter* meter = GetCompMeter(GetStakeIndex())) meter->Add(stake * GetRtp());
    // A new play: nothing of it is drained or awarded yet, whatever id the
    // host gave it. The jackpot's share writes this below; a repeat's play
    // writes it before the repeat is settled in memory, so that a run ended
    // before the play keeps its win still has the repeat to pay.
    ClearCompPlayMarks();
    // The repeat's prize is already in the game win, put there by its screen, so this play skips
    // the pots and the autoplay countdown and goes directly to MG_TIDYUP.
    if (GetOfferRepeat()) {
      FlushComp();
      ClearOfferRepeat();
      GameState.Set(MG_TIDYUP);
    } else {
      GameState.Set(MG_PREDET);
      ContributeToPots();
      // Tested after the stake has left the balance: this game still plays, but autoplay ends if
      // another could not be paid for.
      if (IsAutoplayOn() && !cabinet->CanAffordStake()) {
        GameLog.Printf("TAKE CREDIT - AUTOPLAY DISABLED DUE TO LACK OF CREDIT\n");
        SetAutoplayOn(false);
        SetAutoplayStoppedSprites();
      }
      if (GetAutoplayGames() != 0 && IsAutoplayOn()) {
        GameLog.Printf("TAKE CREDIT - AUTOPLAY ACTIVE, DECREMENT NUMBER OF AUTOPLAY GAMES\n");
        // The last counted game switches autoplay off as its stake is taken, and still plays to
        // its end.
        if (DecrementAutoplayGames() == 0) {
          SetAutoplayOn(false);
          SetAutoplayGames(0);
          SetAutoplayStoppedSprites();
        }
      }
      GameLog.Printf("TAKE CREDIT - GOING TO MG_PREDET\n");
    }
    GameMeters.Add(kMeterCashIn, stake);
    return;
  }
  // Not affordable or refused: no meter has moved and a won repeat stays offered.
  GameState.Set(MG_WAITCREDIT);
  GameLog.Printf("TAKE CREDIT - GOING TO MG_WAITCREDIT\n");
}

// Switching off works in any state, switching on only in MG_WAITSTART.
void ToggleAutoplay() {
  if (IsAutoplayOn()) {
    SetAutoplayOn(false);
    SetAutoplayCount(0);
    SetAutoplayStoppedSprites();
    return;
  }
  if (GameState.current != MG_WAITSTART) return;
  if (!AutoplayUsesCounter()) {
    SetAutoplayOn(true);
    SetAutoplayCount(kEndlessAutoplayGames);
  } else {
    CabinetInterface* cabinet = GetCabinetInterface();
    // The stake divides the balance below, so zero must be turned away here.
    if (!cabinet || cabinet->GetStake() <= 0) return;
    const int32_t balance = cabinet->GetBalance();
    const int32_t stake = cabinet->GetStake();
    const int32_t creditLimit = kAutoplayCreditLimit[CategoryRow()];
    // Each press adds the games the balance pays for, capped by the credit limit, and a press at
    // the limit returns to 0. In row 0 with stake 100 and balance 1200, step is 5 and limit 12: 0
    // becomes 5, 5 becomes 10, 10 becomes 12 and 12 becomes 0.
    const int32_t step = creditLimit > balance ? balance / stake : creditLimit / stake;
    const int32_t limit = std::min(kAutoplayGameLimit[CategoryRow()], balance / stake);
    if (GetAutoplayGames() >= limit)
      SetAutoplayCount(0);
    else
      SetAutoplayCount(std::min(GetAutoplayGames() + step, limit));
  }
  if (Button* b = GetButton(BTN_AUTOPLAY))
    b->SetSprites(kAutoplayRunningSprite, kAutoplayButtonSprite, kButtonSpriteNone);
}
