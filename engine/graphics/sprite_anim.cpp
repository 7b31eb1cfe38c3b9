// Sprite animations. Drawing borrows the frame's shared sprite: flips and scale are set on it
// for the one draw and put back afterwards.
#include "engine/graphics/sprite_anim.h"

#include "engine/graphics/sprites.h"

SpriteAnim::SpriteAnim() = default;

// The definition is allocated here, so the ownership flag is set and the destructor deletes it. A
// definition attached from elsewhere with the flag at 0 is left alone.
SpriteAnim::SpriteAnim(int firstSprite, int frameCount, float frameTime, uint16_t initialFlags, int mirror)
    : frameTimer(frameTime),
      mirrorOffset(mirror),
      flags(initialFlags),
      definition(new Definition{firstSprite, frameCount, frameTime}),
      ownsDefinition(1) {}

SpriteAnim::~SpriteAnim() {
  if (ownsDefinition) delete definition;
}

void SpriteAnim::GetPosition(int& outX, int& outY) const {
  outX = static_cast<int>(x);
  outY = static_cast<int>(y);
}

void SpriteAnim::SetPosition(float px, float py) {
  x = px;
  y = py;
  // The first frame is measured whatever frame is showing, so the corner stays put while frames of
  // different sizes play.
  if ((flags & ANIM_CENTRED) && definition != nullptr) {
    const int first = definition->firstSprite;
    drawX = px - static_cast<float>(GetSpriteWidth(first)) / 2.0f;
    drawY = py - static_cast<float>(GetSpriteHeight(first)) / 2.0f;
  } else {
    drawX = px;
    drawY = py;
  }
}

uint16_t SpriteAnim::SetFlags(uint16_t newFlags) {
  const uint16_t old = flags;
  flags = newFlags;
  return old;
}

// Each pass adds the time to the timer and, once a frame time is full, feeds the surplus into the
// next pass. With 0.04 s frames a step of 0.1 s leaves 0.06, then 0.02: two frames on, 0.02 kept.
void SpriteAnim::Advance(float t) {
  if (definition == nullptr || !(flags & ANIM_RUNNING)) return;
  // The loop runs on the timer, not on ANIM_RUNNING: a long step keeps counting frames after
  // a non-looping animation has finished within it.
  while (!frameTimer.paused) {
    frameTimer.elapsed += t;
    if (frameTimer.elapsed < frameTimer.duration) return;
    t = frameTimer.elapsed - frameTimer.duration;
    // The duration is reloaded from the definition, so a changed frame time takes effect from the
    // next frame.
    frameTimer.duration = definition->frameTime;
    frameTimer.elapsed = 0.0f;
    frameTimer.paused = 0;
    if (++currentFrame >= definition->frameCount) {
      if (flags & ANIM_LOOP) {
        currentFrame = 0;
      } else {
        if (flags & ANIM_HOLD) {
          currentFrame = definition->frameCount - 1;
        } else {
          currentFrame = 0;
          // Without ANIM_HOLD the animation hides itself as it ends; a later Draw returns at once.
          flags &= static_cast<uint16_t>(~ANIM_VISIBLE);
        }
        flags = static_cast<uint16_t>((flags & ~ANIM_RUNNING) | ANIM_FINISHED);
      }
    }
    // A zero frame time would step forever on the same time.
    if (definition->frameTime <= 0.0f) return;
  }
}

// Both draw calls come through here and differ only in the function passed in. The sprite in the
// slot is shared, so its flips and scale are saved, changed for one draw and restored.
template <typename DrawFn>
void SpriteAnim::DrawWith(float px, float py, DrawFn draw) {
  if (!(flags & ANIM_VISIBLE) || definition == nullptr) return;
  const int id = definition->firstSprite + currentFrame;
  Sprite* s = GetSprite(id);
  uint8_t savedFlipU = 0, savedFlipV = 0;
  if ((flags & ANIM_MIRROR_X) && s != nullptr) {
    savedFlipU = s->flipU;
    s->flipU = 1;
  }
  // A mirrored frame at x 200 with an offset of 40 is drawn at 160.
  if (flags & ANIM_MIRROR_X) px -= static_cast<float>(mirrorOffset);
  if ((flags & ANIM_MIRROR_Y) && s != nullptr) {
    savedFlipV = s->flipV;
    s->flipV = 1;
  }
  if (scaleOverride) {
    // With an override and an empty slot nothing is drawn, as there is no sprite to carry the
    // scale.
    if (s != nullptr) {
      const float sx = s->scaleX, sy = s->scaleY;
      s->scaleX = scaleOverrideX;
      s->scaleY = scaleOverrideY;
      draw(id, px, py);
      s->scaleX = sx;
      s->scaleY = sy;
    }
  } else {
    draw(id, px, py);
  }
  if ((flags & ANIM_MIRROR_X) && s != nullptr) s->flipU = savedFlipU;
  if ((flags & ANIM_MIRROR_Y) && s != nullptr) s->flipV = savedFlipV;
}

void SpriteAnim::Draw() {
  DrawWith(drawX, drawY, [](int id, float px, float py) { DrawSpriteF(id, px, py); });
}

void SpriteAnim::DrawTinted(float red, float green, float blue, float alpha) {
  // The position is cut to whole pixels before the mirror offset is taken off, so 10.7 draws at
  // 10.
  DrawWith(static_cast<float>(static_cast<int>(drawX)), static_cast<float>(static_cast<int>(drawY)),
           [=](int id, float px, float py) {
             DrawSpriteTinted(id, static_cast<int>(px), static_cast<int>(py), red, green, blue, alpha);
           });
}
