// The sprite table and sprite drawing. Operations on an id look the slot up first and do
// nothing for an empty one: a picture missing from the data (a pack or atlas that did not
// load, an element that was skipped) then leaves its sprite absent instead of crashing the
// code that moves, sizes or draws it.
#include "engine/graphics/sprites.h"

#include <GL/gl.h>

#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "engine/files/trace.h"
#include "engine/graphics/image_loaders.h"
#include "engine/render/draw_record.h"
#include "engine/render/render_target.h"
#include "engine/render/screen.h"

// Written only by RecomputeScreenMask, which runs at the end of EnableSprites, so a change made
// through SetSpriteScreen shows here after the next EnableSprites call.
uint16_t ActiveScreenMask = 0;

namespace {

struct SpriteTable {
  // A null entry is an empty slot. The table owns the sprites behind the raw pointers, and
  // FreeSprite is where they are deleted.
  std::vector<Sprite*> slots;
  // Borrowed from the caller of InitSprites and read again on each later image load, not just
  // while the table is built.
  const SpriteDef* defs = nullptr;
  uint16_t defCount = 0;
  int created = 0;  // since start; the loading progress counts from it
};

SpriteTable Table;
// Each hook is null until the loading screen installs it, so every use tests the pointer first.
LoadingProgressHooks Progress;

float WindowWidth() { return static_cast<float>(ScreenMetrics.windowWidth); }
float WindowHeight() { return static_cast<float>(ScreenMetrics.windowHeight); }

// Needs the OpenGL context that made the textures. Sprites whose textures came from elsewhere
// leave ownsTextures at 0 and keep them. The count is cut to kSpriteFrameSlots because frameCount
// is whatever CreateSprite was given and may exceed the array.
void DeleteOwnedTextures(Sprite& s) {
  if (s.ownsTextures && s.loaded && s.frameCount != 0) {
    const int n = s.frameCount < kSpriteFrameSlots ? s.frameCount : kSpriteFrameSlots;
    glDeleteTextures(n, s.textures);
  }
}

// Linear search; when two rows share an id, the first one wins.
const SpriteDef* FindDef(int id) {
  for (uint16_t i = 0; i < Table.defCount; ++i) {
    if (Table.defs[i].id == id) return &Table.defs[i];
  }
  return nullptr;
}

// Loads a SpriteDef sprite's picture; a sprite with no row of its own stays as it is.
void LoadImageFor(int id, Sprite& s) {
  const SpriteDef* def = FindDef(id);
  if (def == nullptr || def->path == nullptr) return;
  // The loader is picked by a case-sensitive search for the extension anywhere in the path; a path
  // with neither .bmp nor .tga goes to the PNG loader. The BMP loader gets the sprite itself,
  // while the other two return a texture that is stored below.
  if (std::strstr(def->path, ".bmp") != nullptr) {
    LoadBMPSprite(def->path, &s);
    return;
  }
  const bool linear = (def->flags & SPRITEDEF_NEAREST) == 0;
  int width = 0, height = 0;
  GLuint texture;
  if (std::strstr(def->path, ".tga") != nullptr) {
    texture = LoadTGA(def->path, width, height, linear);
  } else {
    ImageSize size;
    texture = LoadPNGTexture(size, def->path, linear);
    height = size.height;
  }
  s.textures[0] = texture;
  // A height still at 0 means that no image was read. The sprite then stays unloaded, so the
  // drawing functions skip it and a later enable tries again.
  if (height != 0) s.loaded = 1;
}

// One bit per existing screen, at most four: two screens give (1 << 2) - 1 = 3.
uint16_t ScreenBitsMask() {
  const int screens = GetScreenCount();
  if (screens <= 0) return 0;
  if (screens >= 4) return 15;
  return static_cast<uint16_t>((1u << screens) - 1);
}

void RecomputeScreenMask() {
  uint16_t mask = 0;
  for (Sprite* s : Table.slots) {
    // Screens beyond 15 have no bit; a shift by them would be undefined.
    if (s != nullptr && s->enabled && s->screen >= 0 && s->screen < 16)
      mask |= static_cast<uint16_t>(1u << s->screen);
  }
  // Bits of screens that do not exist are dropped: with two screens, a sprite on screen 3 sets bit
  // value 8, and 8 & 3 leaves 0.
  ActiveScreenMask = mask & ScreenBitsMask();
}

// Builds the model-view matrix from scratch, so nothing carries over from the previous quad. The
// caller must have checked that the sprite is loaded. The quad is centred on its origin, so the
// translation adds half its size: with zero offsets, a sprite 100 pixels wide at x 0 in a 1024
// window gets tx = 100/1024 - 1, which puts its left edge at exactly -1.
void DrawQuad(int id, const Sprite& s, float x, float y, float r, float g, float b, float a,
              bool allRotations) {
  float leftU = s.leftU, rightU = s.rightU, topV = s.topV, bottomV = s.bottomV;
  // Flips swap local copies, so the sprite's own texture coordinates stay as they were set.
  if (s.flipU) std::swap(leftU, rightU);
  if (s.flipV) std::swap(topV, bottomV);
  const float W = WindowWidth(), H = WindowHeight(), aspect = ScreenMetrics.aspect;
  glLoadIdentity();
  const float tx = (x - static_cast<float>(s.offsetA)) * 2.0f / W + s.quadRight - 1.0f;
  // Window y runs down and OpenGL y runs up, so y and the sprite's height are subtracted from the
  // window height. At y 0 with zero offsets the top edge lands on +aspect, the top of the window.
  const float ty =
      (static_cast<float>(s.offsetA) + H - static_cast<float>(s.screenHeight) - y) * 2.0f * aspect / H +
      s.quadTop - aspect;
  glTranslatef(tx, ty, 0.0f);
  glColor4f(r, g, b, a);
  // Only DrawScreenSprites asks for the X and Y rotations; the single-sprite calls turn the quad
  // about Z alone.
  if (allRotations) {
    glRotatef(s.rotationX, 1.0f, 0.0f, 0.0f);
    glRotatef(s.rotationY, 0.0f, 1.0f, 0.0f);
  }
  glRotatef(s.rotationZ, 0.0f, 0.0f, 1.0f);
  // The last call acts first on the vertices: scaling, then rotation, then translation, so the
  // quad scales and turns about its own centre. The zero Z factor flattens the vertices' z of 1 to
  // 0, which keeps the X and Y rotations turning about the quad's own plane.
  glScalef(s.scaleX, s.scaleY, 0.0f);
  // A frame number outside the texture array falls back to frame 0.
  const int frame = (s.currentFrame >= 0 && s.currentFrame < kSpriteFrameSlots) ? s.currentFrame : 0;
  glBindTexture(GL_TEXTURE_2D, s.textures[frame]);
  if (DrawRecordOn) {
    // Three corners in the quad's own units, before the matrix applies, as the vertices below;
    // they fix the fourth.
    const float p00[2] = {s.quadLeft, s.quadBottom}, p10[2] = {s.quadRight, s.quadBottom},
                p01[2] = {s.quadLeft, s.quadTop};
    RecordDrawnQuad(DrawnKind::Picture, id, p00, p10, p01, leftU, bottomV, rightU, topV, a);
  }
  glBegin(GL_QUADS);
  glTexCoord2f(leftU, bottomV);
  glVertex3f(s.quadLeft, s.quadBottom, 1.0f);
  glTexCoord2f(leftU, topV);
  glVertex3f(s.quadLeft, s.quadTop, 1.0f);
  glTexCoord2f(rightU, topV);
  glVertex3f(s.quadRight, s.quadTop, 1.0f);
  glTexCoord2f(rightU, bottomV);
  glVertex3f(s.quadRight, s.quadBottom, 1.0f);
  glEnd();
}

// The drawing variants: an id outside the table resets the model-view matrix, a sprite that
// is absent or not loaded draws nothing.
Sprite* Drawable(int id) {
  if (id < 0 || id >= static_cast<int>(Table.slots.size())) {
    glLoadIdentity();
    return nullptr;
  }
  Sprite* s = Table.slots[id];
  return (s != nullptr && s->loaded) ? s : nullptr;
}

}  // namespace

