/*
 * Marks teased reels as they stop and steps the feature's introduction, which chooses the type,
 * pauses and, for two of the types, shows a banner that fades. Loading installs PlayWildTeaser as
 * the reel-stop hook, so it runs from the reels, while UpdateFeatureIntro takes the time passed
 * and moves on at most one step a call. DrawWildTeaser only reads the banner flag and alpha that
 * the update leaves in the shared intro object. Freeing the sounds also takes the hook out.
 */
#include "game/features/feature_intro.h"

#include <cstdio>

#include "engine/audio/sound.h"
#include "engine/base/timers.h"
#include "engine/core/engine.h"
#include "engine/graphics/sprites.h"
#include "engine/render/screen.h"
#include "game/common/game_state.h"
#include "game/common/sprite_ids.h"
#include "game/reels/game_reels.h"
#include "gamemath/feature_select.h"
#include "gamemath/reel_bands.h"

namespace {

constexpr const char* kBannerSound = "Sounds\\GlintrockBonus.wav";

// The introduction's sub-state: its sequence and the banner's fade.
struct FeatureIntro {
  StateVar state;
  GameTimer timer;
  bool bannerShown = false;
  float bannerAlpha = 1.0f;
};
FeatureIntro intro;

// The wild teaser's sound per reel and the banner's.
struct FeatureIntroMedia {
  SoundHandle wild[kReelCount] = {};
  SoundHandle banner = 0;
};
FeatureIntroMedia media;

}  // namespace

void LoadFeatureSelect() {
  for (int32_t r = 0; r < kReelCount; ++r) {
    char name[32];
    std::snprintf(name, sizeof name, "Sounds\\Wild%02d.wav", r + 1);
    media.wild[r] = LoadSoundClip(name);
  }
  media.banner = LoadSoundClip(kBannerSound);
  SetReelStopHook(PlayWildTeaser);
  intro.state.Set(INTRO_CHOOSE);
  intro.bannerShown = false;
  intro.bannerAlpha = 1.0f;
}

void FreeFeatureSelect() {
  for (SoundHandle& s : media.wild) {
    ReleaseSoundClip(s);
    s = 0;
  }
  ReleaseSoundClip(media.banner);
  media.banner = 0;
  SetReelStopHook(nullptr);
}

void PlayWildTeaser(int32_t reel) {
  // Leaving before the reel is marked keeps the shown mask as it was, so a stop in the free spins
  // neither sounds now nor draws a mark later.
  if (GameState.current == MG_PICKAREEL) return;
  if (MarkTeaserReelStopped(reel)) PlaySoundClip(media.wild[reel]);
}

void DrawWildTeaser() {
  const int32_t count = GetWildTeaserCount();
  const int32_t mask = GetTeaserShownMask();
  if (count != 0 && mask != 0) {
    for (int32_t i = 0; i < kReelCount; ++i) {
      // Both tests must pass: with a count of 2 and a mask of 5 (reels 0 and 2 stopped), only reel
      // 0 gets its mark.
      if (i < count && (mask & (1 << i)) != 0) DrawSpriteHome(kReelMarkSprite + i);
    }
  }
  if (intro.bannerShown) {
    const int x = (kWindowWidth - GetSpriteWidth(kIntroBannerSprite)) / 2;
    const int y = (kWindowHeight - GetSpriteHeight(kIntroBannerSprite)) / 2;
    DrawSpriteTinted(kIntroBannerSprite, x, y, 1.0f, 1.0f, 1.0f, intro.bannerAlpha);
  }
}

bool UpdateFeatureIntro(float t) {
  switch (intro.state.Get()) {
    case INTRO_CHOOSE:
      ChooseFeatureType();
      intro.timer.Start(1.0f);
      intro.bannerAlpha = 1.0f;
      intro.state.Set(INTRO_PAUSE);
      break;
    case INTRO_PAUSE:
      // Advance stays true while time remains. With calls of 0.25 s the choice takes call 1, the
      // pause runs out on call 5, and a type without a banner returns true on call 6.
      if (intro.timer.Advance(t)) break;
      intro.timer.Start(2.0f);
      if (GetFeatureType() == FEATURE_GLINTROCK || GetFeatureType() == FEATURE_GLINTROCK_POTS) {
        intro.bannerShown = true;
        PlaySoundClip(media.banner);
        intro.state.Set(INTRO_BANNER);
      } else {
        intro.state.Set(INTRO_END);
      }
      break;
    case INTRO_BANNER:
      if (intro.timer.Advance(t)) break;
      intro.timer.Start(1.0f);
      intro.state.Set(INTRO_FADE);
      break;
    case INTRO_FADE:
      if (intro.timer.Advance(t)) {
        intro.bannerAlpha = 1.0f - SinF(intro.timer.Progress() / 2.0f);
      } else {
        intro.bannerAlpha = 0.0f;
        intro.state.Set(INTRO_END);
      }
      break;
    case INTRO_END:
      intro.state.Set(INTRO_CHOOSE);
      intro.bannerShown = false;
      return true;
    default:
      intro.state.Set(INTRO_CHOOSE);
      break;
  }
  return false;
}

uint16_t GetFeatureIntroState() { return intro.state.current; }
bool IsFeatureBannerShown() { return intro.bannerShown; }
float GetFeatureBannerAlpha() { return intro.bannerAlpha; }
