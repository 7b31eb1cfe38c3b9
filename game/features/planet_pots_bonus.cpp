#include "game/features/planet_pots_bonus.h"

#include <algorithm>
#include <cstdio>

#include "engine/audio/sound.h"
#include "engine/base/timers.h"
#include "engine/files/critical_memory.h"
#include "engine/files/trace.h"
#include "engine/graphics/sprites.h"
#include "engine/graphics/texture_font.h"
#include "engine/render/screen.h"
#include "game/common/game_fonts.h"
#include "game/common/media_names.h"
#include "game/common/money_text.h"
#include "game/common/sprite_ids.h"
#include "game/common/stake_index.h"
#include "game/dashboard/dashboard.h"
#include "game/features/glintrock_bonus.h"
#include "gamemath/category.h"
#include "gamemath/compensation.h"
#include "gamemath/planet_pots.h"
#include "gamemath/random.h"
#include "hostlink/cabinet_interface.h"

namespace {

// The panel's text box, from its top-left corner.
constexpr int kTextLeft = 234;
constexpr int kTextWidth = 227;
constexpr int kTextTop = 362;

constexpr float kRotationSeconds = 0.03f;
constexpr float kZoomSeconds = 2.5f;
constexpr float kSlideSeconds = 0.8f;
constexpr float kAwardedSeconds = 1.0f;
constexpr float kCountUpSeconds = 3.0f;
constexpr float kFlashSeconds = 0.125f;
constexpr float kFlashPhaseSeconds = 2.5f;
constexpr float kHoldSeconds = 1.5f;

constexpr const char* kWhooshName = "Sounds\\PlanetWhoosh.wav";
constexpr const char* kAwardedName = "Sounds\\PlanetAwarded.wav";

PlanetPotsBonusState pots;

// The bonus's sounds.
struct PlanetPotsMedia {
  SoundHandle whoosh = 0;
  SoundHandle awarded = 0;
  SoundHandle countUp = 0;
  SoundHandle flash = 0;
};
PlanetPotsMedia media;

void AddToGameWin(int32_t amount) {
  int32_t& win = *GetGameWin();
  win += amount;
  if (win > MaxPrize()) win = MaxPrize();
}

// The next planet: the last offer is the won pot; any other differs from the
// one before it, and the one before the last differs from the won pot too,
// so the last planet always comes as a change.
void NextOffer() {
  const int32_t count = GetPotOfferCount();
  const int32_t number = ++PotOffersShown();
  if (number >= count) {
    pots.offer = pots.outcome;
  } else {
    do {
      pots.offer = CosmeticRandom.Random(kPotCount);
    } while (pots.offer == pots.previousOffer || (number == count - 1 && pots.offer == pots.outcome));
  }
  pots.previousOffer = pots.offer;
  pots.offerSprite = kPlanetSprite + pots.offer;
  TraceLog("%d/%d Offer = %d (%s)\n", number, count, pots.offer, PotNames[pots.offer]);
  pots.x = (kWindowWidth - GetSpriteWidth(pots.offerSprite)) / 2;
  pots.y = (kWindowHeight - GetSpriteHeight(pots.offerSprite)) / 2;
  pots.scale = 0.0f;
  pots.spinStep = static_cast<float>(CosmeticRandom.Random(3) + 1);
  if (CosmeticRandom.Random(1000) < 500) pots.spinStep = -pots.spinStep;
}

// The steps the screen and its twin share: the pot decided and paid out of
// its meters, the value added to the game's win, the bonus ended, each the
// same in both. The pot's money moves as it is decided, in one write with
// the mark of the play's whole win with it (the screen's write); the pot's
// display keeps the value won until the count-up takes it down.
int32_t DecideAndAwardPot() {
  pots.outcome = ChoosePotOutcome();
  pots.offerSprite = -1;
  pots.panelShown = false;
  pots.counted = 0;
  pots.awardValue = PotDisplayValue(pots.outcome);
  const int32_t total = std::min(*GetGameWin() + pots.awardValue, MaxPrize());
  CabinetInterface* cabinet = GetCabinetInterface();
  SetCompPotAward(cabinet ? cabinet->OpenPlayId() : -1, total);
  AwardPot(pots.outcome);
  SetPotOverride(pots.outcome, pots.awardValue);
  return total;
}

void PayAward() { AddToGameWin(pots.counted); }

void EndBonus() {
  pots.offerSprite = -1;
  pots.panelShown = false;
  SetPotOverride(pots.outcome, -1);
  pots.sequence.Set(POTS_DECIDE);
}

void Rotate(float t) {
  if (pots.rotationTimer.Advance(t)) return;
  pots.rotationTimer.Rewind();
  pots.angle += pots.spinStep;
  if (pots.angle > 360.0f) {
    pots.angle -= 360.0f;
  } else if (pots.angle < 0.0f) {
    pots.angle += 360.0f;
  }
}

// POTS_ZOOM: the offer zooms in at the centre; the won pot stays there,
// any other slides down and away before the next comes.
void ZoomOffer(float t) {
  if (pots.zooming) {
    if (pots.zoomTimer.Advance(t)) {
      pots.scale = pots.zoomTimer.Progress();
      return;
    }
    pots.scale = 1.0f;
    pots.zooming = false;
    pots.zoomTimer.Start(kSlideSeconds);
    if (PotOffersShown() >= GetPotOfferCount()) {
      pots.phaseTimer.Start(kAwardedSeconds);
      PlaySoundClip(media.awarded);
      pots.sequence.Set(POTS_AWARDED);
    }
  } else if (pots.zoomTimer.Advance(t)) {
    const int32_t centre = (kWindowHeight - GetSpriteHeight(pots.offerSprite)) / 2;
    pots.y = static_cast<int32_t>(pots.zoomTimer.Progress() * static_cast<float>(kWindowHeight - centre) +
                                  static_cast<float>(centre));
  } else {
    pots.sequence.Set(POTS_OFFER);
  }
}

// POTS_COUNTUP: the panel counts up as the pot's display counts down.
void CountUpAward(float t) {
  if (pots.phaseTimer.Advance(t)) {
    pots.counted = static_cast<int32_t>(static_cast<float>(pots.awardValue) * pots.phaseTimer.Progress());
    SetPotOverride(pots.outcome, pots.awardValue - pots.counted);
    return;
  }
  pots.counted = pots.awardValue;
  SetPotOverride(pots.outcome, 0);
  pots.flashTimer.Start(kFlashSeconds);
  pots.phaseTimer.Start(kFlashPhaseSeconds);
  StopSoundClip(media.countUp);
  PlaySoundClip(media.flash);
  pots.sequence.Set(POTS_FLASH);
}

// POTS_FLASH: the counted value flashes, then holds.
void FlashAward(float t) {
  if (pots.phaseTimer.Advance(t)) {
    if (!pots.flashTimer.Advance(t)) {
      pots.flashTimer.Rewind();
      pots.textShown = !pots.textShown;
    }
    return;
  }
  pots.textShown = true;
  pots.flashTimer.Start(kFlashSeconds);
  pots.phaseTimer.Start(kHoldSeconds);
  StopSoundClip(media.flash);
  pots.sequence.Set(POTS_PAY);
}

}  // namespace