void SetLoadingProgressHooks(const LoadingProgressHooks& hooks) { Progress = hooks; }

void ReportSpriteProgress() {
  if (Progress.isActive == nullptr || !Progress.isActive()) return;
  const int total = static_cast<int>(Table.slots.size());
  if (total <= 0) return;
  // The extra 1 counts the sprite about to be made: with 100 created and 202 slots this gives
  // 101/202, or 50 percent.
  const float progress = static_cast<float>(Table.created + 1) / static_cast<float>(total);
  const int percent = static_cast<int>(progress * 100.0f);
  // Redrawing the loading screen for each sprite would be wasteful, so a call that leaves the
  // whole percent unchanged stops here.
  if (Progress.getPercent != nullptr && percent == Progress.getPercent()) return;
  if (Progress.setProgress != nullptr) Progress.setProgress(progress, percent);
}

Sprite* GetSprite(int id) {
  if (id < 0 || id >= static_cast<int>(Table.slots.size())) return nullptr;
  return Table.slots[id];
}

int GetSpriteSlotCount() { return static_cast<int>(Table.slots.size()); }
int GetSpritesCreated() { return Table.created; }

uint8_t InitSprites(const SpriteDef* defs, uint16_t rowCount, int slotCount) {
  // The old sprites must go while the slots still point at them; the assign below would overwrite
  // the pointers without freeing anything.
  FreeSprites();
  if (slotCount < 0) slotCount = 0;
  try {
    Table.slots.assign(static_cast<size_t>(slotCount), nullptr);
  } catch (const std::bad_alloc&) {
    TraceLog("Error - Unable to allocate space for Images\n\n");
    return 1;
  }
  Table.defs = defs;
  Table.defCount = defs != nullptr ? rowCount : 0;
  if (Progress.setTotal != nullptr) Progress.setTotal(slotCount);
  if (Progress.setProgress != nullptr && Progress.isActive != nullptr && Progress.isActive()) {
    Progress.setProgress(0.0f, 0);
  }
  // Walks the ids, not the rows, so sprites are created in id order whatever the order of the
  // rows, and a row whose id lies outside the table is ignored.
  for (int id = 0; id < slotCount; ++id) {
    const SpriteDef* def = FindDef(id);
    if (def == nullptr) continue;
    ReportSpriteProgress();
    if (Table.slots[id] != nullptr) {
      TraceLog("ERROR - Sprite %d already used\n", id);
      FreeSprite(id);
    }
    if (!CreateSprite(id, def->frames, static_cast<unsigned>(def->width), static_cast<unsigned>(def->height),
                      static_cast<unsigned>(def->x), static_cast<unsigned>(def->y), def->offsetA,
                      def->offsetB, def->scaleX, def->scaleY)) {
      // The sprites made so far stay in the table until FreeSprites or the next InitSprites.
      return 1;
    }
    Sprite& s = *Table.slots[id];
    if (def->flags & SPRITEDEF_FORCELOAD) {
      TraceLog("Force Load - \"%s\"\n", def->path ? def->path : "");
      LoadImageFor(id, s);
    } else {
      s.onDemand = 1;
    }
    // Set for on-demand rows too, since their texture may exist by the time the sprite is freed.
    s.ownsTextures = 1;
  }
  return 0;
}

