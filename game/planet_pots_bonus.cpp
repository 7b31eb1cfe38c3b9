/*
 * Plays a pot win as a numbered sequence of steps: planets zoom in at the centre one after another
 * and slide off the bottom, the last one stays as the won pot, and a panel counts its value up
 * before the sum joins the game win. RunPlanetPotsBonus advances the steps by elapsed time, and
 * the draw function shows what they leave in the shared variables. SimulatePlanetPotsBonus takes a
 * short way through the same Sequence and pays through the same AddToGameWin. OpenPlanetPotsBonus
 * has to come first, as it loads the sounds and starts the rotation timer.
 */
#include "game/planet_pots_bonus.h"

#include <cstdio>

#include "engine/audio/sound.h"
#include "engine/base/timers.h"
#include "engine/files/trace.h"
#include "engine/graphics/sprites.h"
#include "engine/graphics/texture_font.h"
#include "game/dashboard.h"
#include "game/game_open.h"
#include "game/glintrock_bonus.h"
#include "game/stake_index.h"
#include "gamemath/category.h"
#include "gamemath/planet_pots.h"
#include "gamemath/random.h"

namespace {

constexpr int kMainBackground = 0;
constexpr int kAsteroidBackground = 181;
constexpr int kPotsBackground = 188;
constexpr int kPlanetSprite = 189;  // + pot
constexpr int kPanelSprite = 198;
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
// The panel's text box, from its top-left corner.
constexpr int kTextLeft = 234;
constexpr int kTextWidth = 227;
constexpr int kTextTop = 362;

// One turn step at most per interval: a SpinStep of 2 gives up to about 67 degrees a second (2 /
// 0.03).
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
constexpr const char* kCountUpName = "Sounds\\CountUpWin.wav";
constexpr const char* kFlashName = "Sounds\\FlashWinValue.wav";

StateVar Sequence;
GameTimer ZoomTimer;
GameTimer PhaseTimer;
GameTimer FlashTimer;
GameTimer RotationTimer;

int32_t Outcome = POT_BRONZE;
int32_t Offer = -1;
int32_t PreviousOffer = -1;  // kept from one bonus to the next
// -1 means no planet is drawn.
int32_t OfferSprite = -1;
int32_t OfferX = 0, OfferY = 0;
float OfferScale = 0.0f;
bool Zooming = false;
float Angle = 0.0f;
float SpinStep = 2.0f;

int32_t PanelX = 0, PanelY = 0;
bool PanelShown = false;
bool TextShown = false;
int32_t AwardValue = 0;
// In hundredths of the currency unit. This, not AwardValue, is what gets paid, so it has to reach
// the full value before step 6.
int32_t Counted = 0;
char AwardText[32] = {};

SoundHandle WhooshSound = 0;
SoundHandle AwardedSound = 0;
SoundHandle CountUpSound = 0;
SoundHandle FlashSound = 0;

// The cap comes after the addition: a win of 9000 plus a pot of 2000 under a maximum of 10000 ends
// at 10000.
void AddToGameWin(int32_t amount) {
  int32_t& win = *GetGameWin();
  win += amount;
  AwardPot(Outcome);
  if (win > MaxPrize()) win = MaxPrize();
}

// The next planet: the last offer is the won pot; any other differs from the
// one before it, and the one before the last differs from the won pot too,
// so the last planet always comes as a change.
void NextOffer() {
  const int32_t count = GetPotOfferCount();
  const int32_t number = ++PotOffersShown();
  if (number >= count) {
    Offer = Outcome;
  } else {
    // At most two pots are barred at once, so the loop needs three or more pots to be sure of
    // ending. With four offers and outcome 2, offers 1 and 2 only avoid their predecessor, offer 3
    // also avoids 2, and offer 4 is 2.
    do {
      Offer = CosmeticRandom.Random(kPotCount);
    } while (Offer == PreviousOffer || (number == count - 1 && Offer == Outcome));
  }
  PreviousOffer = Offer;
  OfferSprite = kPlanetSprite + Offer;
  TraceLog("%d/%d Offer = %d (%s)\n", number, count, Offer, PotNames[Offer]);
  OfferX = (kScreenWidth - GetSpriteWidth(OfferSprite)) / 2;
  OfferY = (kScreenHeight - GetSpriteHeight(OfferSprite)) / 2;
  // Starts at nothing, so the planet cannot flash up at full size before the first zoom step.
  OfferScale = 0.0f;
  // One to three degrees a step, with an even chance of either direction.
  SpinStep = static_cast<float>(CosmeticRandom.Random(3) + 1);
  if (CosmeticRandom.Random(1000) < 500) SpinStep = -SpinStep;
}

void Rotate(float t) {
  // Advance answers true while the timer still runs; the steps below rely on the same meaning. A
  // long frame still turns the planet by a single step.
  if (RotationTimer.Advance(t)) return;
  RotationTimer.Rewind();
  Angle += SpinStep;
  // One correction is enough because a step is never larger than three degrees.
  if (Angle > 360.0f) {
    Angle -= 360.0f;
  } else if (Angle < 0.0f) {
    Angle += 360.0f;
  }
}

}  // namespace

