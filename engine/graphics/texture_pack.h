// Texture packs and sprite atlases to textures and sprites. Reading a pack turns each of its
// DDS images into one texture in the pack texture table; reading an atlas creates one
// single-frame sprite per rectangle, in the slot and at the design position that the source
// table gives its source picture, drawing from a pack texture (which the sprite borrows).
//
// Order: the sprite table first (InitSprites), an atlas after the packs it cuts from;
// FreeSprites before FreePackTextures.
#pragma once

#include <cstdint>

#include "engine/graphics/pack_format.h"
#include "engine/graphics/sprite_sources.h"

struct MemoryFile;

// One row of the pack texture table.
struct PackTexture {
  uint32_t key;      // NameKey of the entry name
  uint32_t texture;  // 0 when the DDS reader rejected the image
  uint32_t height;   // from the DDS header
  uint32_t width;
};

constexpr int kMaxPackTextures = 128;

// Rows in the order read, across every pack; a key appears once (the first pack to supply a
// name wins). The table owns the textures.
extern PackTexture PackTextures[kMaxPackTextures];
extern int PackTextureCount;

// Reads a ".tpk" file whole and adds its entries; a file that cannot be read adds nothing.
void LoadTexturePack(const char* path);
// Adds the entries of a pack in memory (from the file's position). Reading stops at an
// entry that is cut short; entries beyond the table's 128 rows are dropped with a trace line.
void ReadTexturePack(MemoryFile& file);
// Reads an atlas and creates its sprites; `sources` ends with a row whose name is null.
// A missing, malformed or empty atlas creates nothing (with a trace line).
void LoadSpriteAtlas(const char* path, const SpriteSource* sources);
// Deletes every pack texture and empties the table.
void FreePackTextures();
// The row with this key, or null.
const PackTexture* FindPackTexture(uint32_t key);
