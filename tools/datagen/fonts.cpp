// Fonts: the nine ".bff" bitmap fonts and the three ".fnt" texture fonts with their
// pictures, rasterised from the system's DejaVu faces through FreeType. Text bytes are
// Windows-1252, so the pound sign is 0xA3 and the euro 0x80.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/datagen/datagen.h"
#include "tools/datagen/image_writers.h"
#include "tools/datagen/raster.h"

namespace {

constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";

// Windows-1252 bytes 0x80 to 0x9F; 0 where the code page leaves a byte undefined.
constexpr uint32_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

uint32_t CodePoint(unsigned code) {
  if (code >= 0x80 && code < 0xA0) return kCp1252High[code - 0x80];
  if (code == 0x7F) return 0;
  return code;
}

// One rendered glyph: coverage 0 to 255, placed relative to the pen and the baseline.
struct Glyph {
  int left = 0;  // x of the bitmap's first column from the pen
  int top = 0;   // rows from the bitmap's first row up to the baseline
  int width = 0;
  int rows = 0;
  int advance = 0;
  std::vector<uint8_t> coverage;
};

class Face {
 public:
  // `widthPixels` other than 0 narrows (or widens) the glyphs against their height.
  Face(FT_Library lib, const std::string& file, int pixels, int widthPixels = 0) {
    ok_ = FT_New_Face(lib, file.c_str(), 0, &face_) == 0 &&
          FT_Set_Pixel_Sizes(face_, static_cast<FT_UInt>(widthPixels), static_cast<FT_UInt>(pixels)) == 0;
    if (ok_) {
      ascent_ = static_cast<int>(face_->size->metrics.ascender >> 6);
      descent_ = static_cast<int>(-(face_->size->metrics.descender >> 6));
    } else {
      std::fprintf(stderr, "fonts: cannot open %s\n", file.c_str());
    }
  }
  ~Face() {
    if (face_ != nullptr) FT_Done_Face(face_);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  bool ok() const { return ok_; }
  int ascent() const { return ascent_; }
  int descent() const { return descent_; }

  // Renders Windows-1252 byte `code`; an undefined byte or a missing glyph is empty.
  Glyph Render(unsigned code) {
    Glyph g;
    const uint32_t cp = CodePoint(code);
    if (cp == 0) return g;
    const FT_UInt index = FT_Get_Char_Index(face_, cp);
    if (index == 0 || FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return g;
    const FT_GlyphSlot slot = face_->glyph;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(slot->bitmap.width);
    g.rows = static_cast<int>(slot->bitmap.rows);
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    g.coverage.resize(static_cast<size_t>(g.width) * g.rows);
    for (int r = 0; r < g.rows; ++r) {
      const uint8_t* src = slot->bitmap.buffer + static_cast<ptrdiff_t>(r) * slot->bitmap.pitch;
      std::memcpy(g.coverage.data() + static_cast<size_t>(r) * g.width, src, g.width);
    }
    return g;
  }

 private:
  FT_Face face_ = nullptr;
  bool ok_ = false;
  int ascent_ = 0;
  int descent_ = 0;
};

// Paints a glyph into a coverage canvas with the pen at (penX, baseline), clipped to the
// box [clipX0, clipX1) x [0, canvasHeight).
void Paint(const Glyph& g, std::vector<uint8_t>& canvas, int canvasWidth, int canvasHeight, int penX,
           int baseline, int clipX0, int clipX1) {
  for (int r = 0; r < g.rows; ++r) {
    const int y = baseline - g.top + r;
    if (y < 0 || y >= canvasHeight) continue;
    for (int c = 0; c < g.width; ++c) {
      const int x = penX + g.left + c;
      if (x < clipX0 || x >= clipX1) continue;
      uint8_t& dst = canvas[static_cast<size_t>(y) * canvasWidth + x];
      dst = std::max(dst, g.coverage[static_cast<size_t>(r) * g.width + c]);
    }
  }
}

void PutI32(std::vector<uint8_t>& v, int32_t x) {
  const uint32_t u = static_cast<uint32_t>(x);
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

// ---- ".bff" ----

struct BffFontDef {
  const char* name;  // game path
  const char* face;
  int pixels;
  int bitsPerPixel;
  int widthPixels = 0;  // 0: the face's own proportions
};

// Sizes are in design pixels (the engine scales the cells to the window). The loading font
// is 8-bit luminance, drawn additively; the others carry their coverage as alpha. The system
// font is also the statistics screen's, drawn there at 0.62 of its size: a bold face keeps
// every stroke (the bar of "A", the two of "=") wider than a window pixel.
constexpr BffFontDef kBitmapFonts[] = {
    {"Graphics\\Fonts\\System.bff", "DejaVuSans-Bold.ttf", 24, 8},
    {"Graphics\\Fonts\\SmallDashboard.bff", "DejaVuSansCondensed-Bold.ttf", 22, 32},
    {"Graphics\\Fonts\\Transistor30.bff", "DejaVuSansMono-Bold.ttf", 30, 32, 20},
    {"Graphics\\Fonts\\Transistor40.bff", "DejaVuSansMono-Bold.ttf", 40, 32},
    {"Graphics\\Fonts\\Transistor70.bff", "DejaVuSansMono-Bold.ttf", 70, 32, 44},
    {"Graphics\\Fonts\\WinMeterFont.bff", "DejaVuSansMono-Bold.ttf", 48, 32},
    {"Graphics\\Fonts\\ButtonLegends.bff", "DejaVuSansCondensed-Bold.ttf", 22, 32},
    {"Graphics\\Fonts\\Arial.bff", "DejaVuSans.ttf", 28, 32},
    {"Graphics\\Fonts\\FranklinGothicHeavy42.bff", "DejaVuSans-Bold.ttf", 42, 32},
};

constexpr int kBffBase = 32;
constexpr int kBffColumns = 16;
constexpr int kBffRows = 14;  // 224 cells: codes 32 to 255

bool WriteBitmapFont(FT_Library lib, const std::filesystem::path& root, const BffFontDef& def) {
  Face face(lib, std::string(kFontDir) + def.face, def.pixels, def.widthPixels);
  if (!face.ok()) return false;
  std::vector<Glyph> glyphs(kBffColumns * kBffRows);
  int cellWidth = 1;
  for (int k = 0; k < static_cast<int>(glyphs.size()); ++k) {
    glyphs[k] = face.Render(static_cast<unsigned>(kBffBase + k));
    const Glyph& g = glyphs[k];
    cellWidth = std::max({cellWidth, g.advance, std::max(g.left, 0) + g.width});
  }
  const int cellHeight = face.ascent() + face.descent();
  const int width = cellWidth * kBffColumns;
  const int height = cellHeight * kBffRows;

  std::vector<uint8_t> canvas(static_cast<size_t>(width) * height, 0);
  for (int k = 0; k < static_cast<int>(glyphs.size()); ++k) {
    const int cx = (k % kBffColumns) * cellWidth;
    const int cy = (k / kBffColumns) * cellHeight;
    std::vector<uint8_t> cell(static_cast<size_t>(cellWidth) * cellHeight, 0);
    Paint(glyphs[k], cell, cellWidth, cellHeight, std::max(0, -glyphs[k].left), face.ascent(), 0, cellWidth);
    for (int r = 0; r < cellHeight; ++r) {
      std::memcpy(&canvas[static_cast<size_t>(cy + r) * width + cx],
                  &cell[static_cast<size_t>(r) * cellWidth], cellWidth);
    }
  }

  std::vector<uint8_t> file;
  file.reserve(276 + canvas.size() * (def.bitsPerPixel / 8));
  file.push_back(0xBF);
  file.push_back(0xF2);
  PutI32(file, width);
  PutI32(file, height);
  PutI32(file, cellWidth);
  PutI32(file, cellHeight);
  file.push_back(static_cast<uint8_t>(def.bitsPerPixel));
  file.push_back(static_cast<uint8_t>(kBffBase));
  for (int code = 0; code < 256; ++code) {
    int adv = 0;
    if (code >= kBffBase) adv = std::min(127, glyphs[code - kBffBase].advance);
    file.push_back(static_cast<uint8_t>(static_cast<int8_t>(adv)));
  }
  for (uint8_t c : canvas) {
    switch (def.bitsPerPixel) {
      case 8:
        file.push_back(c);
        break;
      case 24:
        file.insert(file.end(), {c, c, c});
        break;
      default:
        file.insert(file.end(), {255, 255, 255, c});
        break;
    }
  }
  return datagen::WriteFileBytes(datagen::DataPath(root, def.name), file);
}

// ---- ".fnt" and its picture ----

// The glyphs of the amounts the texture fonts show; no line for the space, which the font
// draws as a half-cell gap.
constexpr const char kFntGlyphs[] = "0123456789.,p\xA3\x80";

// BigWinFont's picture is a run-length TGA, so that a texture font also reads that format.
enum class PictureKind { Png, TgaRle };

struct FntFontDef {
  const char* name;     // game path of the ".fnt"
  const char* picture;  // file name beside it
  const char* face;
  int pixels;
  PictureKind kind;
  uint8_t top[3];  // colour at the top of the glyphs, blended to `bottom`
  uint8_t bottom[3];
  int outline;  // pixels of dark edge around each glyph, so it reads on any picture
  // Each glyph's whole cell dark and opaque, so that a text is a band that what passes behind
  // it (the big win's coins) cannot show through.
  bool backing = false;
};

constexpr FntFontDef kTextureFonts[] = {
    {"Graphics\\Fonts\\BigWinFont.fnt",
     "BigWinFont.tga",
     "DejaVuSans-Bold.ttf",
     96,
     PictureKind::TgaRle,
     {255, 240, 120},
     {230, 140, 20},
     4,
     true},
    // The asteroid bonus's opened values and the win panel's amount.
    {"Graphics\\Fonts\\Numbers.fnt",
     "Numbers.png",
     "DejaVuSans-Bold.ttf",
     54,
     PictureKind::Png,
     {255, 250, 200},
     {255, 190, 40},
     3},
    {"Graphics\\Fonts\\win_box_font.fnt",
     "win_box_font.png",
     "DejaVuSansCondensed-Bold.ttf",
     36,
     PictureKind::Png,
     {255, 255, 255},
     {255, 230, 140},
     2},
};

bool WriteTextureFont(FT_Library lib, const std::filesystem::path& root, const FntFontDef& def) {
  Face face(lib, std::string(kFontDir) + def.face, def.pixels);
  if (!face.ok()) return false;
  const size_t count = std::strlen(kFntGlyphs);
  std::vector<Glyph> glyphs;
  const int o = def.outline;
  int cell = 1;
  for (size_t i = 0; i < count; ++i) {
    glyphs.push_back(face.Render(static_cast<unsigned char>(kFntGlyphs[i])));
    cell = std::max({cell, glyphs.back().advance, std::max(glyphs.back().left, 0) + glyphs.back().width});
  }
  // Each cell keeps room for the outline on both sides and above and below.
  cell += 2 * o;
  const int width = cell * static_cast<int>(count);
  const int height = face.ascent() + face.descent() + 2 * o;
  std::vector<uint8_t> coverage(static_cast<size_t>(width) * height, 0);
  for (size_t i = 0; i < count; ++i) {
    const int x0 = static_cast<int>(i) * cell;
    Paint(glyphs[i], coverage, width, height, x0 + o + std::max(0, -glyphs[i].left), face.ascent() + o, x0,
          x0 + cell);
  }
  // The outline: the coverage spread by `outline` pixels, in a dark brown under the glyph.
  std::vector<uint8_t> edge(coverage.size(), 0);
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      uint8_t best = 0;
      for (int dy = -o; dy <= o; ++dy) {
        for (int dx = -o; dx <= o; ++dx) {
          const int y = r + dy, x = c + dx;
          if (dx * dx + dy * dy > o * o + o || y < 0 || y >= height || x < 0 || x >= width) continue;
          best = std::max(best, coverage[static_cast<size_t>(y) * width + x]);
        }
      }
      edge[static_cast<size_t>(r) * width + c] = best;
    }
  }
  datagen::Canvas pic(width, height);
  if (def.backing) pic.FillRect(0, 0, width, height, {34, 16, 52, 255});
  for (int r = 0; r < height; ++r) {
    const float t = height > 1 ? static_cast<float>(r) / static_cast<float>(height - 1) : 0.0f;
    uint8_t rgb[3];
    for (int k = 0; k < 3; ++k) rgb[k] = static_cast<uint8_t>(def.top[k] + (def.bottom[k] - def.top[k]) * t);
    for (int c = 0; c < width; ++c) {
      const size_t i = static_cast<size_t>(r) * width + c;
      if (edge[i] != 0 && def.backing) pic.Blend(c, r, {40, 20, 0, 255}, edge[i]);
      if (edge[i] != 0 && !def.backing) pic.FillRect(c, r, 1, 1, {40, 20, 0, edge[i]});
      if (coverage[i] != 0) pic.Blend(c, r, {rgb[0], rgb[1], rgb[2], 255}, coverage[i]);
    }
  }

  std::string fnt = std::string("file=") + def.picture + "\n";
  for (size_t i = 0; i < count; ++i) {
    fnt += kFntGlyphs[i];
    fnt += "=" + std::to_string(std::min(glyphs[i].advance + 2 * o, cell)) + "\n";
  }
  const std::filesystem::path fntPath = datagen::DataPath(root, def.name);
  if (!datagen::WriteTextFile(fntPath, fnt)) return false;
  const std::filesystem::path picPath = fntPath.parent_path() / def.picture;
  return datagen::WriteFileBytes(
      picPath, def.kind == PictureKind::Png ? datagen::EncodePNG(pic) : datagen::EncodeTGA(pic, true, true));
}

bool WriteFonts(const std::filesystem::path& root) {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) {
    std::fprintf(stderr, "fonts: FreeType does not start\n");
    return false;
  }
  bool ok = true;
  for (const auto& def : kBitmapFonts) ok = WriteBitmapFont(lib, root, def) && ok;
  for (const auto& def : kTextureFonts) ok = WriteTextureFont(lib, root, def) && ok;
  FT_Done_FreeType(lib);
  return ok;
}

}  // namespace

DATAGEN_STEP("fonts", WriteFonts);
