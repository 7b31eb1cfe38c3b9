#include "game/features/feature_intro.h"

#include <cstdio>

#include "engine/audio/sound.h"
#include "engine/base/timers.h"
#include "engine/core/engine.h"
#include "engine/graphics/sprites.h"
#include "game/common/game_state.h"
#include "game/reels/game_reels.h"
#include "gamemath/feature_select.h"
#include "gamemath/reel_bands.h"

namespace {

constexpr int kMarkSprite = 8;  // + reel
constexpr int kBannerSprite = 195;
constexpr const char* kBannerSound = "Sounds\\GlintrockBonus.wav";

StateVar IntroState;
GameTimer IntroTimer;
bool BannerShown = false;
float BannerAlpha = 1.0f;
SoundHandle WildSounds[kReelCount] = {};
SoundHandle BannerSound = 0;

}  // namespace

void LoadFeatureSelect() {
  for (int32_t r = 0; r < kReelCount; ++r) {
    char name[32];
    std::snprintf(name, sizeof name, "Sounds\\Wild%02d.wav", r + 1);
    WildSounds[r] = LoadSoundClip(name);
  }
  BannerSound = LoadSoundClip(kBannerSound);
  SetReelStopHook(PlayWildTeaser);
  IntroState.Set(0);
  BannerShown = false;
  BannerAlpha = 1.0f;
}

void FreeFeatureSelect() {
  for (SoundHandle& s : WildSounds) {
    ReleaseSoundClip(s);
    s = 0;
  }
  ReleaseSoundClip(BannerSound);
  BannerSound = 0;
  SetReelStopHook(nullptr);
}

void PlayWildTeaser(int32_t reel) {
  if (GameState.current == MG_PICKAREEL) return;
  if (MarkTeaserReelStopped(reel)) PlaySoundClip(WildSounds[reel]);
}

void DrawWildTeaser() {
  const int32_t count = GetWildTeaserCount();
  const int32_t mask = GetTeaserShownMask();
  if (count != 0 && mask != 0) {
    for (int32_t i = 0; i < kReelCount; ++i) {
      if (i < count && (mask & (1 << i)) != 0) DrawSpriteHome(kMarkSprite + i);
    }
  }
  if (BannerShown) {
    const int x = (1024 - GetSpriteWidth(kBannerSprite)) / 2;
    const int y = (768 - GetSpriteHeight(kBannerSprite)) / 2;
    DrawSpriteTinted(kBannerSprite, x, y, 1.0f, 1.0f, 1.0f, BannerAlpha);
  }
}

bool UpdateFeatureIntro(float t) {
  switch (IntroState.Get()) {
    case 0:
      ChooseFeatureType();
      IntroTimer.Start(1.0f);
      BannerAlpha = 1.0f;
      IntroState.Set(1);
      break;
    case 1:
      if (IntroTimer.Advance(t)) break;
      IntroTimer.Start(2.0f);
      if (GetFeatureType() == FEATURE_GLINTROCK || GetFeatureType() == FEATURE_GLINTROCK_POTS) {
        BannerShown = true;
        PlaySoundClip(BannerSound);
        IntroState.Set(2);
      } else {
        IntroState.Set(4);
      }
      break;
    case 2:
      if (IntroTimer.Advance(t)) break;
      IntroTimer.Start(1.0f);
      IntroState.Set(3);
      break;
    case 3:
      if (IntroTimer.Advance(t)) {
        BannerAlpha = 1.0f - SinF(IntroTimer.Progress() / 2.0f);
      } else {
        BannerAlpha = 0.0f;
        IntroState.Set(4);
      }
      break;
    case 4:
      IntroState.Set(0);
      BannerShown = false;
      return true;
    default:
      IntroState.Set(0);
      break;
  }
  return false;
}

uint16_t GetFeatureIntroState() { return IntroState.current; }
bool IsFeatureBannerShown() { return BannerShown; }
float GetFeatureBannerAlpha() { return BannerAlpha; }