void OpenPlanetPotsBonus() {
  Sequence.Set(0);
  RotationTimer.Start(kRotationSeconds);
  PanelX = (kScreenWidth - GetSpriteWidth(kPanelSprite)) / 2;
  PanelY = (kScreenHeight - GetSpriteHeight(kPanelSprite)) / 2;
  WhooshSound = LoadSoundClip(kWhooshName);
  AwardedSound = LoadSoundClip(kAwardedName);
  CountUpSound = LoadSoundClip(kCountUpName);
  FlashSound = LoadSoundClip(kFlashName);
}

void ClosePlanetPotsBonus() {
  for (SoundHandle* h : {&WhooshSound, &AwardedSound, &CountUpSound, &FlashSound}) {
    ReleaseSoundClip(*h);
    *h = 0;
  }
}

// Returns true only in the call that ends the bonus, with Sequence already back at 0. Steps 1 and
// 2 repeat for each planet, then 3 to 7 follow in order.
bool RunPlanetPotsBonus(float t) {
  Rotate(t);
  switch (Sequence.current) {
    case 0:
      EnableSprites(kAsteroidBackground, false);
      EnableSprites(kPotsBackground, true);
      // The pot is decided before the first planet appears; the offers only lead up to it.
      Outcome = ChoosePotOutcome();
      Offer = -1;
      OfferSprite = -1;
      PanelShown = false;
      Counted = 0;
      Sequence.Set(1);
      break;
    case 1:
      Zooming = true;
      ZoomTimer.Start(kZoomSeconds);
      NextOffer();
      PlaySoundClip(WhooshSound);
      Sequence.Set(2);
      break;
    case 2:
      // ZoomTimer times both the zoom and the slide, and Zooming tells which of them is running.
      if (Zooming) {
        if (ZoomTimer.Advance(t)) {
          OfferScale = ZoomTimer.Progress();
          break;
        }
        OfferScale = 1.0f;
        Zooming = false;
        ZoomTimer.Start(kSlideSeconds);
        // The last planet does not slide away: it stays centred until step 7 clears OfferSprite.
        if (PotOffersShown() >= GetPotOfferCount()) {
          PhaseTimer.Start(kAwardedSeconds);
          PlaySoundClip(AwardedSound);
          Sequence.Set(3);
        }
      } else if (ZoomTimer.Advance(t)) {
        // Moves the top edge from the centred position to the screen's bottom: a planet 400 high
        // starts at 184 and is at 476 halfway (0.5 x 584 + 184).
        const int32_t centre = (kScreenHeight - GetSpriteHeight(OfferSprite)) / 2;
        OfferY = static_cast<int32_t>(ZoomTimer.Progress() * static_cast<float>(kScreenHeight - centre) +
                                      static_cast<float>(centre));
      } else {
        Sequence.Set(1);
      }
      break;
    case 3:
      if (PhaseTimer.Advance(t)) break;
      PhaseTimer.Start(kCountUpSeconds);
      PanelShown = true;
      TextShown = true;
      Counted = 0;
      AwardValue = PotDisplayValue(Outcome);
      PlaySoundClip(CountUpSound);
      SetSoundClipLooping(CountUpSound, true);
      Sequence.Set(4);
      break;
    case 4:
      if (PhaseTimer.Advance(t)) {
        Counted = static_cast<int32_t>(static_cast<float>(AwardValue) * PhaseTimer.Progress());
        // The panel and the pot always add up to the award: at a quarter of the way 5000 shows as
        // 1250 counted and 3750 left.
        SetPotOverride(Outcome, AwardValue - Counted);
        break;
      }
      // Set exactly, since the last timed fraction usually falls short of the full value.
      Counted = AwardValue;
      SetPotOverride(Outcome, 0);
      FlashTimer.Start(kFlashSeconds);
      PhaseTimer.Start(kFlashPhaseSeconds);
      StopSoundClip(CountUpSound);
      PlaySoundClip(FlashSound);
      Sequence.Set(5);
      break;
    case 5:
      if (PhaseTimer.Advance(t)) {
        // The text toggles about every 0.125 s, so up to 20 times in the 2.5 s phase.
        if (!FlashTimer.Advance(t)) {
          FlashTimer.Rewind();
          TextShown = !TextShown;
        }
        break;
      }
      // The flashing can end on a hidden text, so it is switched on for the hold.
      TextShown = true;
      FlashTimer.Start(kFlashSeconds);
      PhaseTimer.Start(kHoldSeconds);
      StopSoundClip(FlashSound);
      Sequence.Set(6);
      break;
    case 6:
      if (PhaseTimer.Advance(t)) break;
      AddToGameWin(Counted);
      KeepShownWin(*GetGameWin());
      Sequence.Set(7);
      break;
    case 7:
      EnableSprites(kMainBackground, true);
      EnableSprites(kPotsBackground, false);
      OfferSprite = -1;
      PanelShown = false;
      SetPotOverride(Outcome, -1);
      Sequence.Set(0);
      return true;
    default:
      break;
  }
  return false;
}

