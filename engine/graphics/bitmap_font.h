// Bitmap fonts: a ".bff" file holds one glyph grid of equal cells and an advance width for
// every character code. Text is drawn in window pixels under the font's own orthographic
// projection, and every OpenGL state the drawing touches is restored afterwards.
#pragma once

#include <cstddef>
#include <cstdint>

// The header of a ".bff" file, checked and ready to use. `pixels` points into the buffer
// that was parsed, row after row with the top of the grid first.
struct BitmapFontFile {
  int32_t imageWidth = 0;
  int32_t imageHeight = 0;
  int32_t cellWidth = 0;
  int32_t cellHeight = 0;
  int bitsPerPixel = 0;  // 8, 24 or 32
  int8_t baseChar = 0;
  int8_t advance[256] = {};
  const uint8_t* pixels = nullptr;
  size_t pixelBytes = 0;
};

// Size of the fixed part of a ".bff" file in front of its pixels.
constexpr size_t kBffHeaderSize = 276;
// The largest image side a font file may declare.
constexpr int32_t kBffMaxSide = 16384;

// Checks a whole ".bff" file in memory: the magic, a size of exactly the header plus
// width x height x depth / 8, a depth of 8, 24 or 32, positive sides within kBffMaxSide and
// cells no larger than the image. False leaves `out` unspecified.
bool ParseBitmapFontFile(const uint8_t* data, size_t size, BitmapFontFile& out);

class BitmapFont {
 public:
  // White, unscaled, then Load (path); a failed load leaves the font without a texture,
  // and such a font draws nothing and measures 0.
  explicit BitmapFont(const char* path);
  ~BitmapFont();
  BitmapFont(const BitmapFont&) = delete;
  BitmapFont& operator=(const BitmapFont&) = delete;

  // Reads a ".bff" file (a game path with backslashes) and makes its texture. Needs a
  // current OpenGL context.
  bool Load(const char* path);
  // Takes the metrics of a parsed file without making a texture (the advance widths are
  // scaled by the screen's x scale when the window is scaled).
  void SetMetrics(const BitmapFontFile& file);

  void SetColour(float red, float green, float blue, float alpha);
  void SetScale(float x, float y);
  void SetScaleX(float x);
  void SetScaleY(float y);

  // Draws at most 255 characters; (x, y) is the bottom-left corner of the first cell in
  // window pixels, y measured downwards from the window's top.
  void Print(const char* text, int x, int y);
  // Width in window pixels of the first 255 characters.
  int32_t TextWidth(const char* text) const;
  // The cell height, times scale y (truncated) when the font is scaled.
  int32_t LineHeight() const;

  uint32_t Texture() const { return texture; }

  int32_t cellWidth = 0;
  int32_t cellHeight = 0;
  int32_t columns = 0;
  int8_t baseChar = 0;
  int8_t advance[256] = {};
  int32_t lineHeight = 0;
  uint32_t texture = 0;
  int32_t penX = 0;
  float rowStep = 0.0f;
  float columnStep = 0.0f;
  int32_t renderStyle = 0;  // 1 luminance, 2 RGB, 4 RGBA
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  uint8_t scaled = 0;

 private:
  bool LoadFromMemory(const uint8_t* data, size_t size);
  void ApplyStyle();
  void EmitQuads(const unsigned char* text, int x, int y);
};
