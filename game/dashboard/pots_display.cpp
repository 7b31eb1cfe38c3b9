/*
 * Draws the planet pots with their wobbling pictures and money values, and plays the booster
 * sound. OpenPots creates the pots, font, sound and wobble state, UpdatePots advances the boost
 * and the wobble, and DrawPots turns both into sprites and text. Layout, wobble and text share the
 * pot number as index. ClosePots undoes the opening, and a second OpenPots closes first.
 */
#include "game/dashboard/pots_display.h"

#include <cstdio>
#include <memory>

#include "engine/audio/sound.h"
#include "engine/base/timers.h"
#include "engine/graphics/bitmap_font.h"
#include "engine/graphics/sprites.h"
#include "game/common/media_names.h"
#include "game/common/money_text.h"
#include "game/common/sprite_ids.h"
#include "gamemath/planet_pots.h"
#include "gamemath/random.h"

namespace {

constexpr const char* kBoosterSound = "Sounds\\PotBooster.wav";
constexpr float kWobbleSeconds = 0.164f;
constexpr float kWobbleStepX = 0.2f;
constexpr float kWobbleStepY = 0.25f;
constexpr char kPoundSign = static_cast<char>(0xA3);

struct PotLayout {
  int planetX, planetY;
  float planetScale;
  int overlaySprite, overlayX, overlayY;
  int valueX, valueY, valueWidth;
  float fontScale;
};
constexpr PotLayout kLayout[kPotCount] = {
    {717, 38, 0.4f, 3, 772, 137, 785, 189, 145, 0.8f},
    {46, 38, 0.4f, 3, 98, 137, 107, 189, 145, 0.8f},
    {348, 2, 0.5f, 4, 376, 122, 411, 199, 206, 1.4f},
};

struct PlanetWobble {
  int32_t x = 0, y = 0;
  float ox = 0, oy = 0, dx = 0, dy = 0;
  GameTimer timer;
};
PlanetWobble wobbles[kPotCount];

// A pot's value as the money displays show it: pounds and pence with the
// currency sign, centred in the display's box.
struct PotValueDisplay {
  char text[34] = {};
  int32_t centring = 0;
};
PotValueDisplay displays[kPotCount];

// The values' font and the booster sound.
struct PotsDisplayMedia {
  std::unique_ptr<BitmapFont> font;
  SoundHandle booster = 0;
};
PotsDisplayMedia media;

void PlayBooster() { PlaySoundClip(media.booster); }

// Centres the text in the pot's box: a text 65 wide in a box of 145 starts 40 pixels in. The sign
// is always the pound, and without a font the offset is 0.
void FormatPotValue(int32_t pot, int32_t value) {
  PotValueDisplay& d = displays[pot];
  FormatMoneyText(d.text, 32, value, kPoundSign);
  d.centring = media.font ? (kLayout[pot].valueWidth - media.font->TextWidth(d.text)) / 2 : 0;
}

}  // namespace

void OpenPots() {
  if (PotsExist()) ClosePots();
  CreatePots();
  media.font = std::make_unique<BitmapFont>(kTransistor70FontName);
  for (auto& d : displays) d = PotValueDisplay{};
  for (int32_t i = 0; i < kPotCount; ++i) {
    const PotLayout& l = kLayout[i];
    const int sprite = kPlanetSprite + i;
    SetSpriteScale(sprite, l.planetScale, l.planetScale);
    PlanetWobble& w = wobbles[i];
    // Moves the draw position back by the margin that shrinking about the centre leaves. For a
    // sprite 200 wide at scale 0.4 that is 100 * 0.6 = 60, so 717 becomes 657.
    w.x = l.planetX -
          static_cast<int32_t>(static_cast<float>(GetSpriteWidth(sprite) / 2) * (1.0f - l.planetScale));
    w.y = l.planetY -
          static_cast<int32_t>(static_cast<float>(GetSpriteHeight(sprite) / 2) * (1.0f - l.planetScale));
    w.ox = static_cast<float>(GameRandom.RandomReal(4.0));
    w.oy = static_cast<float>(GameRandom.RandomReal(4.0));
    // One of the two offsets turns negative, so width and height start out of step.
    if (GameRandom.Random(1000) < 500) {
      w.ox = -w.ox;
    } else {
      w.oy = -w.oy;
    }
    w.dx = kWobbleStepX;
    w.dy = kWobbleStepY;
    w.timer.Start(kWobbleSeconds);
    SetSpriteScale(sprite, 1.0f, 1.0f);
  }
  media.booster = LoadSoundClip(kBoosterSound);
  SetPotBoostSoundHook(PlayBooster);
}

void ClosePots() {
  DestroyPots();
  media.font.reset();
  // The hook goes before the clip is released, so a boost cannot play a clip that is gone.
  SetPotBoostSoundHook(nullptr);
  ReleaseSoundClip(media.booster);
  media.booster = 0;
}

void UpdatePots(float t) {
  UpdatePotBoost(t);
  for (PlanetWobble& w : wobbles) {
    // A pot takes at most one step per call, however long the frame was.
    if (w.timer.Advance(t)) continue;
    w.timer.Reset();
    w.ox += w.dx;
    w.oy += w.dy;
    // The direction is part of the test, so an offset that starts at -4 can rise to 6 without
    // being turned at -2.
    if ((w.dx > 0 && w.ox >= 6) || (w.dx < 0 && w.ox <= -2)) w.dx = -w.dx;
    if ((w.dy > 0 && w.oy >= 6) || (w.dy < 0 && w.oy <= -2)) w.dy = -w.dy;
  }
}

void DrawPots() {
  if (!PotsExist()) return;
  if (media.font) media.font->SetColour(0.2f, 1.0f, 0.0f, 1.0f);
  for (int32_t i = 0; i < kPotCount; ++i) {
    if (!IsPotDisplayVisible(i)) continue;
    const PotLayout& l = kLayout[i];
    const PlanetWobble& w = wobbles[i];
    const int sprite = kPlanetSprite + i;
    // Offsets are hundredths of scale: 0.4 with an offset of 6 draws at 0.46. The scale returns to
    // 1 after drawing.
    SetSpriteScale(sprite, l.planetScale + w.ox / 100.0f, l.planetScale + w.oy / 100.0f);
    DrawSprite(sprite, w.x, w.y);
    SetSpriteScale(sprite, 1.0f, 1.0f);
    DrawSprite(l.overlaySprite, l.overlayX, l.overlayY);
    if (!media.font) continue;
    // The pots share one font, so each sets its own scale before its text is measured and printed.
    media.font->SetScale(l.fontScale, l.fontScale);
    FormatPotValue(i, PotDisplayValue(i));
    media.font->Print(displays[i].text, l.valueX + displays[i].centring, l.valueY);
  }
}

PlanetWobbleState GetPlanetWobble(int32_t pot) {
  if (pot < 0 || pot >= kPotCount) return {};
  const PlanetWobble& w = wobbles[pot];
  return {w.x, w.y, w.ox, w.oy, w.dx, w.dy};
}

// Gives the text of the pot's last draw, as DrawPots does the formatting.
const char* GetPotDisplayText(int32_t pot) { return pot >= 0 && pot < kPotCount ? displays[pot].text : ""; }
