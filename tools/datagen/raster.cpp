// Canvas drawing and FreeType text for the synthetic art.
#include "tools/datagen/raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace datagen {

namespace {

// Pixels change in two ways: the integer fills overwrite them through FillRect, while text, smooth
// shapes and scaled pictures go through Blend, which composites over what is there. Disc, Box,
// Stroke and Polygon share one loop, Shape, which asks a distance function about each pixel centre
// and turns the result into coverage; Ball has its own loop because its colour changes from pixel
// to pixel. Text uses a single process-wide FreeType face, opened on first use and guarded by a
// lock, and leaves the bounds of its ink in the canvas for LastTextInk.
constexpr const char* kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

// One face for the run; steps may draw from several threads, so every use holds the lock.
struct FontState {
  std::mutex lock;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  bool tried = false;
};

// A function-local static is built once even when threads race to it. The face is kept until the
// process ends.
FontState& Font() {
  static FontState state;
  return state;
}

// The caller must hold the lock. The flag is set before the attempt, so a failure is remembered
// too: later calls return false at once and the message is printed no more than once.
bool EnsureFace(FontState& f) {
  if (f.tried) return f.face != nullptr;
  f.tried = true;
  if (FT_Init_FreeType(&f.library) != 0) return false;
  for (const char* path : kFontFiles) {
    if (FT_New_Face(f.library, path, 0, &f.face) == 0) return true;
  }
  std::fprintf(stderr, "datagen: no DejaVu font found (install fonts-dejavu-core)\n");
  // The early return above reads this pointer as the outcome of the attempt, so it has to be null
  // after a failure.
  f.face = nullptr;
  return false;
}

// Gives at least one line, which Text needs because it divides by the count: "" yields one empty
// line and "A\n" yields "A" and "".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

// Measures at the face's current pixel size, so set that first. Advances are in 1/64 pixel and
// each is cut to whole pixels, exactly as Text moves its pen; the two must stay alike or alignment
// drifts.
int LineWidth(FT_Face face, const std::string& line) {
  int w = 0;
  for (unsigned char ch : line) {
    if (FT_Load_Char(face, ch, FT_LOAD_DEFAULT) != 0) continue;
    w += static_cast<int>(face->glyph->advance.x >> 6);
  }
  return w;
}

}  // namespace

Canvas::Canvas(int width, int height, Rgba fill)
    : width_(width), height_(height), px_(size_t(width) * height * 4) {
  Fill(fill);
}

