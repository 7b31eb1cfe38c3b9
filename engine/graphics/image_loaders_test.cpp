// The loaders' uploads read back from OpenGL: row order, sizes, filters, mip chains, and the
// failures that leave no texture behind.
#include "engine/graphics/image_loaders.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/files/memory_file.h"
#include "engine/graphics/picture_test_support.h"
#include "engine/graphics/sprites.h"
#include "engine/render/render_target.h"
#include "engine/testing/test_engine.h"

namespace {

using picture_test::Bytes;
using picture_test::Scratch;

// Reads one level back as RGBA whatever its stored format; a texture without alpha comes back with
// 255 there. The texture stays bound afterwards, and an absent level has size 0 and gives an empty
// vector.
std::vector<uint8_t> TextureRgba(GLuint texture, int level = 0) {
  glBindTexture(GL_TEXTURE_2D, texture);
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
  std::vector<uint8_t> px(size_t(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  return px;
}

// Leaves the texture bound too, which later direct queries in the tests depend on.
GLint TexParam(GLuint texture, GLenum name) {
  glBindTexture(GL_TEXTURE_2D, texture);
  GLint v = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, name, &v);
  return v;
}

// Builds the 18-byte TGA header followed by the pixel bytes as given, which for 24 bits means
// blue, green, red. Width and height are stored low byte first: a width of 300 becomes 44, 1.
Bytes Tga(int type, int w, int h, int bits, const Bytes& pixels) {
  Bytes b = {0,
             0,
             uint8_t(type),
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             uint8_t(w),
             uint8_t(w >> 8),
             uint8_t(h),
             uint8_t(h >> 8),
             uint8_t(bits),
             0};
  for (uint8_t p : pixels) b.push_back(p);
  return b;
}

// Encodes 8-bit RGBA rows, top row first, into memory. The input must hold w x h x 4 bytes,
// because each row pointer is computed from w without a check.
Bytes Png(int w, int h, const Bytes& rgbaTopFirst) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng hands its output over in pieces; the callback appends each to the vector passed as its
  // io pointer.
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep d, png_size_t n) {
        auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
        o->insert(o->end(), d, d + n);
      },
      nullptr);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) png_write_row(png, const_cast<png_bytep>(&rgbaTopFirst[size_t(y) * w * 4]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

class LoaderTest : public ::testing::Test {
 protected:
  // The loaders need a current OpenGL context, so a failed engine start ends the test here, before
  // its body runs.
  void SetUp() override {
    ASSERT_TRUE(engine.ok());
    SelectRenderTarget(0);
  }
  ScopedTestEngine engine{1};
  Scratch dir;
};

TEST_F(LoaderTest, TgaRowsInFileOrderAt24Bits) {
  // 3 x 1 rows of 9 bytes: a width whose rows are not a multiple of 4 bytes.
  const Bytes px = {0, 0, 255, 0, 255, 0, 255, 0, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90};
  Scratch::Write("a.tga", Tga(2, 3, 2, 24, px));
  int w = 0, h = 0;
  const GLuint t = LoadTextureFile("a.tga", w, h, false);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  const auto rgba = TextureRgba(t);
  ASSERT_EQ(rgba.size(), 24u);
  // The file's 0, 0, 255 is blue, green, red, so the first texel reads back as pure red, with
  // alpha filled in.
  EXPECT_EQ(Bytes(rgba.begin(), rgba.begin() + 12), (Bytes{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255}));
  // Texel row 1 starts at 3 x 4 = 12 and must come from source byte 9, giving 30, 20, 10. An
  // upload aligned to 4 would start that row at byte 12 and give 60, 50, 40.
  EXPECT_EQ(Bytes(rgba.begin() + 12, rgba.begin() + 16), (Bytes{30, 20, 10, 255}));
  EXPECT_EQ(TexParam(t, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
}

TEST_F(LoaderTest, TgaFailuresReportHeightZero) {
  // Type 3 is not a type the decoder takes. The upper-case name below is a valid TGA, but it
  // misses the case-sensitive match and is refused as a PNG.
  Scratch::Write("bad.tga", Tga(3, 1, 1, 24, {1, 2, 3}));
  Scratch::Write("caps.TGA", Tga(2, 1, 1, 24, {1, 2, 3}));
  for (const char* path : {"bad.tga", "missing.tga", "caps.TGA"}) {
    // Non-zero starting values show that the zeros are written by the loader.
    int w = 7, h = 7;
    LoadTextureFile(path, w, h, true);
    EXPECT_EQ(h, 0) << path;
    EXPECT_EQ(w, 0) << path;
  }
}

TEST_F(LoaderTest, PngTurnedOverWithMipmaps) {
  // Each row is 4 x 4 = 16 bytes, so index 16 starts the bottom row of the source, and row 1 of
  // the texture read back.
  Bytes px(4 * 2 * 4, 0);
  for (int i = 0; i < 4; ++i) {
    px[i * 4 + 0] = 255;  // top row red
    px[i * 4 + 3] = 255;
    px[16 + i * 4 + 2] = 255;  // bottom row blue
    px[16 + i * 4 + 3] = 255;
  }
  Scratch::Write("a.png", Png(4, 2, px));
  ImageSize size;
  const GLuint t = LoadPNGTexture(size, "a.png", true);
  ASSERT_NE(t, 0u);
  EXPECT_EQ(size.width, 4);
  EXPECT_EQ(size.height, 2);
  const auto rgba = TextureRgba(t);
  EXPECT_EQ(rgba[2], 255);   // texture row 0 is the picture's bottom row
  EXPECT_EQ(rgba[16], 255);  // row 1 its top
  EXPECT_EQ(TexParam(t, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
  GLint w1 = 0;
  // Asks about the texture that TexParam has just left bound; halving a width of 4 gives 2.
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &w1);
  EXPECT_EQ(w1, 2);
  GLint align = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &align);
  EXPECT_EQ(align, 4);  // restored

  // A failed load must not write the size, so the 5 survives.
  ImageSize untouched{5, 5};
  EXPECT_EQ(LoadPNGTexture(untouched, "missing.png", true), 0u);
  EXPECT_EQ(untouched.width, 5);
}

TEST_F(LoaderTest, DdsLevelsAndFormats) {
  struct Case {
    const char* name;
    Bytes image;
    bool ok;
    GLint maxLevel;
  };
  // 8 x 4 BGRA with three levels, then the same cut inside level 2.
  Bytes chain = picture_test::BgraDds(8, 4, std::vector<uint32_t>(8 * 4, 0xFF0000FF), 3);
  // Level 1 is 4 x 2 (8 pixels) and level 2 is 2 x 1 (2 pixels), all green, which sets them apart
  // from the red level 0.
  for (int i = 0; i < 8 + 2; ++i) chain.insert(chain.end(), {0, 255, 0, 255});
  Bytes cut = chain;
  // Removes one of the two pixels of level 2, so the chain should end at level 1.
  cut.resize(cut.size() - 4);
  Bytes dxt1 = picture_test::BgraDds(4, 4, std::vector<uint32_t>(16, 0));
  // Keeps the 128 bytes of magic and header and drops the pixels, so the header can be patched
  // into a compressed one.
  dxt1.resize(128);
  std::memcpy(&dxt1[84], "DXT1", 4);
  dxt1[80] = 0x4;
  dxt1.insert(dxt1.end(), {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0});  // solid red block
  Bytes dxt2 = dxt1;
  std::memcpy(&dxt2[84], "DXT2", 4);
  // The expected maximum level is the number of usable levels less one, or 0 for an unsupported
  // format. The last case keeps 140 - 128 = 12 bytes of pixels where an 8 x 4 level 0 needs 128.
  const Case cases[] = {
      {"three BGRA levels", chain, true, 2},
      {"cut in the last level", cut, true, 1},
      {"DXT1", dxt1, true, 0},
      {"unsupported DXT2", dxt2, true, 0},
      {"level 0 short", Bytes(chain.begin(), chain.begin() + 140), false, 0},
  };
  for (const Case& c : cases) {
    MemoryFile view;
    // Load reads straight through the view, so this copy has to outlive the call.
    Bytes bytes = c.image;
    view.data = bytes.data();
    view.size = bytes.size();
    DDSImage dds;
    EXPECT_EQ(dds.Load(view), c.ok) << c.name;
    // The vector owns the memory, so the view gives up its pointer before either is destroyed.
    view.data = nullptr;
    if (!c.ok) {
      // Parsing comes before the texture name is made, hence 0 on rejection.
      EXPECT_EQ(dds.texture, 0u) << c.name;
      continue;
    }
    EXPECT_EQ(TexParam(dds.texture, GL_TEXTURE_MAX_LEVEL), c.maxLevel) << c.name;
    if (std::string(c.name) == "three BGRA levels") {
      const auto level0 = TextureRgba(dds.texture, 0);
      EXPECT_EQ(Bytes(level0.begin(), level0.begin() + 4), (Bytes{255, 0, 0, 255})) << c.name;
      const auto level1 = TextureRgba(dds.texture, 1);
      EXPECT_EQ(Bytes(level1.begin(), level1.begin() + 4), (Bytes{0, 255, 0, 255})) << c.name;
    }
    if (std::string(c.name) == "DXT1") {
      const auto level0 = TextureRgba(dds.texture, 0);
      EXPECT_EQ(level0[0], 255) << c.name;
      EXPECT_EQ(level0[1], 0) << c.name;
    }
    // DDSImage does not delete its texture when destroyed, so the test does.
    glDeleteTextures(1, &dds.texture);
  }
}

TEST_F(LoaderTest, BmpStripFillsTheFrames) {
  Bytes px;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 96; ++x) {
      const bool magenta = x == 40 && y == 0;
      // Stored as blue, green, red: the frames have blue 0, 100 and 200. A row is 96 x 3 = 288
      // bytes, already a multiple of 4, so the BMP needs no row padding.
      px.insert(px.end(), {uint8_t(magenta ? 255 : x / 32 * 100), 0, uint8_t(magenta ? 255 : 7)});
    }
  }
  Bytes bmp = {'B', 'M'};
  // The pixels start at 54, after a 14-byte file header and a 40-byte info header. The fields
  // written by hand come to 30 bytes, and the resize below fills the rest with zeros.
  picture_test::Put32(bmp, 54 + uint32_t(px.size()));
  picture_test::Put32(bmp, 0);
  picture_test::Put32(bmp, 54);
  picture_test::Put32(bmp, 40);
  picture_test::Put32(bmp, 96);
  picture_test::Put32(bmp, 32);
  bmp.insert(bmp.end(), {1, 0, 24, 0});
  bmp.resize(54, 0);
  bmp.insert(bmp.end(), px.begin(), px.end());
  Scratch::Write("s.bmp", bmp);
  Sprite sprite;
  sprite.frameCount = 3;
  ASSERT_EQ(LoadBMPSprite("s.bmp", &sprite), 1);
  EXPECT_TRUE(sprite.loaded);
  for (int f = 0; f < 3; ++f) {
    const auto rgba = TextureRgba(sprite.textures[f]);
    ASSERT_EQ(rgba.size(), 32u * 32 * 4) << f;
    // Byte 2 is blue, so this checks that each texture received its own frame.
    EXPECT_EQ(rgba[2], f * 100) << f;
    EXPECT_EQ(rgba[3], 255) << f;
  }
  // Column 40 of the strip is column 8 of frame 1; its alpha, at 8 x 4 + 3, is 0 because magenta
  // turns transparent.
  EXPECT_EQ(TextureRgba(sprite.textures[1])[8 * 4 + 3], 0);
  glDeleteTextures(3, sprite.textures);
  Sprite other;
  other.frameCount = 1;
  EXPECT_EQ(LoadBMPSprite("missing.bmp", &other), 0);
  EXPECT_EQ(LoadBMPSprite(nullptr, &other), 0);
  EXPECT_FALSE(other.loaded);
}

}  // namespace
