// Screen elements: placement, attachments and lamp-driven drawing.
#include "engine/graphics/screen_element.h"

#include "engine/base/blink.h"
#include "engine/graphics/sprite_anim.h"
#include "engine/graphics/sprites.h"
#include "engine/video/video_player.h"

namespace {

// One level serves both a lamp that is off and the dark phase of a blink. The sprite stays visible
// but dim, and the alpha passed to Draw has no effect there.
constexpr float kOffAlpha = 0.4f;

}  // namespace

SpriteElement::SpriteElement(int32_t x, int32_t y, int32_t reel_, uint8_t centred_) {
  // Reset has to come first: it zeroes reel, centred and the home position, so run later it would
  // wipe the arguments.
  Reset();
  reel = reel_;
  centred = centred_;
  homeX = static_cast<float>(x);
  homeY = static_cast<float>(y);
  drawX = homeX;
  drawY = homeY;
}

void SpriteElement::Reset() {
  scale = 1.0f;
  offsetX = offsetY = 0.0f;
  homeX = homeY = 0.0f;
  reel = 0;
  scaleFlagA = scaleFlagB = 0;
  symbolFixed = 0;
  lamp = LAMP_ON;
  fadeMinimum = 0.4f;
  dimAlpha = 1.0f;
  centred = 0;
  drawX = drawY = 0.0f;
  animation = nullptr;
  video = nullptr;
}

void SpriteElement::SetSprite(int32_t id) {
  sprite = id;
  if (centred != 0) Recentre(id);
}

void SpriteElement::Recentre(int32_t id) {
  if (centred == 0) {
    drawX = homeX;
    drawY = homeY;
    return;
  }
  // An empty slot measures 0 by 0, so the cell then sits at its home.
  drawX = homeX - static_cast<float>(GetSpriteWidth(id)) / 2.0f;
  drawY = homeY - static_cast<float>(GetSpriteHeight(id)) / 2.0f;
}

// A clip already attached stays attached behind a new animation, since Draw and GetAttachment look
// at the animation first.
void SpriteElement::SetAnim(SpriteAnim* anim) {
  if (anim == nullptr) {
    animation = nullptr;
    video = nullptr;
    Recentre(sprite);
    return;
  }
  animation = anim;
  // Centred on the frame it shows now; an animation without frames centres on nothing.
  Recentre(anim->definition != nullptr ? anim->definition->firstSprite + anim->currentFrame : -1);
}

void SpriteElement::SetVideo(VideoPlayer* player) {
  if (player == nullptr) {
    video = nullptr;
    animation = nullptr;
    Recentre(sprite);
    return;
  }
  video = player;
  if (centred != 0) {
    // The halving is in whole pixels, unlike Recentre: a clip 101 wide moves left by 50, not 50.5.
    drawX = homeX - static_cast<float>(player->GetWidth() / 2);
    drawY = homeY - static_cast<float>(player->GetHeight() / 2);
  } else {
    drawX = homeX;
    drawY = homeY;
  }
}

void SpriteElement::ClearAttachments() {
  animation = nullptr;
  video = nullptr;
  Recentre(sprite);
}

void* SpriteElement::GetAttachment() const {
  if (animation != nullptr) return animation;
  return video;
}

void SpriteElement::SetLampDim(float alpha) {
  dimAlpha = alpha;
  lamp = LAMP_DIM;
}

float SpriteElement::SpriteAlpha(float alpha) const {
  if (lamp == LAMP_OFF) return kOffAlpha;
  // A blink or fade naming a channel that has no timer must not reach BlinkOn or GetFade, so it
  // draws as if lit.
  if ((lamp & (LAMP_BLINK | LAMP_FADE)) != 0 && !LampChannelValid(lamp)) return alpha;
  if ((lamp & LAMP_BLINK) != 0) {
    bool on = BlinkOn(static_cast<int>(lamp & LAMP_CHANNEL_MASK));
    if ((lamp & LAMP_INVERT) != 0) on = !on;
    return on ? alpha : kOffAlpha;
  }
  // The tests run in order of precedence: blink, then fade, then dim. A fade or dim level replaces
  // the caller's alpha and is not multiplied with it.
  if ((lamp & LAMP_FADE) != 0) return GetFade(lamp, fadeMinimum);
  if ((lamp & LAMP_DIM) != 0) return dimAlpha;
  return alpha;
}

void SpriteElement::Draw(float alpha) {
  if (animation != nullptr) {
    if ((animation->GetFlags() & ANIM_FINISHED) == 0) {
      // The position is handed over on each draw, so changes to the offsets move a running
      // animation too.
      animation->SetPosition(drawX + offsetX, drawY + offsetY);
      animation->DrawTinted(1.0f, 1.0f, 1.0f, alpha);
      return;
    }
    // Control falls through to the sprite below, so the cell is not blank for the frame in which
    // its attachment ends.
    animation = nullptr;
    Recentre(sprite);
  } else if (video != nullptr) {
    if (video->IsPlaying()) {
      video->SetAlpha(alpha);
      video->DrawAt(static_cast<int>(drawX + offsetX), static_cast<int>(drawY + offsetY));
      return;
    }
    video = nullptr;
    Recentre(sprite);
  }

  Sprite* s = GetSprite(sprite);
  if (s == nullptr) return;
  // The sprite is shared by slot, so the scale is written on every draw, 1.0 included. Otherwise a
  // scale left by another element would show here.
  const float sc = (scaleFlagA != 0 || scaleFlagB != 0) ? scale : 1.0f;
  s->scaleX = sc;
  s->scaleY = sc;
  s->alpha = SpriteAlpha(alpha);
  DrawSpriteF(sprite, drawX + offsetX, drawY + offsetY);
}
