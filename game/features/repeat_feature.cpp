#include "game/features/repeat_feature.h"

#include "engine/audio/sound.h"
#include "engine/base/timers.h"
#include "engine/graphics/buttons.h"
#include "engine/graphics/sprites.h"
#include "game/common/button_ids.h"
#include "game/common/stake_index.h"
#include "gamemath/category.h"
#include "gamemath/compensation.h"
#include "gamemath/planet_pots.h"

namespace {

constexpr int kPanelSprite = 199;
constexpr int kRepeatSprite = 200;
constexpr int kNoRepeatSprite = 201;
constexpr float kStopAfterSeconds = 30.0f;
constexpr float kLampSeconds = 0.15f;
constexpr float kResultSeconds = 3.0f;
constexpr const char* kLoopSoundName = "Sounds\\Repeat\\snd00843.wav";
constexpr const char* kRepeatSoundName = "Sounds\\Repeat\\vox00695.wav";
constexpr const char* kNoRepeatSoundName = "Sounds\\Repeat\\SND00175.wav";

bool OfferRepeat = false;
// Once a won repeat has moved the prize out of JACKPOT it stays won at that
// prize until the stake taking pays it: a refused stake sends the game back
// to wait for credit, and the screen that opens again must neither decide
// afresh on the reduced JACKPOT, nor move the money twice, nor lose the win.
int32_t FundedPrize = 0;

StateVar Sequence;
GameTimer PhaseTimer;
GameTimer LampTimer;
bool StopRequested = false;
bool LampPhase = false;

SoundHandle LoopSound = 0;
SoundHandle RepeatSound = 0;
SoundHandle NoRepeatSound = 0;

void Fund(int32_t prize) { TransferComp(prize * 100, COMP_STAKE_IDX_0 + GetStakeIndex(), COMP_JACKPOT); }

}  // namespace

bool GetOfferRepeat() { return OfferRepeat; }

void OfferRepeatAfterGold() {
  OfferRepeat = true;
  FundedPrize = 0;
}

void ClearOfferRepeat() {
  OfferRepeat = false;
  FundedPrize = 0;
}

void DecideRepeat() { OfferRepeat = GetCompValue(COMP_JACKPOT) / 100 >= int64_t{MaxPrize()}; }

void OpenRepeatFeature() {
  Sequence.Set(0);
  StopRequested = false;
  LoopSound = LoadSoundClip(kLoopSoundName);
  RepeatSound = LoadSoundClip(kRepeatSoundName);
  NoRepeatSound = LoadSoundClip(kNoRepeatSoundName);
  SetRepeatOfferHook(OfferRepeatAfterGold);
}

void CloseRepeatFeature() {
  for (SoundHandle* h : {&LoopSound, &RepeatSound, &NoRepeatSound}) {
    ReleaseSoundClip(*h);
    *h = 0;
  }
  SetRepeatOfferHook(nullptr);
}

bool RunRepeatFeature(float t) {
  switch (Sequence.current) {
    case 0:
      Sequence.Set(1);
      PhaseTimer.Start(kStopAfterSeconds);
      LampTimer.Start(kLampSeconds);
      if (!(OfferRepeat && FundedPrize > 0)) {
        DecideRepeat();
        FundedPrize = 0;
      }
      SwapButtonCallback(BTN_START, OnRepeatStartButton);
      SetButtonOn(BTN_START);
      PlaySoundClip(LoopSound);
      SetSoundClipLooping(LoopSound, true);
      *GetGameWin() = FundedPrize;
      break;
    case 1:
      if (!StopRequested && !PhaseTimer.Advance(t)) StopRequested = true;
      if (!LampTimer.Advance(t)) {
        LampTimer.Reset();
        LampPhase = !LampPhase;
      }
      if (StopRequested && LampPhase == OfferRepeat) {
        Sequence.Set(2);
        PhaseTimer.Start(kResultSeconds);
        StopSoundClip(LoopSound);
        PlaySoundClip(OfferRepeat ? RepeatSound : NoRepeatSound);
      }
      break;
    case 2:
      if (PhaseTimer.Advance(t)) break;
      if (OfferRepeat) {
        if (FundedPrize == 0) {
          FundedPrize = MaxPrize();
          Fund(FundedPrize);
        }
        *GetGameWin() = FundedPrize;
      }
      Sequence.Set(3);
      break;
    case 3:
      SetButtonOff(BTN_START);
      RestoreButtonCallback(BTN_START);
      Sequence.Set(0);
      StopRequested = false;
      return true;
    default:
      Sequence.Set(0);
      break;
  }
  return false;
}

void OnRepeatStartButton(int row, int, int) { StopRequested = IsButtonLit(row); }

void DrawRepeatFeature() {
  DrawSpriteHome(kPanelSprite);
  DrawSpriteHome(LampPhase ? kRepeatSprite : kNoRepeatSprite);
}

bool SimulateRepeat() {
  DecideRepeat();
  if (OfferRepeat) {
    *GetGameWin() = MaxPrize();
    Fund(MaxPrize());
  }
  return true;
}

RepeatFeatureView GetRepeatFeatureView() {
  return {Sequence.current, LampPhase, StopRequested, PhaseTimer.elapsed, FundedPrize};
}
