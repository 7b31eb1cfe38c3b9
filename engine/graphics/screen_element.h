// Screen elements: a positioned cell that shows one sprite, or in its place an attached
// animation or video clip, with a brightness that follows a lamp state. The reels' symbol
// cells are elements; each remembers the symbol it shows.
#pragma once

#include <cstdint>

#include "engine/base/lamp_state.h"

class SpriteAnim;
class VideoPlayer;

class SpriteElement {
 public:
  // (x, y) in window pixels: the centre when centred, else the top-left corner.
  SpriteElement(int32_t x, int32_t y, int32_t reel, uint8_t centred);

  // Back to the defaults; the symbol and the sprite keep their values.
  void Reset();
  void SetSymbol(int32_t s) { symbol = s; }
  int32_t GetSymbol() const { return symbol; }
  void SetSprite(int32_t id);
  // Draw position := centred on sprite id (home when not centred).
  void Recentre(int32_t id);
  // Attach an animation (not owned), or with null drop every attachment.
  void SetAnim(SpriteAnim* anim);
  // Attach a video player (not owned), or with null drop every attachment.
  void SetVideo(VideoPlayer* player);
  void ClearAttachments();
  // The attached animation, else the attached video, else null.
  void* GetAttachment() const;
  void SetLampOn() { lamp = LAMP_ON; }
  void SetLampFade(uint16_t channel) { lamp = channel | LAMP_FADE; }
  void SetLampDim(float alpha);
  // Draws the attachment while it runs, else the sprite with the alpha its lamp gives.
  void Draw(float alpha);

  float scale = 1.0f;
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  float homeX = 0.0f;
  float homeY = 0.0f;
  int32_t reel = 0;
  int32_t symbol = 0;
  int32_t sprite = 0;
  // A per-cell companion value carried with the symbol (-1: none).
  int32_t extra = -1;
  // A symbol-fixed cell stays drawn, and does not move, while its reel spins.
  uint8_t symbolFixed = 0;
  uint8_t scaleFlagA = 0;
  uint8_t scaleFlagB = 0;
  LampState lamp = LAMP_ON;
  float fadeMinimum = 0.4f;
  float dimAlpha = 1.0f;
  uint8_t centred = 0;
  float drawX = 0.0f;
  float drawY = 0.0f;
  SpriteAnim* animation = nullptr;
  VideoPlayer* video = nullptr;

 private:
  float SpriteAlpha(float alpha) const;
};
