// Sprite animations: a run of consecutive sprites played as frames (frame n of an animation
// from sprite s is sprite s + n) with its own frame timer, position, play flags and an
// optional mirrored or rescaled drawing. Its owner advances it with the frame time and draws
// it; nothing runs it by itself.
#pragma once

#include <cstdint>

#include "engine/base/timers.h"

enum SpriteAnimFlags : uint16_t {
  ANIM_VISIBLE = 0x1,
  ANIM_RUNNING = 0x2,   // advanced by Advance
  ANIM_MIRROR_X = 0x4,  // flip u set and the draw x moved left by the mirror offset
  ANIM_MIRROR_Y = 0x8,  // flip v set
  ANIM_LOOP = 0x10,     // after the last frame start again at frame 0
  ANIM_HOLD = 0x20,     // a finished non-looping animation stays on its last frame
  ANIM_CENTRED = 0x40,  // the position is the centre of the first frame
  ANIM_FINISHED = 0x1000,
};

class SpriteAnim {
 public:
  // No definition: never advances and draws nothing.
  SpriteAnim();
  SpriteAnim(int firstSprite, int frameCount, float frameTime, uint16_t flags, int mirrorOffset);
  ~SpriteAnim();
  SpriteAnim(const SpriteAnim&) = delete;
  SpriteAnim& operator=(const SpriteAnim&) = delete;

  // The position last set, truncated.
  void GetPosition(int& x, int& y) const;
  // Screen pixels; with ANIM_CENTRED the first frame's centre goes there.
  void SetPosition(float x, float y);
  void SetFrame(int index) { currentFrame = index; }
  // Steps as many whole frame times as `seconds` covers; the rest stays in the timer.
  void Advance(float seconds);
  void Draw();
  void DrawTinted(float red, float green, float blue, float alpha);
  uint16_t GetFlags() const { return flags; }
  // Replaces the flags whole; returns the previous word.
  uint16_t SetFlags(uint16_t newFlags);

  struct Definition {
    int32_t firstSprite;
    int32_t frameCount;
    float frameTime;  // seconds
  };

  GameTimer frameTimer;
  float x = 0, y = 0;
  float drawX = 0, drawY = 0;
  float scaleOverrideX = 1, scaleOverrideY = 1;
  uint8_t scaleOverride = 0;
  int32_t mirrorOffset = 0;
  int32_t currentFrame = 0;
  uint16_t flags = 0;
  Definition* definition = nullptr;
  uint8_t ownsDefinition = 0;

 private:
  template <typename DrawFn>
  void DrawWith(float px, float py, DrawFn draw);
};