void DrawPlanetPotsBonus() {
  if (OfferSprite >= 0) {
    // The planets are the second screen's pot pictures too: the offer's
    // turn and zoom are put back once it is drawn.
    if (Sprite* s = GetSprite(OfferSprite)) s->rotationZ = Angle;
    SetSpriteScale(OfferSprite, OfferScale, OfferScale);
    DrawSprite(OfferSprite, OfferX, OfferY);
    SetSpriteScale(OfferSprite, 1.0f, 1.0f);
    if (Sprite* s = GetSprite(OfferSprite)) s->rotationZ = 0.0f;
  }
  if (!PanelShown) return;
  DrawSprite(kPanelSprite, PanelX, PanelY);
  if (!TextShown) return;
  // Counted is split into whole units and two padded digits: 1205 prints as 12.05 after the
  // prefix.
  std::snprintf(AwardText, sizeof AwardText, "%c%d.%02d", GetCurrencySymbols().prefix, Counted / 100,
                Counted % 100);
  TextureFont* font = GetNumbersFont();
  if (!font) return;
  font->SetScale(1.0f);
  // Centres the text in its box: a text 127 wide leaves (227 - 127) / 2 = 50 on each side.
  const float half = static_cast<float>(kTextWidth - font->TextWidth(AwardText)) / 2.0f;
  font->Print(static_cast<int>(static_cast<float>(PanelX + kTextLeft) + half), PanelY + kTextTop, "%s",
              AwardText);
}

// Takes three calls, through steps 0, 6 and 7, and returns true on the third. The planets can be
// left out because they draw from CosmeticRandom, not from the game's generator.
bool SimulatePlanetPotsBonus() {
  switch (Sequence.current) {
    case 0:
      // The presented game plays the asteroid lead-in first, whose set-up
      // draws come before the pot's: without them the two would decide the
      // pot on different generator positions.
      SetupGlintrockBonus();
      Outcome = ChoosePotOutcome();
      OfferSprite = -1;
      PanelShown = false;
      Counted = 0;
      Sequence.Set(6);
      return false;
    case 6:
      Counted = PotDisplayValue(Outcome);
      Sequence.Set(7);
      AddToGameWin(Counted);
      return false;
    case 7:
      OfferSprite = -1;
      Sequence.Set(0);
      PanelShown = false;
      return true;
    default:
      return false;
  }
}

PlanetPotsBonusView GetPlanetPotsBonusView() {
  // Filled by position, so the order must follow the view's declaration; two swapped integers
  // would still compile.
  return {Sequence.current, Outcome, Offer,      OfferSprite, OfferX,     OfferY,
          OfferScale,       Zooming, Angle,      SpinStep,    PanelShown, TextShown,
          PanelX,           PanelY,  AwardValue, Counted};
}

// Holds the text last formatted by DrawPlanetPotsBonus, and stays empty until the panel's text is
// first drawn.
const char* GetPotsAwardText() { return AwardText; }
