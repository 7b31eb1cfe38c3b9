// The records that tell the sprite table where each picture comes from, and the game's own
// tables of them.
#pragma once

#include <cstdint>

// One atlas picture: the sprite slot it fills and its design position (1440 x 1080 design
// pixels, top-left corner). A table ends with a row whose name is null (id 0xffff).
struct SpriteSource {
  uint32_t id;  // a SpriteId; 0xffff in the end row
  int32_t x;
  int32_t y;
  const char* name;  // source picture path below the data folder, compared ignoring case
};

// A sprite with an image file of its own.
struct SpriteDef {
  int16_t id;
  uint16_t flags;  // SPRITEDEF_FORCELOAD, SPRITEDEF_NEAREST
  int32_t frames;
  int32_t width, height;  // design size
  int32_t x, y;           // design position
  int32_t offsetA, offsetB;
  float scaleX, scaleY;
  const char* path;
};

enum SpriteDefFlags : uint16_t {
  SPRITEDEF_FORCELOAD = 1,  // load the image when the table is built, else on demand
  SPRITEDEF_NEAREST = 2,    // nearest-neighbour filtering, else linear
};

constexpr int kGameSpriteSourceCount = 200;
constexpr int kGameSpriteDefCount = 2;
constexpr int kGameSpriteSlots = 202;

extern const SpriteSource kGameSpriteSources[kGameSpriteSourceCount + 1];
extern const SpriteDef kGameSpriteDefs[kGameSpriteDefCount];
