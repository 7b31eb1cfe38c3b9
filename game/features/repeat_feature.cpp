#include "game/features/repeat_feature.h"

#include "engine/audio/sound.h"
#include "engine/base/timers.h"
#include "engine/graphics/buttons.h"
#include "engine/graphics/sprites.h"
#include "game/common/button_ids.h"
#include "game/common/sprite_ids.h"
#include "game/common/stake_index.h"
#include "gamemath/category.h"
#include "gamemath/compensation.h"
#include "gamemath/planet_pots.h"

namespace {

constexpr float kStopAfterSeconds = 30.0f;
constexpr float kLampSeconds = 0.15f;
constexpr float kResultSeconds = 3.0f;
constexpr const char* kLoopSoundName = "Sounds\\Repeat\\snd00843.wav";
constexpr const char* kRepeatSoundName = "Sounds\\Repeat\\vox00695.wav";
constexpr const char* kNoRepeatSoundName = "Sounds\\Repeat\\SND00175.wav";

RepeatFeatureState repeat;

// The screen's sounds.
struct RepeatFeatureMedia {
  SoundHandle loop = 0;
  SoundHandle repeat = 0;
  SoundHandle noRepeat = 0;
};
RepeatFeatureMedia media;

void Fund(int32_t prize) { TransferComp(prize * 100, COMP_STAKE_IDX_0 + GetStakeIndex(), COMP_JACKPOT); }

// The screen's funding keeps the won repeat in the same write of the
// compensation file as its money, so that a run ended before its play
// still pays it, once, at the next credited game.
void FundAndKeep(int32_t prize) {
  SetCompFundedRepeat(prize, COMP_STAKE_IDX_0 + GetStakeIndex());
  Fund(prize);
}

}  // namespace

bool GetOfferRepeat() { return repeat.offerRepeat; }

void OfferRepeatAfterGold() {
  repeat.offerRepeat = true;
  repeat.fundedPrize = 0;
  // Kept with the GOLD award's money, in its write: whatever ends the run
  // before the repeat screen has decided, the next credited game opens it.
  SetCompRepeatPending(true);
}

void ClearOfferRepeat() {
  // The play that pays the repeat has its stake now: the prize's money goes
  // to that stake's balance, and the kept repeat ends with the drain of the
  // play's win, in that same write.
  if (GetCompFundedRepeatPrize() > 0) {
    MoveCompFundedRepeat(COMP_STAKE_IDX_0 + GetStakeIndex());
    SetCompFundedRepeat(0, 0);
  }
  if (IsCompRepeatPending()) SetCompRepeatPending(false);
  repeat.offerRepeat = false;
  repeat.fundedPrize = 0;
}

void RestoreFundedRepeat(int32_t prize) {
  repeat.offerRepeat = prize > 0;
  repeat.fundedPrize = prize > 0 ? prize : 0;
}

void DecideRepeat() {
  repeat.offerRepeat = GetCompValue(COMP_JACKPOT) / 100 >= int64_t{MaxPrize()};
  // Decided: no longer pending. A won repeat is funded in the same write.
  SetCompRepeatPending(false);
}

void OpenRepeatFeature() {
  repeat.sequence.Set(REPEAT_DECIDE);
  repeat.stopRequested = false;
  media.loop = LoadSoundClip(kLoopSoundName);
  media.repeat = LoadSoundClip(kRepeatSoundName);
  media.noRepeat = LoadSoundClip(kNoRepeatSoundName);
  SetRepeatOfferHook(OfferRepeatAfterGold);
}

void CloseRepeatFeature() {
  for (SoundHandle* h : {&media.loop, &media.repeat, &media.noRepeat}) {
    ReleaseSoundClip(*h);
    *h = 0;
  }
  SetRepeatOfferHook(nullptr);
}

bool RunRepeatFeature(float t) {
  switch (repeat.sequence.current) {
    case REPEAT_DECIDE: {
      repeat.sequence.Set(REPEAT_ALTERNATE);
      repeat.phaseTimer.Start(kStopAfterSeconds);
      repeat.lampTimer.Start(kLampSeconds);
      const bool wonBefore = repeat.offerRepeat && repeat.fundedPrize > 0;
      if (!wonBefore) {
        // The result is kept as it is decided, before the pictures show it:
        // a won repeat funded and kept, a lost one no longer pending.
        DecideRepeat();
        repeat.fundedPrize = repeat.offerRepeat ? MaxPrize() : 0;
        if (repeat.offerRepeat) {
          FundAndKeep(repeat.fundedPrize);
        } else {
          FlushComp();
        }
      }
      SwapButtonCallback(BTN_START, OnRepeatStartButton);
      SetButtonOn(BTN_START);
      PlaySoundClip(media.loop);
      SetSoundClipLooping(media.loop, true);
      // A repeat won before shows its win at once; a new decision shows it
      // only as the pictures stop on it.
      *GetGameWin() = wonBefore ? repeat.fundedPrize : 0;
      break;
    }
    case REPEAT_ALTERNATE:
      if (!repeat.stopRequested && !repeat.phaseTimer.Advance(t)) repeat.stopRequested = true;
      if (!repeat.lampTimer.Advance(t)) {
        repeat.lampTimer.Reset();
        repeat.phase = !repeat.phase;
      }
      if (repeat.stopRequested && repeat.phase == repeat.offerRepeat) {
        repeat.sequence.Set(REPEAT_RESULT);
        repeat.phaseTimer.Start(kResultSeconds);
        StopSoundClip(media.loop);
        PlaySoundClip(repeat.offerRepeat ? media.repeat : media.noRepeat);
      }
      break;
    case REPEAT_RESULT:
      if (repeat.phaseTimer.Advance(t)) break;
      if (repeat.offerRepeat) *GetGameWin() = repeat.fundedPrize;
      repeat.sequence.Set(REPEAT_END);
      break;
    case REPEAT_END:
      SetButtonOff(BTN_START);
      RestoreButtonCallback(BTN_START);
      repeat.sequence.Set(REPEAT_DECIDE);
      repeat.stopRequested = false;
      return true;
    default:
      repeat.sequence.Set(REPEAT_DECIDE);
      break;
  }
  return false;
}

void OnRepeatStartButton(int row, int, int) { repeat.stopRequested = IsButtonLit(row); }

void DrawRepeatFeature() {
  DrawSpriteHome(kRepeatPanelSprite);
  DrawSpriteHome(repeat.phase ? kRepeatSprite : kNoRepeatSprite);
}

bool SimulateRepeat() {
  // REPEAT_DECIDE's decision and REPEAT_RESULT's funding, without the
  // pictures between them.
  DecideRepeat();
  if (repeat.offerRepeat) {
    *GetGameWin() = MaxPrize();
    Fund(MaxPrize());
  }
  return true;
}

const RepeatFeatureState& GetRepeatFeatureState() { return repeat; }