int CreateSprite(int id, int frames, unsigned designWidth, unsigned designHeight, unsigned designX,
                 unsigned designY, int offsetA, int offsetB, float scaleX, float scaleY) {
  // An occupied slot is refused rather than replaced; call FreeSprite first to reuse an id.
  if (id < 0 || id >= static_cast<int>(Table.slots.size()) || Table.slots[id] != nullptr) return 0;
  Sprite* s = new (std::nothrow) Sprite;
  if (s == nullptr) {
    TraceLog("Error: Unable to allocate sufficient memory to store data for sprite %d\n", id);
    return 0;
  }
  const unsigned windowW = static_cast<unsigned>(ScreenMetrics.windowWidth);
  const unsigned windowH = static_cast<unsigned>(ScreenMetrics.windowHeight);
  // The scale is the float window / design ratio, multiplied as a float and truncated.
  s->screenWidth = designWidth == windowW
                       ? static_cast<int32_t>(designWidth)
                       : static_cast<int32_t>(static_cast<float>(designWidth) * ScreenMetrics.scaleX);
  s->screenHeight = designHeight == windowH
                        ? static_cast<int32_t>(designHeight)
                        : static_cast<int32_t>(static_cast<float>(designHeight) * ScreenMetrics.scaleY);
  s->x = static_cast<int32_t>(static_cast<float>(designX) * ScreenMetrics.scaleX);
  s->y = static_cast<int32_t>(static_cast<float>(designY) * ScreenMetrics.scaleY);
  s->frameCount = frames;
  s->offsetA = offsetA;
  s->offsetB = offsetB;
  s->scaleX = scaleX;
  s->scaleY = scaleY;
  const float W = WindowWidth(), H = WindowHeight(), aspect = ScreenMetrics.aspect;
  // The window is 2 units wide, so size / W is half the quad's width: 100 pixels in 1024 run from
  // -100/1024 to 100/1024. The vertical edges are multiplied by aspect because the vertical range
  // is -aspect to aspect.
  s->quadLeft = -static_cast<float>(s->screenWidth - offsetB) / W;
  s->quadRight = static_cast<float>(s->screenWidth + offsetB) / W;
  s->quadBottom = -static_cast<float>(s->screenHeight - offsetA) / H * aspect;
  s->quadTop = static_cast<float>(s->screenHeight + offsetA) / H * aspect;
  Table.slots[id] = s;
  // Counted only once the sprite is in its slot; failed calls do not move the loading progress.
  ++Table.created;
  return 1;
}

