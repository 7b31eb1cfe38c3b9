// The sprite table: every picture on screen is a Sprite addressed by its id (a slot of the
// table, 202 in the game), with its size and position in screen pixels, colour, rotation,
// scale, texture coordinates, flips, screen and enabled flag. Also the pixel-to-OpenGL
// conversion that every drawing module shares and a few screen-geometry helpers.
//
// Screen positions are window pixels (x right, y down from the top-left corner); design
// positions and sizes (1440 x 1080) are scaled by ScreenMetrics when a sprite is made.
// Every operation on an id treats an empty slot or an id outside the table as nothing to do
// (getters answer 0).
#pragma once

#include <cstdint>

#include "engine/graphics/sprite_sources.h"

constexpr int kSpriteFrameSlots = 30;
// EnableSprites on every slot.
constexpr int kAllSprites = 0xffff;

struct Sprite {
  int32_t frameCount = 0;
  int32_t currentFrame = 0;  // the texture drawing binds
  uint32_t textures[kSpriteFrameSlots] = {};
  int32_t screenWidth = 0, screenHeight = 0;          // drawn size in screen pixels
  int32_t x = 0, y = 0;                               // top-left corner in screen pixels
  int32_t offsetA = 0, offsetB = 0;                   // quad offsets in screen pixels
  float rotationX = 0, rotationY = 0, rotationZ = 0;  // degrees
  float scaleX = 1, scaleY = 1;                       // about the quad's centre
  float red = 1, green = 1, blue = 1, alpha = 1;
  float quadBottom = 0, quadLeft = 0, quadTop = 0, quadRight = 0;  // OpenGL units from the drawing origin
  uint8_t flipU = 0, flipV = 0;
  float leftU = 0, topV = 1, rightU = 1, bottomV = 0;
  uint8_t spare = 0;
  uint8_t enabled = 0;       // drawn by DrawScreenSprites
  uint8_t loaded = 0;        // its frame textures exist
  uint8_t onDemand = 0;      // texture made when enabled, dropped when disabled
  uint8_t ownsTextures = 0;  // freeing the sprite deletes its textures
  int32_t screen = 0;        // render target index
};

// Bit n set when an enabled sprite belongs to screen n (limited to the screens there are).
extern uint16_t ActiveScreenMask;

// Builds a table of `slotCount` empty slots (freeing any old one) and creates the sprites of
// the SpriteDef rows, loading the images of rows with SPRITEDEF_FORCELOAD. 0 on success, 1
// on failure. The rows must outlive the table.
uint8_t InitSprites(const SpriteDef* defs, uint16_t rowCount, int slotCount);
// Puts a new sprite in slot id (which must be below the slot count and empty): design sizes
// and position scaled to screen pixels, colour white, whole-image texture coordinates.
// 1 when created, 0 when not.
int CreateSprite(int id, int frames, unsigned designWidth, unsigned designHeight, unsigned designX,
                 unsigned designY, int offsetA, int offsetB, float scaleX, float scaleY);
// Frees every sprite (with the textures it owns) and the table.
void FreeSprites();
// Frees one slot's sprite as FreeSprites does; the slot becomes empty.
void FreeSprite(int id);
// Loads the image of a SpriteDef sprite that is not loaded yet.
void LoadSpriteImage(int id);
// Enables or disables one sprite or, with kAllSprites, every one; loads on enable, drops the
// texture of an on-demand sprite on disable; recomputes ActiveScreenMask.
void EnableSprites(int id, bool on);
void SetSpriteScreen(int id, int screen);

// The sprite in a slot, or null for an empty slot or an id outside the table.
Sprite* GetSprite(int id);
int GetSpriteSlotCount();
// Sprites created since start (it is never reset).
int GetSpritesCreated();

// Drawing, on the current render target.
void DrawSprite(int id, int x, int y);
void DrawSpriteF(int id, float x, float y);
void DrawSpriteTinted(int id, int x, int y, float red, float green, float blue, float alpha);
void DrawSpriteHome(int id);
void DrawSpriteAlpha(int id, float alpha);
// Every loaded, enabled sprite of the current render target, in slot order (higher ids on top).
void DrawScreenSprites();

void SetSpriteAlpha(int id, float alpha);
void SetSpriteColour(int id, float red, float green, float blue, float alpha);
void SetSpriteScale(int id, float x, float y);
int GetSpriteWidth(int id);
int GetSpriteHeight(int id);
// Either output may be null.
void GetSpritePosition(int id, int* x, int* y);
void SetSpritePosition(int id, int x, int y);
int GetSpriteX(int id);

// Screen pixels to OpenGL units, in place.
void ScreenToGL(float& x, float& y);

struct ScreenRect {
  int32_t x0, y0, x1, y1;
};
// Edges included.
bool PointInRect(const ScreenRect& r, int x, int y);
void DrawRectOutline(const ScreenRect& r, float red, float green, float blue);
// A design height in screen pixels; with keep 0 the window height stays the window height.
int ScaleDesignHeight(int height, uint8_t keep);

// The loading screen's share in sprite creation: while it is up, every sprite made moves its
// progress, and a changed percent redraws it. The loading screen installs these.
struct LoadingProgressHooks {
  bool (*isActive)() = nullptr;
  void (*setTotal)(int total) = nullptr;
  int (*getPercent)() = nullptr;
  // Stores both and redraws the loading screen.
  void (*setProgress)(float progress, int percent) = nullptr;
};
void SetLoadingProgressHooks(const LoadingProgressHooks& hooks);
// Called for each sprite about to be created (the table's and the atlas's).
void ReportSpriteProgress();