// No bounds check: x and y must lie inside the canvas.
Rgba Canvas::At(int x, int y) const {
  const uint8_t* p = &px_[(size_t(y) * width_ + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void Canvas::Fill(Rgba c) { FillRect(0, 0, width_, height_, c); }

// Only the part inside the canvas is filled: x -5 with w 20 fills columns 0 to 14. A zero or
// negative size fills nothing.
void Canvas::FillRect(int x, int y, int w, int h, Rgba c) {
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(width_, x + w), y1 = std::min(height_, y + h);
  for (int yy = y0; yy < y1; ++yy) {
    uint8_t* p = &px_[(size_t(yy) * width_ + x0) * 4];
    for (int xx = x0; xx < x1; ++xx, p += 4) {
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = c.a;
    }
  }
}

// The bars overlap at the corners, which does no harm because FillRect replaces: a translucent
// colour is not laid on twice.
void Canvas::Frame(int x, int y, int w, int h, int t, Rgba c) {
  FillRect(x, y, w, t, c);
  FillRect(x, y + h - t, w, t, c);
  FillRect(x, y, t, h, c);
  FillRect(x + w - t, y, t, h, c);
}

void Canvas::Gradient(int x, int y, int w, int h, Rgba top, Rgba bottom) {
  for (int i = 0; i < h; ++i) {
    // Dividing by h - 1 makes the last row exactly `bottom`: five rows get 0, 0.25, 0.5, 0.75 and
    // 1. A single row takes `top`.
    const float f = h > 1 ? float(i) / float(h - 1) : 0.f;
    auto mix = [f](uint8_t a, uint8_t b) { return uint8_t(std::lround(a + (b - a) * f)); };
    FillRect(x, y + i, w, 1,
             {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), mix(top.a, bottom.a)});
  }
}

void Canvas::FillEllipse(int cx, int cy, int rx, int ry, Rgba c) {
  if (rx <= 0 || ry <= 0) return;
  for (int dy = -ry; dy <= ry; ++dy) {
    const double f = 1.0 - double(dy) * dy / (double(ry) * ry);
    // Half the row's width from the ellipse equation. With both radii 5 the middle row is 11
    // pixels wide and the top and bottom rows one pixel each.
    const int half = int(std::floor(rx * std::sqrt(std::max(0.0, f))));
    FillRect(cx - half, cy + dy, 2 * half + 1, 1, c);
  }
}

void Canvas::RoundRect(int x, int y, int w, int h, int r, Rgba c) {
  // The radius is held to half the shorter side. At 0 FillEllipse draws nothing and the two
  // rectangles alone give square corners.
  r = std::min({r, w / 2, h / 2});
  FillRect(x + r, y, w - 2 * r, h, c);
  FillRect(x, y + r, w, h - 2 * r, c);
  FillEllipse(x + r, y + r, r, r, c);
  FillEllipse(x + w - 1 - r, y + r, r, r, c);
  FillEllipse(x + r, y + h - 1 - r, r, r, c);
  FillEllipse(x + w - 1 - r, y + h - 1 - r, r, r, c);
}

void Canvas::Line(int x0, int y0, int x1, int y1, int t, Rgba c) {
  // One step per pixel along the longer axis leaves no gaps: (0,0) to (4,2) visits rows 0, 0, 1,
  // 1, 2. When both ends coincide, steps is 0 and a single square is drawn.
  const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int i = 0; i <= steps; ++i) {
    const int x = steps ? x0 + (x1 - x0) * i / steps : x0;
    const int y = steps ? y0 + (y1 - y0) * i / steps : y0;
    FillRect(x - t / 2, y - t / 2, t, t, c);
  }
}

void Canvas::Blit(const Canvas& src, int x, int y) {
  for (int sy = 0; sy < src.height_; ++sy) {
    const int dy = y + sy;
    if (dy < 0 || dy >= height_) continue;
    for (int sx = 0; sx < src.width_; ++sx) {
      const int dx = x + sx;
      if (dx < 0 || dx >= width_) continue;
      // Alpha is copied as well, so clear pixels of `src` erase what was there.
      std::copy_n(&src.px_[(size_t(sy) * src.width_ + sx) * 4], 4, &px_[(size_t(dy) * width_ + dx) * 4]);
    }
  }
}

void Canvas::Blend(int x, int y, Rgba c, int coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0) return;
  uint8_t* p = &px_[(size_t(y) * width_ + x) * 4];
  // "Over" compositing, so that a soft edge on a clear pixel keeps its own colour.
  const int a = std::min(255, coverage) * c.a / 255;
  // What the old pixel still contributes. Half coverage (128) of an opaque colour over an opaque
  // pixel gives 128 + 127 = 255; over a clear one it gives 128 + 0, and dividing by that sum
  // returns the colour unchanged.
  const int under = p[3] * (255 - a) / 255;
  const int out = a + under;
  if (out == 0) return;
  p[0] = uint8_t((c.r * a + p[0] * under) / out);
  p[1] = uint8_t((c.g * a + p[1] * under) / out);
  p[2] = uint8_t((c.b * a + p[2] * under) / out);
  p[3] = uint8_t(out);
}