void FreeSprite(int id) {
  Sprite* s = GetSprite(id);
  if (s == nullptr) return;
  DeleteOwnedTextures(*s);
  delete s;
  // Emptying the slot lets CreateSprite use the id again and makes a second FreeSprite do nothing.
  // Pointers obtained earlier from GetSprite are dead from here on.
  Table.slots[id] = nullptr;
}

void FreeSprites() {
  for (int id = 0; id < static_cast<int>(Table.slots.size()); ++id) FreeSprite(id);
  // With no slots left, every id counts as outside the table until InitSprites runs again.
  Table.slots.clear();
  Table.slots.shrink_to_fit();
}

void LoadSpriteImage(int id) {
  Sprite* s = GetSprite(id);
  if (s == nullptr || s->loaded) return;
  LoadImageFor(id, *s);
}

void EnableSprites(int id, bool on) {
  const int count = static_cast<int>(Table.slots.size());
  // For a single id the loop runs once and GetSprite rejects a bad one; for an empty table
  // kAllSprites gives the range 0 to -1, which runs no pass.
  const int first = id == kAllSprites ? 0 : id;
  const int last = id == kAllSprites ? count - 1 : id;
  for (int i = first; i <= last; ++i) {
    Sprite* s = GetSprite(i);
    if (s == nullptr) continue;
    if (on) {
      if (!s->loaded) LoadImageFor(i, *s);
      // Set even when no image could be loaded; the drawing functions test loaded as well.
      s->enabled = 1;
    } else {
      // Clearing loaded makes the next enable read the image again and keeps FreeSprite from
      // deleting the texture a second time. Force-loaded sprites have onDemand 0 and keep theirs.
      if (s->loaded && s->onDemand) {
        glDeleteTextures(1, &s->textures[0]);
        s->textures[0] = 0;
        s->loaded = 0;
      }
      s->enabled = 0;
    }
  }
  RecomputeScreenMask();
}

void SetSpriteScreen(int id, int screen) {
  if (Sprite* s = GetSprite(id)) s->screen = screen;
}

void DrawSprite(int id, int x, int y) {
  if (Sprite* s = Drawable(id)) {
    DrawQuad(id, *s, static_cast<float>(x), static_cast<float>(y), s->red, s->green, s->blue, s->alpha,
             false);
  }
}

void DrawSpriteF(int id, float x, float y) {
  if (Sprite* s = Drawable(id)) DrawQuad(id, *s, x, y, s->red, s->green, s->blue, s->alpha, false);
}

// The given colour replaces the sprite's own for this draw and is not stored.
void DrawSpriteTinted(int id, int x, int y, float red, float green, float blue, float alpha) {
  if (Sprite* s = Drawable(id)) {
    DrawQuad(id, *s, static_cast<float>(x), static_cast<float>(y), red, green, blue, alpha, false);
  }
}

void DrawSpriteHome(int id) {
  if (Sprite* s = Drawable(id)) {
    DrawQuad(id, *s, static_cast<float>(s->x), static_cast<float>(s->y), s->red, s->green, s->blue, s->alpha,
             false);
  }
}

// The alpha given here replaces the stored one; the two are not multiplied.
void DrawSpriteAlpha(int id, float alpha) {
  if (Sprite* s = Drawable(id)) {
    DrawQuad(id, *s, static_cast<float>(s->x), static_cast<float>(s->y), s->red, s->green, s->blue, alpha,
             false);
  }
}

