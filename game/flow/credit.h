// Waiting for credit, taking the stake and the autoplay counter: the work of
// MG_WAITCREDIT (the insert-credit picture bouncing until the credit covers
// the stake), MG_WAITSTART (the next autoplay game) and MG_TAKECREDIT (the
// stake taken from the cabinet and booked). Main thread only.
#pragma once

#include <cstdint>

#include "engine/audio/sound.h"
#include "engine/base/timers.h"
#include "game/common/autoplay.h"
#include "game/common/sprite_ids.h"

// The insert-credit picture; x and y are its top-left corner in window
// pixels of the 1024 x 768 screen.
struct InsertCreditAnim {
  bool shown = false;
  int32_t sprite = kCreditNoBankSprite;  // or kCreditWithBankSprite with a bank outside bank-play
  int32_t x = 0, y = 0;
  bool movingRight = false, movingDown = false;
  SoundHandle loopSound = 0;
};
extern InsertCreditAnim InsertCredit;
// The delay before the picture may come on again (0.5 s once armed).
extern GameTimer InsertCreditTimer;
// One bounce step every 0.01 s.
extern GameTimer InsertCreditStepTimer;

// Game open: direction and start position from CosmeticRandom, the loop sound.
void InitInsertCreditAnim();
void DrawInsertCreditAnim();
// The picture goes off; its loop sound goes on until credit arrives.
void HideInsertCreditAnim();

// MG_WAITCREDIT: with credit for the stake, on to MG_WAITSTART (MG_REPEAT
// with a repeat pending); else the picture shows and bounces.
void WaitCredit(float dt);
// MG_WAITSTART with autoplay on: the next game (MG_TAKECREDIT), or autoplay
// ends for want of games or credit. Neither argument is read.
void WaitStart(bool flag, float dt);
// MG_TAKECREDIT: takes the stake; only a stake the cabinet took is booked
// (compensation, pots, cash-in, the autoplay count) and leads to MG_PREDET
// (MG_TIDYUP for a pending repeat); a refused or unanswered stake goes back
// to MG_WAITCREDIT with nothing booked. The argument is not read.
void TakeCredit(float dt);

// The AUTOPLAY button's rule: stops a running autoplay, else (in
// MG_WAITSTART) starts it, endless or counted by the credit.
void ToggleAutoplay();
