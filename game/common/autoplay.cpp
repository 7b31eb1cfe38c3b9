#include "game/common/autoplay.h"

#include "engine/graphics/buttons.h"
#include "game/common/button_ids.h"
#include "game/common/sprite_ids.h"

namespace {

bool autoplayOn = false;
int32_t autoplayGames = -1;

// Whatever starts or stops autoplay (the button, START, the A key, the credit running out),
// the AUTOPLAY button's pictures follow: lit, the running one offers to stop it.
void Switch(bool on) {
  const bool starting = !autoplayOn && on, stopping = autoplayOn && !on;
  autoplayOn = on;
  if (stopping) SetAutoplayStoppedSprites();
  if (!starting) return;
  if (Button* row = GetButton(BTN_AUTOPLAY))
    row->SetSprites(kAutoplayButtonSprite + 1, kAutoplayButtonSprite, kButtonSpriteNone);
}

}  // namespace

bool IsAutoplayOn() { return autoplayOn; }
void SetAutoplayOn(bool on) { Switch(on); }
int32_t GetAutoplayGames() { return autoplayGames; }

void SetAutoplayCount(int32_t n) { autoplayGames = n; }

void SetAutoplayGames(int32_t n) {
  autoplayGames = n;
  Switch(n > 0);
}

int32_t DecrementAutoplayGames() {
  if (autoplayGames > 0) return --autoplayGames;
  return 0;
}

void SetAutoplayStoppedSprites() {
  if (Button* row = GetButton(BTN_AUTOPLAY))
    row->SetSprites(kAutoplayButtonSprite, kButtonOnSpriteFaded, kButtonSpriteNone);
}