void OpenPlanetPotsBonus() {
  pots.sequence.Set(POTS_DECIDE);
  pots.rotationTimer.Start(kRotationSeconds);
  pots.panelX = (kWindowWidth - GetSpriteWidth(kBonusPanelSprite)) / 2;
  pots.panelY = (kWindowHeight - GetSpriteHeight(kBonusPanelSprite)) / 2;
  media.whoosh = LoadSoundClip(kWhooshName);
  media.awarded = LoadSoundClip(kAwardedName);
  media.countUp = LoadSoundClip(kCountUpSoundName);
  media.flash = LoadSoundClip(kFlashWinSoundName);
}

void ClosePlanetPotsBonus() {
  for (SoundHandle* h : {&media.whoosh, &media.awarded, &media.countUp, &media.flash}) {
    ReleaseSoundClip(*h);
    *h = 0;
  }
}

bool RunPlanetPotsBonus(float t) {
  Rotate(t);
  switch (pots.sequence.current) {
    case POTS_DECIDE:
      EnableSprites(kAsteroidBackgroundSprite, false);
      EnableSprites(kPotsBackgroundSprite, true);
      {
        // Kept before anything shows it: the pot's money and its mark first,
        // then the win with the open play. A run ended between the two
        // writes has the play given that win at its restart. A first write
        // that failed made no decision: the win is not the play's, and the
        // game stops in this frame with the files as they were.
        const int32_t total = DecideAndAwardPot();
        FlushComp();
        if (!CriticalMemoryFailed()) KeepShownWin(total);
      }
      pots.offer = -1;
      pots.sequence.Set(POTS_OFFER);
      break;
    case POTS_OFFER:
      pots.zooming = true;
      pots.zoomTimer.Start(kZoomSeconds);
      NextOffer();
      PlaySoundClip(media.whoosh);
      pots.sequence.Set(POTS_ZOOM);
      break;
    case POTS_ZOOM:
      ZoomOffer(t);
      break;
    case POTS_AWARDED:
      if (pots.phaseTimer.Advance(t)) break;
      pots.phaseTimer.Start(kCountUpSeconds);
      pots.panelShown = true;
      pots.textShown = true;
      pots.counted = 0;
      PlaySoundClip(media.countUp);
      SetSoundClipLooping(media.countUp, true);
      pots.sequence.Set(POTS_COUNTUP);
      break;
    case POTS_COUNTUP:
      CountUpAward(t);
      break;
    case POTS_FLASH:
      FlashAward(t);
      break;
    case POTS_PAY:
      if (pots.phaseTimer.Advance(t)) break;
      PayAward();
      KeepShownWin(*GetGameWin());
      pots.sequence.Set(POTS_END);
      break;
    case POTS_END:
      EnableSprites(kMainBackgroundSprite, true);
      EnableSprites(kPotsBackgroundSprite, false);
      EndBonus();
      return true;
    default:
      break;
  }
  return false;
}

