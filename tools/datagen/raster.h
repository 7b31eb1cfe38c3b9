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

  // Text in one or more lines ('\n'), centred in the box, at the largest pixel size up to
  // `maxSize` (0: the box height) that fits; blended over what is there. Returns false when
  // no system font is available.
  bool Text(const std::string& text, int x, int y, int w, int h, Rgba c, int maxSize = 0);

 private:
  void Blend(int x, int y, Rgba c, int coverage);
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> px_;
};

}  // namespace datagen
