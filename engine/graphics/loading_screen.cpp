/*
 * Draws a loading screen over the cabinet's screens while sprites load: a background per screen,
 * and on screen 0 the progress pictures and a line of text. SetLoadingImages switches it on and
 * installs hooks through which the sprite loaders report progress; each report stores the new
 * values and draws a whole frame at once. Backgrounds, pictures, text and callback live in shared
 * variables that DrawLoadingScreen reads. EndLoadingScreen releases the textures and the font and
 * switches drawing off, and like the setup calls it needs a current OpenGL context.
 */
#include "engine/graphics/loading_screen.h"

#include <GL/gl.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/base/blink.h"
#include "engine/files/trace.h"
#include "engine/graphics/bitmap_font.h"
#include "engine/graphics/image_loaders.h"
#include "engine/graphics/sprites.h"
#include "engine/render/draw_record.h"
#include "engine/render/render_target.h"
#include "engine/render/screen.h"

// While this is 0, DrawLoadingScreen returns at once, so backgrounds and text set beforehand
// appear only after SetLoadingImages.
uint8_t LoadingActive = 0;
float LoadingProgress = 0.0f;
int LoadingPercent = 0;
int LoadingTotal = 0;

namespace {

constexpr const char* kLoadingFontPath = "Graphics\\Fonts\\System.bff";

// Coordinates centred on the window: x runs from -1 to 1 and y from -aspect to aspect.
struct Quad {
  float bottom = 0, top = 0, left = 0, right = 0;
};

struct Background {
  GLuint texture = 0;
  Quad quad;
};

struct ImageRow {
  GLuint texture = 0;
  int xPixels = 0, yPixels = 0;
  int boxHeight = 0, boxWidth = 0;
  Quad quad;
};

Background Backgrounds[kMaxLoadingBackgrounds];
int BackgroundCount = 0;
// The caller's array, not a copy. It must stay alive until EndLoadingScreen or the next
// SetLoadingImages, because drawing reads widths from it.
const LoadingImage* Images = nullptr;
std::vector<ImageRow> Rows;
// Index of the picture that grows with progress, or -1 for none.
int StretchedImage = -1;
// Only the pointer is kept, so the string must outlive its use on the screen.
const char* Text = nullptr;
int TextX = 0, TextY = 0;
std::unique_ptr<BitmapFont> Font;
LoadingCallback Callback = nullptr;

float W() { return static_cast<float>(ScreenMetrics.windowWidth); }
float H() { return static_cast<float>(ScreenMetrics.windowHeight); }

// trunc(n x scale) with the float scale while the window is scaled.
int ScaledX(int n) {
  return ScreenMetrics.scaling ? static_cast<int>(static_cast<float>(n) * ScreenMetrics.scaleX) : n;
}
int ScaledY(int n) {
  return ScreenMetrics.scaling ? static_cast<int>(static_cast<float>(n) * ScreenMetrics.scaleY) : n;
}

// The picture centred on the screen at its scaled size.
Quad CentredQuad(const ImageSize& size) {
  const float w = static_cast<float>(ScaledX(size.width));
  const float h = static_cast<float>(ScaledY(size.height));
  Quad q;
  // The window is 2 units wide, so half the picture's width in units is w / W: 500 pixels in a
  // 1000-pixel window run from -0.5 to 0.5.
  q.left = -w / W();
  q.right = w / W();
  q.bottom = -(h / H()) * ScreenMetrics.aspect;
  q.top = (h / H()) * ScreenMetrics.aspect;
  return q;
}

// White keeps the texture's own colours. Texture row 0 goes to the bottom edge, which suits
// LoadPNGTexture, whose first row is the picture's bottom one.
void DrawTexturedQuad(GLuint texture, const Quad& q) {
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  if (DrawRecordOn) {
    const float p00[2] = {q.left, q.bottom}, p10[2] = {q.right, q.bottom}, p01[2] = {q.left, q.top};
    RecordDrawnQuad(DrawnKind::Picture, -1, p00, p10, p01, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, "loading screen");
  }
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex3f(q.left, q.bottom, 1.0f);
  glTexCoord2f(0.0f, 1.0f);
  glVertex3f(q.left, q.top, 1.0f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex3f(q.right, q.top, 1.0f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex3f(q.right, q.bottom, 1.0f);
  glEnd();
}

void DeleteImageRows() {
  for (auto& r : Rows)
    if (r.texture) glDeleteTextures(1, &r.texture);
  Rows.clear();
  StretchedImage = -1;
}

// The sprite loaders' side of the progress.
bool HookIsActive() { return LoadingActive != 0; }
void HookSetTotal(int total) { LoadingTotal = total; }
int HookGetPercent() { return LoadingPercent; }
// The values are stored first because the frame drawn here reads them.
void HookSetProgress(float progress, int percent) {
  LoadingProgress = progress;
  LoadingPercent = percent;
  DrawLoadingScreen();
}

}  // namespace

// Replaces any earlier pictures. Null records give no rows but still switch the screen on, so a
// background and text can be shown alone.
void SetLoadingImages(const LoadingImage* records, int count) {
  DeleteImageRows();
  Images = records;
  for (int i = 0; records && i < count; ++i) {
    const LoadingImage& rec = records[i];
    ImageRow row;
    ImageSize size;
    row.texture = LoadPNGTexture(size, rec.path, true);
    row.xPixels = static_cast<int>(static_cast<float>(rec.x) * ScreenMetrics.scaleX);
    row.yPixels = static_cast<int>(static_cast<float>(rec.y) * ScreenMetrics.scaleY);
    // A box as high as the window is taken as already in window pixels. With a window height of
    // 1080 and a scale of 1.5, 1080 stays and 200 becomes 300; the width follows the same rule.
    row.boxHeight = rec.height == ScreenMetrics.windowHeight
                        ? rec.height
                        : static_cast<int>(static_cast<float>(rec.height) * ScreenMetrics.scaleY);
    row.boxWidth = rec.width == ScreenMetrics.windowWidth
                       ? rec.width
                       : static_cast<int>(static_cast<float>(rec.width) * ScreenMetrics.scaleX);
    if (row.texture) row.quad = CentredQuad(size);
    // If several records ask to stretch, the last one wins.
    if (rec.stretch) StretchedImage = i;
    // Added even when the picture failed to load, so that a row's index still matches its record
    // in Images.
    Rows.push_back(row);
  }
  LoadingActive = 1;
  LoadingProgressHooks hooks;
  hooks.isActive = HookIsActive;
  hooks.setTotal = HookSetTotal;
  hooks.getPercent = HookGetPercent;
  hooks.setProgress = HookSetProgress;
  SetLoadingProgressHooks(hooks);
}

void AddLoadingBackground(const char* path) {
  // The table has one entry per screen of the cabinet; writing a third
  // would run past it.
  if (BackgroundCount >= kMaxLoadingBackgrounds) {
    TraceLog("Loading background \"%s\" ignored: only %d screens\n", path ? path : "",
             kMaxLoadingBackgrounds);
    return;
  }
  Background& b = Backgrounds[BackgroundCount];
  ImageSize size;
  b.texture = LoadPNGTexture(size, path, true);
  b.quad = b.texture ? CentredQuad(size) : Quad{};
  // A background that failed to load still takes its slot, so the next path goes to the next
  // screen.
  ++BackgroundCount;
}

// A negative x centres the text. The font is loaded on the first call and kept until
// EndLoadingScreen.
void SetLoadingText(const char* text, int x, int y) {
  Text = text;
  TextX = x;
  TextY = y;
  if (!Font) Font = std::make_unique<BitmapFont>(kLoadingFontPath);
}

void SetLoadingCallback(LoadingCallback fn) { Callback = fn; }

void DrawLoadingImages() {
  if (LoadingPercent <= 0) return;
  const float aspect = ScreenMetrics.aspect;
  for (size_t i = 0; i < Rows.size(); ++i) {
    const ImageRow& r = Rows[i];
    if (!r.texture) continue;
    float sx = 1.0f;
    // Adding quad.right - 1 moves the centred quad's left edge to the window's, then x is added.
    // For W 1000, x 100 and a right of 0.2 this gives -0.6, so the left edge lies at -0.8, which
    // is pixel 100.
    float tx = static_cast<float>(r.xPixels) * 2.0f / W() + r.quad.right - 1.0f;
    if (StretchedImage >= 0 && static_cast<int>(i) == StretchedImage && Images) {
      const float width = static_cast<float>(Images[i].width);
      const float stretchedWidth = static_cast<float>(Images[StretchedImage].width);
      // Both widths come from the same record, so the scale equals LoadingProgress, and a zero
      // width gives 0 instead of a division by zero. Scaling works about the centre, so tx moves
      // by half the width gained. With x 0, width 200, W 1000 and right 0.2, progress 0.5 gives tx
      // -0.7 and progress 1 gives -0.6; the left edge stays at -0.8.
      sx = stretchedWidth != 0.0f ? width / stretchedWidth * LoadingProgress : 0.0f;
      tx =
          (width / 2.0f * LoadingProgress + static_cast<float>(r.xPixels)) * 2.0f / W() + r.quad.right - 1.0f;
    }
    // Records count y downwards, so the box's distance from the bottom is H less its height and y.
    // Adding quad.top - aspect first rests the quad on the window's bottom edge.
    const float ty = (H() - static_cast<float>(r.boxHeight + r.yPixels)) * 2.0f / W() + (r.quad.top - aspect);
    glLoadIdentity();
    glTranslatef(tx, ty, 0.0f);
    glScalef(sx, 1.0f, 0.0f);
    DrawTexturedQuad(r.texture, r.quad);
  }
}

void DrawLoadingScreen() {
  if (!LoadingActive || !RenderTargets || RenderTargetCount == 0) return;
  BeginFrame();
  SelectRenderTarget(0);
  bool drawn = false;
  // Screen 0 is always visited: its progress images and text do not depend
  // on its background having loaded.
  const int screens = std::min(std::max(BackgroundCount, 1), RenderTargetCount);
  // With no background and two targets only screen 0 is drawn; with two backgrounds and one target
  // the loop also stops after one.
  for (int i = 0; i < screens; ++i) {
    SelectRenderTarget(i);
    glMatrixMode(GL_MODELVIEW);
    if (i < BackgroundCount && Backgrounds[i].texture) {
      glLoadIdentity();
      DrawTexturedQuad(Backgrounds[i].texture, Backgrounds[i].quad);
      drawn = true;
    }
    if (i == 0) {
      DrawLoadingImages();
      if (Text && Font && Font->Texture()) {
        int x = TextX;
        // In a 1000-pixel window, text 300 pixels wide starts at 500 - 150 = 350.
        if (x < 0) x = static_cast<int>(W()) / 2 - Font->TextWidth(Text) / 2;
        Font->Print(Text, x, TextY);
      }
      drawn = true;
    }
    // Runs after the screen's own drawing with that target still selected, so whatever it draws
    // lands on top.
    if (Callback) Callback(i);
  }
  if (drawn) SwapBuffer();
  SelectRenderTarget(0);
}

// The hooks stay installed, but HookIsActive now reports false. The text pointer and the callback
// are kept as well.
void EndLoadingScreen() {
  for (int i = 0; i < BackgroundCount; ++i)
    if (Backgrounds[i].texture) glDeleteTextures(1, &Backgrounds[i].texture);
  for (auto& b : Backgrounds) b = Background{};
  BackgroundCount = 0;
  Font.reset();
  DeleteImageRows();
  Images = nullptr;
  LoadingActive = 0;
  // Sent last, with -1 in place of a screen index; drawing is already off, so a DrawLoadingScreen
  // call from inside the callback returns at once.
  if (Callback) Callback(-1);
}