// Picks a size, centres the block of lines vertically, then renders glyph by glyph. The lock is
// held throughout because the pixel size and the glyph slot belong to the shared face. Without a
// font it returns before the ink box is reset, so that still describes the previous text.
bool Canvas::Text(const std::string& text, int x, int y, int w, int h, Rgba c, int maxSize, int align) {
  FontState& f = Font();
  std::lock_guard<std::mutex> hold(f.lock);
  if (!EnsureFace(f)) return false;
  const std::vector<std::string> lines = SplitLines(text);
  const int n = int(lines.size());
  int size = maxSize > 0 ? maxSize : h / n;
  // Each line gets an equal share of the height: two lines in a box 60 high start at 30 at most.
  // The floor of 6 wins even if the text then overflows the box.
  size = std::max(6, std::min(size, h / n));
  // Shrink until the widest line fits the box.
  for (; size > 6; --size) {
    FT_Set_Pixel_Sizes(f.face, 0, size);
    int widest = 0;
    for (const auto& l : lines) widest = std::max(widest, LineWidth(f.face, l));
    if (widest <= w) break;
  }
  // Needed again because the loop ends at 6 without having set that size.
  FT_Set_Pixel_Sizes(f.face, 0, size);
  const int lineHeight = int(f.face->size->metrics.height >> 6);
  const int ascender = int(f.face->size->metrics.ascender >> 6);
  const int descender = int(-(f.face->size->metrics.descender >> 6));
  // Full line height between baselines, plus the rise above the first and the drop below the last.
  // With height 24, ascender 19, descender 5 and two lines the block is 48, so in a box 60 high
  // the first baseline is 6 + 19 = 25 below the top.
  const int blockHeight = lineHeight * (n - 1) + ascender + descender;
  int baseline = y + (h - blockHeight) / 2 + ascender;
  // An inside-out box: the first inked pixel sets all four sides, and if none comes LastTextInk
  // sees it as empty.
  inkX0_ = inkY0_ = INT32_MAX;
  inkX1_ = inkY1_ = INT32_MIN;
  for (const auto& line : lines) {
    const int lineWidth = LineWidth(f.face, line);
    int pen = align < 0 ? x : align > 0 ? x + w - lineWidth : x + (w - lineWidth) / 2;
    for (unsigned char ch : line) {
      if (FT_Load_Char(f.face, ch, FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot g = f.face->glyph;
      for (unsigned row = 0; row < g->bitmap.rows; ++row) {
        for (unsigned col = 0; col < g->bitmap.width; ++col) {
          const int px = pen + g->bitmap_left + int(col), py = baseline - g->bitmap_top + int(row);
          // Rows are `pitch` bytes apart, which may be more than the bitmap's width.
          const uint8_t coverage = g->bitmap.buffer[row * g->bitmap.pitch + col];
          Blend(px, py, c, coverage);
          // Blank margins of a glyph's bitmap must not widen the ink box.
          if (coverage == 0) continue;
          inkX0_ = std::min(inkX0_, px);
          inkY0_ = std::min(inkY0_, py);
          inkX1_ = std::max(inkX1_, px + 1);
          inkY1_ = std::max(inkY1_, py + 1);
        }
      }
      pen += int(g->advance.x >> 6);
    }
    baseline += lineHeight;
  }
  return true;
}

// The outputs are left untouched when this returns false, which is also the answer before any Text
// call.
bool Canvas::LastTextInk(int& x0, int& y0, int& x1, int& y1) const {
  if (inkX1_ <= inkX0_ || inkY1_ <= inkY0_) return false;
  x0 = inkX0_;
  y0 = inkY0_;
  x1 = inkX1_;
  y1 = inkY1_;
  return true;
}

Rgba Canvas::Paint::At(float y) const {
  // Covers the flat paint and keeps the division below from dividing by zero.
  if (y1 <= y0) return a;
  const float f = std::clamp((y - y0) / (y1 - y0), 0.f, 1.f);
  auto mix = [f](uint8_t p, uint8_t q) { return uint8_t(std::lround(p + (q - p) * f)); };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

// `shape` must point to the type that `d` casts it to, and is only read during this call. The
// bounds are widened by a pixel because the soft edge reaches half a pixel outside the shape.
void Canvas::Shape(float bx0, float by0, float bx1, float by1, const void* shape, Distance d, Paint p) {
  const int x0 = std::max(0, int(std::floor(bx0)) - 1), y0 = std::max(0, int(std::floor(by0)) - 1);
  const int x1 = std::min(width_, int(std::ceil(bx1)) + 1), y1 = std::min(height_, int(std::ceil(by1)) + 1);
  for (int y = y0; y < y1; ++y) {
    const Rgba c = p.At(float(y));
    for (int x = x0; x < x1; ++x) {
      const float dist = d(shape, float(x) + 0.5f, float(y) + 0.5f);
      if (dist >= 0.5f) continue;
      // Coverage falls from full to none across one pixel centred on the edge: a distance of 0
      // gives 128, 0.25 gives 64.
      Blend(x, y, c, dist <= -0.5f ? 255 : int(std::lround((0.5f - dist) * 255.f)));
    }
  }
}

namespace {

struct DiscShape {
  float cx, cy, rx, ry;
};
// Measured on the unit circle, so neither radius may be 0; Disc turns such calls away. Exact for
// circles, but short along the longer axis: with radii 10 and 5, a point 1 pixel beyond the long
// end gives 0.5.
float DiscDistance(const void* s, float x, float y) {
  const auto& d = *static_cast<const DiscShape*>(s);
  const float nx = (x - d.cx) / d.rx, ny = (y - d.cy) / d.ry;
  // Scaled back by the smaller radius: near enough for the edge's anti-aliasing.
  return (std::sqrt(nx * nx + ny * ny) - 1.f) * std::min(d.rx, d.ry);
}

struct BoxShape {
  float cx, cy, hw, hh, r;
};
// Folds the point into one quadrant and measures from the box shrunk by r, then takes r off again,
// which rounds the corners. With half sizes 10 and 5 and r 3, the middle of the right side has qx
// 3 and qy -2, giving 3 + 0 - 3 = 0.
float BoxDistance(const void* s, float x, float y) {
  const auto& b = *static_cast<const BoxShape*>(s);
  const float qx = std::abs(x - b.cx) - (b.hw - b.r), qy = std::abs(y - b.cy) - (b.hh - b.r);
  const float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - b.r;
}

float SegmentDistance(float x, float y, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay;
  const float len = dx * dx + dy * dy;
  // The nearest point is held between the ends, which gives strokes their round caps. A segment
  // without length counts as the point a.
  const float t = len > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len, 0.f, 1.f) : 0.f;
  const float px = ax + t * dx - x, py = ay + t * dy - y;
  return std::sqrt(px * px + py * py);
}

struct StrokeShape {
  float x0, y0, x1, y1, half;
};
float StrokeDistance(const void* s, float x, float y) {
  const auto& l = *static_cast<const StrokeShape*>(s);
  return SegmentDistance(x, y, l.x0, l.y0, l.x1, l.y1) - l.half;
}

// Distance to the nearest edge, made negative inside. Inside is found by counting the edges
// crossed to the right of the point: an odd count is inside, so areas covered twice become holes.
float PolygonDistance(const void* s, float x, float y) {
  const auto& pts = *static_cast<const std::vector<float>*>(s);
  const size_t n = pts.size() / 2;
  float best = 1e9f;
  bool inside = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const float xi = pts[2 * i], yi = pts[2 * i + 1], xj = pts[2 * j], yj = pts[2 * j + 1];
    best = std::min(best, SegmentDistance(x, y, xi, yi, xj, yj));
    // The first test passes only when the ends lie on different sides of y, so level edges never
    // reach the division.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside ? -best : best;
}

}  // namespace

void Canvas::Disc(float cx, float cy, float rx, float ry, Paint p) {
  if (rx <= 0 || ry <= 0) return;
  const DiscShape s{cx, cy, rx, ry};
  Shape(cx - rx, cy - ry, cx + rx, cy + ry, &s, DiscDistance, p);
}

void Canvas::Box(float x, float y, float w, float h, float radius, Paint p) {
  if (w <= 0 || h <= 0) return;
  // A radius too large for the box is cut down: 20 by 10 with radius 8 uses 5, which gives fully
  // round ends.
  const BoxShape s{x + w / 2, y + h / 2, w / 2, h / 2, std::min({radius, w / 2, h / 2})};
  Shape(x, y, x + w, y + h, &s, BoxDistance, p);
}

void Canvas::Stroke(float x0, float y0, float x1, float y1, float width, Rgba c) {
  const StrokeShape s{x0, y0, x1, y1, width / 2};
  Shape(std::min(x0, x1) - width, std::min(y0, y1) - width, std::max(x0, x1) + width,
        std::max(y0, y1) + width, &s, StrokeDistance, c);
}

void Canvas::Polygon(const std::vector<float>& xy, Paint p) {
  // Three points at least; PolygonDistance relies on this when it starts from the last point.
  if (xy.size() < 6) return;
  float bx0 = xy[0], bx1 = xy[0], by0 = xy[1], by1 = xy[1];
  for (size_t i = 0; i + 1 < xy.size(); i += 2) {
    bx0 = std::min(bx0, xy[i]);
    bx1 = std::max(bx1, xy[i]);
    by0 = std::min(by0, xy[i + 1]);
    by1 = std::max(by1, xy[i + 1]);
  }
  Shape(bx0, by0, bx1, by1, &xy, PolygonDistance, p);
}

void Canvas::Ball(float cx, float cy, float r, Rgba base) {
  const int x0 = std::max(0, int(cx - r) - 1), x1 = std::min(width_, int(cx + r) + 2);
  const int y0 = std::max(0, int(cy - r) - 1), y1 = std::min(height_, int(cy + r) + 2);
  // Light from the upper left and a little in front.
  const float lx = -0.45f, ly = -0.55f, lz = 0.70f;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const float nx = (float(x) + 0.5f - cx) / r, ny = (float(y) + 0.5f - cy) / r;
      const float d2 = nx * nx + ny * ny;
      const float dist = (std::sqrt(d2) - 1.f) * r;
      if (dist >= 0.5f) continue;
      // Treats the pixel as a point on a unit sphere facing the viewer. Rim pixels just outside
      // have d2 above 1, and the clamp keeps the root real.
      const float nz = std::sqrt(std::max(0.f, 1.f - d2));
      const float lambert = std::max(0.f, nx * lx + ny * ly + nz * lz);
      // A base of 0.28 keeps the dark side visible. A channel of 200 becomes 141 at lambert 0.5;
      // facing the light it would pass 255, hence the clamp in `ch`. The high power below confines
      // the highlight to a small spot.
      const float light = 0.28f + 0.85f * lambert;
      const float highlight = std::pow(std::max(0.f, lambert), 24.f) * 0.6f;
      auto ch = [&](uint8_t v) { return uint8_t(std::clamp(v * light + 255.f * highlight, 0.f, 255.f)); };
      Blend(x, y, {ch(base.r), ch(base.g), ch(base.b), base.a},
            dist <= -0.5f ? 255 : int(std::lround((0.5f - dist) * 255.f)));
    }
  }
}

