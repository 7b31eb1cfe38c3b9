// Drawing the screen buttons by their lamps, and loading and freeing their sprites.
#include "engine/base/blink.h"
#include "engine/graphics/buttons.h"
#include "engine/graphics/sprites.h"
#include "engine/render/render_target.h"

namespace {

constexpr float kDimmed = 0.4f;

// What a row shows: a sprite id (or none) with its alpha and grey level.
struct Look {
  // The defaults mean nothing to draw, at full alpha and brightness; a lamp value that matches no
  // case keeps them.
  int32_t sprite = kButtonSpriteNone;
  float alpha = 1.0f;
  float colour = 1.0f;
};

// -2 and -3 stand for the on sprite, faded or darkened.
void ResolveStandIn(const Button& b, Look& look) {
  if (look.sprite == kButtonOnSpriteFaded) {
    look.sprite = b.onSprite;
    look.alpha = kDimmed;
  } else if (look.sprite == kButtonOnSpriteDarker) {
    look.sprite = b.onSprite;
    look.colour = kDimmed;
  }
}

// The order of the tests sets the priority. Off and on are compared as whole values, then the dim
// bit wins over blink, fade and glow, and an invalid channel is caught before BlinkOn or GetFade
// is asked about it.
Look ChooseLook(const Button& b) {
  Look look;
  const LampState lamp = b.lamp;
  if (lamp == LAMP_OFF) {
    look.sprite = b.offSprite;
    ResolveStandIn(b, look);
  } else if (lamp == LAMP_ON) {
    look.sprite = b.onSprite;
  } else if ((lamp & LAMP_DIM) != 0) {
    look.sprite = b.onSprite;
    look.alpha = kDimmed;
  } else if ((lamp & (LAMP_BLINK | LAMP_FADE | LAMP_GLOW)) != 0 && !LampChannelValid(lamp)) {
    // Channels 5 to 7 have no blink or fade timer; such a lamp simply shows on.
    look.sprite = b.onSprite;
  } else if ((lamp & LAMP_BLINK) != 0) {
    bool on = BlinkOn(static_cast<int>(lamp & LAMP_CHANNEL_MASK));
    if ((lamp & LAMP_INVERT) != 0) on = !on;
    look.sprite = on ? b.onSprite : b.offSprite;
    if (look.sprite == kButtonOnSpriteFaded || look.sprite == kButtonOnSpriteDarker) {
      look.sprite = b.onSprite;
      look.alpha = kDimmed;
    }
  } else if ((lamp & LAMP_FADE) != 0) {
    look.sprite = b.onSprite;
    // Fade drives the alpha, so the background shows through; glow, below, drives the grey level
    // and leaves the sprite opaque.
    look.alpha = GetFade(lamp, b.fadeMinimum);
  } else if ((lamp & LAMP_GLOW) != 0) {
    look.sprite = b.onSprite;
    look.colour = GetFade(lamp, b.fadeMinimum);
  }
  return look;
}

// Sprites are shared objects, so position, alpha and colour are all written on each draw.
// Otherwise a button would inherit what the last user of the same sprite left there. A negative id
// or an empty slot draws nothing.
void DrawLook(const Look& look, int x, int y) {
  Sprite* s = look.sprite >= 0 ? GetSprite(look.sprite) : nullptr;
  if (s == nullptr) return;
  s->x = x;
  s->y = y;
  s->alpha = look.alpha;
  s->red = s->green = s->blue = look.colour;
  DrawSpriteHome(look.sprite);
}

void LoadIfNeeded(int32_t id) {
  const Sprite* s = GetSprite(id);
  if (s != nullptr && s->loaded == 0) LoadSpriteImage(id);
}

}  // namespace

void LoadButtonSprites() {
  for (int i = 0; i < GetButtonCount(); ++i) {
    Button* b = GetButton(i);
    if (b == nullptr) continue;
    if (b->onSprite >= 0) {
      LoadIfNeeded(b->onSprite);
      // A slot the data left empty gives no rectangle rather than a crash.
      if (GetSprite(b->onSprite) != nullptr) {
        b->rect = {b->x, b->y, b->x + GetSpriteWidth(b->onSprite), b->y + GetSpriteHeight(b->onSprite)};
      }
    }
    if (b->offSprite >= 0) LoadIfNeeded(b->offSprite);
    if (b->altSprite >= 0) LoadIfNeeded(b->altSprite);
  }
}

void FreeButtonSprites() {
  for (int i = 0; i < GetButtonCount(); ++i) {
    const Button* b = GetButton(i);
    if (b == nullptr) continue;
    for (int32_t id : {b->onSprite, b->offSprite, b->altSprite}) {
      if (id >= 0 && GetSprite(id) != nullptr) EnableSprites(id, false);
    }
  }
}

void DrawButtons() {
  for (int i = 0; i < GetButtonCount(); ++i) {
    Button* b = GetButton(i);
    if (b == nullptr) continue;

    // The value is stored before the callback runs, so an unchanged lamp is reported once.
    // Enabling or disabling sets reportedLamp to -1 to force a fresh report even when the lamp is
    // the same.
    if (static_cast<int32_t>(b->lamp) != b->reportedLamp) {
      b->reportedLamp = static_cast<int32_t>(b->lamp);
      if (b->lampCallback != nullptr) b->lampCallback(b->lampIndex, ButtonLampReport(*b));
    }

    if (b->enabled == 0) {
      // Only the press highlight, on whatever screen is current.
      if (b->highlight != 0 && b->altSprite != kButtonSpriteNone) {
        Look look;
        look.sprite = b->altSprite;
        ResolveStandIn(*b, look);
        look.alpha = 1.0f;
        DrawLook(look, b->x, b->y);
      }
      continue;
    }

    Look look = ChooseLook(*b);
    // A lamp without a sprite also hides the highlight, yet the draw callback below still runs.
    if (look.sprite != kButtonSpriteNone) {
      const int previous = CurrentTarget;
      const bool switched = b->screen != CurrentTarget && b->screen >= 0 && b->screen < RenderTargetCount;
      if (switched) SelectRenderTarget(b->screen);
      // An ordinary highlight sprite takes over only the id: on a dim lamp it is drawn at alpha
      // 0.4 too.
      if (b->highlight != 0 && b->altSprite != kButtonSpriteNone) {
        if (b->altSprite == kButtonOnSpriteFaded || b->altSprite == kButtonOnSpriteDarker) {
          look.sprite = b->altSprite;
          ResolveStandIn(*b, look);
        } else {
          look.sprite = b->altSprite;
        }
      }
      DrawLook(look, b->x, b->y);
      // Put back before the draw callback, which therefore runs on the target that was current at
      // the start.
      if (switched) SelectRenderTarget(previous);
    }
    if (b->drawCallback != nullptr) b->drawCallback(i, b->x, b->y);
  }
}