void DrawScreenSprites() {
  for (int id = 0; id < static_cast<int>(Table.slots.size()); ++id) {
    const Sprite* s = Table.slots[id];
    // CurrentTarget must already be the render target being drawn, since it decides which sprites
    // are picked.
    if (s == nullptr || !s->loaded || !s->enabled || s->screen != CurrentTarget) continue;
    // Draws with white, so a colour from SetSpriteColour has no effect here except for its alpha.
    DrawQuad(id, *s, static_cast<float>(s->x), static_cast<float>(s->y), 1.0f, 1.0f, 1.0f, s->alpha, true);
  }
}

void SetSpriteAlpha(int id, float alpha) {
  if (Sprite* s = GetSprite(id)) s->alpha = alpha;
}

void SetSpriteColour(int id, float red, float green, float blue, float alpha) {
  if (Sprite* s = GetSprite(id)) {
    s->red = red;
    s->green = green;
    s->blue = blue;
    s->alpha = alpha;
  }
}

// Applied only when drawing; GetSpriteWidth and GetSpriteHeight keep answering the unscaled size.
void SetSpriteScale(int id, float x, float y) {
  if (Sprite* s = GetSprite(id)) {
    s->scaleX = x;
    s->scaleY = y;
  }
}

int GetSpriteWidth(int id) {
  const Sprite* s = GetSprite(id);
  return s ? s->screenWidth : 0;
}

int GetSpriteHeight(int id) {
  const Sprite* s = GetSprite(id);
  return s ? s->screenHeight : 0;
}

void GetSpritePosition(int id, int* x, int* y) {
  const Sprite* s = GetSprite(id);
  if (x != nullptr) *x = s ? s->x : 0;
  if (y != nullptr) *y = s ? s->y : 0;
}

// Takes window pixels, unlike CreateSprite, which scales design positions.
void SetSpritePosition(int id, int x, int y) {
  if (Sprite* s = GetSprite(id)) {
    s->x = x;
    s->y = y;
  }
}

int GetSpriteX(int id) {
  const Sprite* s = GetSprite(id);
  return s ? s->x : 0;
}

// In a 1024 x 768 window (0, 0) becomes (-1, aspect), (512, 384) becomes (0, 0) and (1024, 768)
// becomes (1, -aspect).
void ScreenToGL(float& x, float& y) {
  const float W = WindowWidth(), H = WindowHeight(), aspect = ScreenMetrics.aspect;
  x = x * 2.0f / W - 1.0f;
  y = (H - y) * 2.0f * aspect / H - aspect;
}

// Expects x0 <= x1 and y0 <= y1; a rectangle with swapped corners contains no point.
bool PointInRect(const ScreenRect& r, int x, int y) {
  return r.x0 <= x && x <= r.x1 && r.y0 <= y && y <= r.y1;
}

void DrawRectOutline(const ScreenRect& r, float red, float green, float blue) {
  glLoadIdentity();
  // With no texture bound the lines take the plain colour instead of a texel of the last sprite
  // drawn.
  glBindTexture(GL_TEXTURE_2D, 0);
  glLineWidth(1.0f);
  glColor3f(red, green, blue);
  // The first corner is repeated at the end so that four passes over neighbouring pairs close the
  // outline.
  const float pts[5][2] = {{float(r.x0), float(r.y1)},
                           {float(r.x0), float(r.y0)},
                           {float(r.x1), float(r.y0)},
                           {float(r.x1), float(r.y1)},
                           {float(r.x0), float(r.y1)}};
  glBegin(GL_LINES);
  for (int i = 0; i < 4; ++i) {
    float x0 = pts[i][0], y0 = pts[i][1], x1 = pts[i + 1][0], y1 = pts[i + 1][1];
    ScreenToGL(x0, y0);
    ScreenToGL(x1, y1);
    glVertex2f(x0, y0);
    glVertex2f(x1, y1);
  }
  glEnd();
}

// Follows the height rule of CreateSprite when keep is 0. In a 768-high window with a scale of
// 768/1080, 768 stays 768, while a nonzero keep gives 546.
int ScaleDesignHeight(int height, uint8_t keep) {
  if (keep == 0 && height == ScreenMetrics.windowHeight) return height;
  return static_cast<int>(static_cast<float>(height) * ScreenMetrics.scaleY);
}
