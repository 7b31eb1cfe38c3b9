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

FontState& Font() {
  static FontState state;
  return state;
}

bool EnsureFace(FontState& f) {
  if (f.tried) return f.face != nullptr;
  f.tried = true;
  if (FT_Init_FreeType(&f.library) != 0) return false;
  for (const char* path : kFontFiles) {
    if (FT_New_Face(f.library, path, 0, &f.face) == 0) return true;
  }
  std::fprintf(stderr, "datagen: no DejaVu font found (install fonts-dejavu-core)\n");
  f.face = nullptr;
  return false;
}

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

Rgba Canvas::At(int x, int y) const {
  const uint8_t* p = &px_[(size_t(y) * width_ + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void Canvas::Fill(Rgba c) { FillRect(0, 0, width_, height_, c); }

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

void Canvas::Frame(int x, int y, int w, int h, int t, Rgba c) {
  FillRect(x, y, w, t, c);
  FillRect(x, y + h - t, w, t, c);
  FillRect(x, y, t, h, c);
  FillRect(x + w - t, y, t, h, c);
}

void Canvas::Gradient(int x, int y, int w, int h, Rgba top, Rgba bottom) {
  for (int i = 0; i < h; ++i) {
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
    const int half = int(std::floor(rx * std::sqrt(std::max(0.0, f))));
    FillRect(cx - half, cy + dy, 2 * half + 1, 1, c);
  }
}

void Canvas::RoundRect(int x, int y, int w, int h, int r, Rgba c) {
  r = std::min({r, w / 2, h / 2});
  FillRect(x + r, y, w - 2 * r, h, c);
  FillRect(x, y + r, w, h - 2 * r, c);
  FillEllipse(x + r, y + r, r, r, c);
  FillEllipse(x + w - 1 - r, y + r, r, r, c);
  FillEllipse(x + r, y + h - 1 - r, r, r, c);
  FillEllipse(x + w - 1 - r, y + h - 1 - r, r, r, c);
}

void Canvas::Line(int x0, int y0, int x1, int y1, int t, Rgba c) {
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
      std::copy_n(&src.px_[(size_t(sy) * src.width_ + sx) * 4], 4, &px_[(size_t(dy) * width_ + dx) * 4]);
    }
  }
}

void Canvas::Blend(int x, int y, Rgba c, int coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0) return;
  uint8_t* p = &px_[(size_t(y) * width_ + x) * 4];
  const int a = coverage * c.a / 255;
  p[0] = uint8_t((c.r * a + p[0] * (255 - a)) / 255);
  p[1] = uint8_t((c.g * a + p[1] * (255 - a)) / 255);
  p[2] = uint8_t((c.b * a + p[2] * (255 - a)) / 255);
  p[3] = uint8_t(std::max<int>(p[3], a));
}

bool Canvas::Text(const std::string& text, int x, int y, int w, int h, Rgba c, int maxSize) {
  FontState& f = Font();
  std::lock_guard<std::mutex> hold(f.lock);
  if (!EnsureFace(f)) return false;
  const std::vector<std::string> lines = SplitLines(text);
  const int n = int(lines.size());
  int size = maxSize > 0 ? maxSize : h / n;
  size = std::max(6, std::min(size, h / n));
  // Shrink until the widest line fits the box.
  for (; size > 6; --size) {
    FT_Set_Pixel_Sizes(f.face, 0, size);
    int widest = 0;
    for (const auto& l : lines) widest = std::max(widest, LineWidth(f.face, l));
    if (widest <= w) break;
  }
  FT_Set_Pixel_Sizes(f.face, 0, size);
  const int lineHeight = int(f.face->size->metrics.height >> 6);
  const int ascender = int(f.face->size->metrics.ascender >> 6);
  const int descender = int(-(f.face->size->metrics.descender >> 6));
  const int blockHeight = lineHeight * (n - 1) + ascender + descender;
  int baseline = y + (h - blockHeight) / 2 + ascender;
  for (const auto& line : lines) {
    int pen = x + (w - LineWidth(f.face, line)) / 2;
    for (unsigned char ch : line) {
      if (FT_Load_Char(f.face, ch, FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot g = f.face->glyph;
      for (unsigned row = 0; row < g->bitmap.rows; ++row) {
        for (unsigned col = 0; col < g->bitmap.width; ++col) {
          Blend(pen + g->bitmap_left + int(col), baseline - g->bitmap_top + int(row), c,
                g->bitmap.buffer[row * g->bitmap.pitch + col]);
        }
      }
      pen += int(g->advance.x >> 6);
    }
    baseline += lineHeight;
  }
  return true;
}

}  // namespace datagen