void DrawPlanetPotsBonus() {
  if (pots.offerSprite >= 0) {
    // The planets are the second screen's pot pictures too: the offer's
    // turn and zoom are put back once it is drawn.
    if (Sprite* s = GetSprite(pots.offerSprite)) s->rotationZ = pots.angle;
    SetSpriteScale(pots.offerSprite, pots.scale, pots.scale);
    DrawSprite(pots.offerSprite, pots.x, pots.y);
    SetSpriteScale(pots.offerSprite, 1.0f, 1.0f);
    if (Sprite* s = GetSprite(pots.offerSprite)) s->rotationZ = 0.0f;
  }
  if (!pots.panelShown) return;
  DrawSprite(kBonusPanelSprite, pots.panelX, pots.panelY);
  if (!pots.textShown) return;
  FormatMoneyText(pots.awardText, sizeof pots.awardText, pots.counted, GetCurrencySymbols().prefix);
  TextureFont* font = GetNumbersFont();
  if (!font) return;
  font->SetScale(1.0f);
  const float half = static_cast<float>(kTextWidth - font->TextWidth(pots.awardText)) / 2.0f;
  font->Print(static_cast<int>(static_cast<float>(pots.panelX + kTextLeft) + half), pots.panelY + kTextTop,
              "%s", pots.awardText);
}

bool SimulatePlanetPotsBonus() {
  switch (pots.sequence.current) {
    case POTS_DECIDE:
      // The presented game plays the asteroid lead-in first, whose set-up
      // draws come before the pot's: without them the two would decide the
      // pot on different generator positions.
      SetupGlintrockBonus();
      DecideAndAwardPot();
      pots.sequence.Set(POTS_PAY);
      return false;
    case POTS_PAY:
      // The value the screen counts up to.
      pots.counted = pots.awardValue;
      pots.sequence.Set(POTS_END);
      PayAward();
      return false;
    case POTS_END:
      EndBonus();
      return true;
    default:
      return false;
  }
}

const PlanetPotsBonusState& GetPlanetPotsBonusState() { return pots; }

const char* GetPotsAwardText() { return pots.awardText; }