// Colour bytes stay as they are because they are not premultiplied by alpha.
void Canvas::FadeAlpha(float f) {
  for (size_t i = 3; i < px_.size(); i += 4) px_[i] = uint8_t(std::lround(px_[i] * std::clamp(f, 0.f, 1.f)));
}

void Canvas::Draw(const Canvas& src, float x, float y, float scale) {
  if (scale <= 0 || src.width_ == 0 || src.height_ == 0) return;
  const int x0 = std::max(0, int(std::floor(x))), y0 = std::max(0, int(std::floor(y)));
  const int x1 = std::min(width_, int(std::ceil(x + src.width_ * scale)));
  const int y1 = std::min(height_, int(std::ceil(y + src.height_ * scale)));
  for (int dy = y0; dy < y1; ++dy) {
    // Maps the centre of the target row back into the source. At scale 2 and y 10, row 11 lands on
    // 0.25, a quarter of the way from source row 0 to row 1; row 10 gives -0.25 and is held at 0.
    const float sy = std::clamp((float(dy) + 0.5f - y) / scale - 0.5f, 0.f, float(src.height_ - 1));
    const int iy = int(sy);
    const int iy1 = std::min(iy + 1, src.height_ - 1);
    const float fy = sy - float(iy);
    for (int dx = x0; dx < x1; ++dx) {
      const float sx = std::clamp((float(dx) + 0.5f - x) / scale - 0.5f, 0.f, float(src.width_ - 1));
      const int ix = int(sx);
      const int ix1 = std::min(ix + 1, src.width_ - 1);
      const float fx = sx - float(ix);
      float acc[4] = {0, 0, 0, 0};
      const int xs[2] = {ix, ix1}, ys[2] = {iy, iy1};
      const float wx[2] = {1 - fx, fx}, wy[2] = {1 - fy, fy};
      for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
          const uint8_t* p = &src.px_[(size_t(ys[j]) * src.width_ + xs[i]) * 4];
          // Weighting by alpha keeps the hidden colour of clear pixels out of the mix.
          const float w = wx[i] * wy[j] * p[3] / 255.f;
          for (int k = 0; k < 3; ++k) acc[k] += p[k] * w;
          acc[3] += w;
        }
      }
      if (acc[3] <= 0.f) continue;
      // Undoes the weighting. Half an opaque 200 and half clear sums to 100 at alpha 0.5, so the
      // colour is 200 again and the alpha goes to Blend as coverage 128.
      const Rgba c{uint8_t(acc[0] / acc[3]), uint8_t(acc[1] / acc[3]), uint8_t(acc[2] / acc[3]), 255};
      Blend(dx, dy, c, int(std::lround(acc[3] * 255.f)));
    }
  }
}

}  // namespace datagen
