// A small RGBA canvas for drawing the synthetic art: flat fills, frames, gradients, discs
// and text rasterised from a system font (DejaVu Sans Bold through FreeType).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

// Pixels top row first, 4 bytes each.
class Canvas {
 public:
  Canvas() = default;
  Canvas(int width, int height, Rgba fill = kClear);

  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::vector<uint8_t>& Pixels() const { return px_; }
  Rgba At(int x, int y) const;

  void Fill(Rgba c);
  // Replaces the pixels of the rectangle (clipped), alpha included.
  void FillRect(int x, int y, int w, int h, Rgba c);
  // A border `thickness` pixels wide inside the rectangle.
  void Frame(int x, int y, int w, int h, int thickness, Rgba c);
  // A vertical gradient from `top` to `bottom` over the rectangle.
  void Gradient(int x, int y, int w, int h, Rgba top, Rgba bottom);
  void FillEllipse(int cx, int cy, int rx, int ry, Rgba c);
  // A rectangle with rounded corners of radius r.
  void RoundRect(int x, int y, int w, int h, int r, Rgba c);
  void Line(int x0, int y0, int x1, int y1, int thickness, Rgba c);
  // Copies `src` with its top-left corner at (x, y), replacing pixels (clipped).
  void Blit(const Canvas& src, int x, int y);

  // Text in one or more lines ('\n') in the box, at the largest pixel size up to `maxSize`
  // (0: the box height) that fits; blended over what is there. `align` places each line:
  // -1 left, 0 centred, 1 right. Returns false when no system font is available.
  bool Text(const std::string& text, int x, int y, int w, int h, Rgba c, int maxSize = 0, int align = 0);
  // The box of the pixels the last Text painted (x1 and y1 one past); false when it painted none.
  bool LastTextInk(int& x0, int& y0, int& x1, int& y1) const;

  // Anti-aliased shapes, blended over what is there. A shape is a signed distance in pixels
  // (negative inside) over its bounding box; `paint` gives the colour at each pixel.
  using Distance = float (*)(const void* shape, float x, float y);
  struct Paint {
    Paint(Rgba flat) : a(flat), b(flat) {}  // NOLINT: a colour is a flat paint
    Paint(Rgba top, Rgba bottom, float fromY, float toY) : a(top), b(bottom), y0(fromY), y1(toY) {}
    Rgba At(float y) const;
    Rgba a, b;             // a from row y0 up, b from row y1 down, mixed between
    float y0 = 0, y1 = 0;  // equal: flat
  };
  void Disc(float cx, float cy, float rx, float ry, Paint p);
  void Box(float x, float y, float w, float h, float radius, Paint p);
  // A stroke of width `width` with round ends.
  void Stroke(float x0, float y0, float x1, float y1, float width, Rgba c);
  // A closed polygon, points in order.
  void Polygon(const std::vector<float>& xy, Paint p);
  // A lit ball: `base` lit from the upper left, with a highlight.
  void Ball(float cx, float cy, float r, Rgba base);
  // Multiplies the alpha of every pixel by `f` (0 to 1).
  void FadeAlpha(float f);
  // Copies `src` scaled by `scale` with its top-left corner at (x, y), blended over what is
  // there (bilinear).
  void Draw(const Canvas& src, float x, float y, float scale);

  // Blends colour `c` at `coverage` (0 to 255) over one pixel; outside is ignored.
  void Blend(int x, int y, Rgba c, int coverage);

 private:
  void Shape(float bx0, float by0, float bx1, float by1, const void* shape, Distance d, Paint p);
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> px_;
  int inkX0_ = 0, inkY0_ = 0, inkX1_ = 0, inkY1_ = 0;
};

}  // namespace datagen
