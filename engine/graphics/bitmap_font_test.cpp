/*
 * Checks the font file parser, the width and line height arithmetic, and the drawing of glyphs on
 * a real screen. The parser tests feed it byte vectors built in memory; the metric tests swap the
 * global ScreenMetrics and put it back afterwards. The drawing tests share one engine, hang their
 * drawing on TestGame.onDraw, run a frame and then read the screen back. One of them compares
 * fixed pixels of a two-colour font, the other compares whole frames with a software rendering of
 * the same cells. Tests that read the shipped fonts need GAME_DATA_DIR to be set.
 */
#include "engine/graphics/bitmap_font.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/render_target.h"
#include "engine/testing/standin/test_game.h"
#include "engine/testing/test_engine.h"

namespace {

// Builds a font file in memory: two magic bytes, four 32-bit sizes, depth, base character, 256
// advances, then pixels, so the header takes 2 + 16 + 2 + 256 = 276 bytes. A negative pixelBytes
// asks for the size that fits the header; passing a count lets a test make header and payload
// disagree.
std::vector<uint8_t> MakeBff(int32_t w, int32_t h, int32_t cw, int32_t ch, int bpp, int base = 32,
                             long long pixelBytes = -1) {
  std::vector<uint8_t> f = {0xBF, 0xF2};
  for (int32_t v : {w, h, cw, ch}) {
    // Least significant byte first. The cast to unsigned makes the shift of a negative side well
    // defined, so -64 is written as C0 FF FF FF.
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  }
  f.push_back(static_cast<uint8_t>(bpp));
  f.push_back(static_cast<uint8_t>(base));
  // The advances repeat 0 to 19, so a test can predict them: code 65 gets 5.
  for (int c = 0; c < 256; ++c) f.push_back(static_cast<uint8_t>(c % 20));
  // Widened before multiplying, so large sides are not multiplied in 32 bits.
  if (pixelBytes < 0) pixelBytes = static_cast<long long>(w) * h * bpp / 8;
  f.resize(f.size() + static_cast<size_t>(pixelBytes), 0x55);
  return f;
}

TEST(BitmapFontFile, AcceptsOnlyWellFormedFiles) {
  // Most rows break one rule and keep the rest plausible. The negative sides multiply to 2048,
  // exactly the payload given, so a size check alone would let them through. Likewise 65536 x
  // 65536 x 4 bytes is 2^34, which wraps to 0 in 32 bits and would match the empty payload.
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    bool ok;
  } rows[] = {
      {"8-bit 256x256, 16x16 cells", MakeBff(256, 256, 16, 16, 8), true},
      {"24-bit", MakeBff(64, 32, 16, 16, 24), true},
      {"32-bit", MakeBff(64, 32, 16, 16, 32), true},
      {"cell as large as the image", MakeBff(16, 16, 16, 16, 32), true},
      {"one byte too long", MakeBff(64, 32, 16, 16, 8, 32, 64 * 32 + 1), false},
      {"one byte too short", MakeBff(64, 32, 16, 16, 8, 32, 64 * 32 - 1), false},
      {"16-bit depth", MakeBff(64, 32, 16, 16, 16), false},
      {"zero cell width", MakeBff(64, 32, 0, 16, 8, 32, 64 * 32), false},
      {"zero cell height", MakeBff(64, 32, 16, 0, 8, 32, 64 * 32), false},
      {"cell wider than the image", MakeBff(64, 32, 65, 16, 8, 32, 64 * 32), false},
      {"negative sides whose product fits", MakeBff(-64, -32, 16, 16, 8, 32, 64 * 32), false},
      {"zero width", MakeBff(0, 32, 16, 16, 8, 32, 0), false},
      {"sides that overflow 32 bits", MakeBff(65536, 65536, 16, 16, 32, 32, 0), false},
      {"header without its pixel", MakeBff(1, 1, 1, 1, 8, 32, 0), false},
      {"shorter than the header", std::vector<uint8_t>(275, 0xBF), false},
      {"empty", {}, false},
      {"magic only", {0xBF, 0xF2}, false},
  };
  for (const auto& r : rows) {
    BitmapFontFile out;
    EXPECT_EQ(ParseBitmapFontFile(r.file.data(), r.file.size(), out), r.ok) << r.what;
  }

  // The file is valid but for the second magic byte, so a refusal can only come from the magic
  // check.
  std::vector<uint8_t> wrongMagic = MakeBff(64, 32, 16, 16, 8);
  wrongMagic[1] = 0xF3;
  BitmapFontFile out;
  EXPECT_FALSE(ParseBitmapFontFile(wrongMagic.data(), wrongMagic.size(), out));
}

TEST(BitmapFontFile, TakesTheHeaderFields) {
  const std::vector<uint8_t> f = MakeBff(256, 128, 16, 32, 24, 32);
  BitmapFontFile out;
  ASSERT_TRUE(ParseBitmapFontFile(f.data(), f.size(), out));
  EXPECT_EQ(out.imageWidth, 256);
  EXPECT_EQ(out.imageHeight, 128);
  EXPECT_EQ(out.cellWidth, 16);
  EXPECT_EQ(out.cellHeight, 32);
  EXPECT_EQ(out.bitsPerPixel, 24);
  EXPECT_EQ(out.baseChar, 32);
  EXPECT_EQ(out.advance[65], 65 % 20);
  // The pixels are not copied: the pointer leads into the caller's buffer just past the 276-byte
  // header, so that buffer must outlive the parsed struct.
  EXPECT_EQ(out.pixels, f.data() + 276);
  EXPECT_EQ(out.pixelBytes, 256u * 128u * 3u);
}

}  // namespace

namespace {

// Returns an empty vector both when GAME_DATA_DIR is unset and when the file can't be opened.
// Callers need no separate check, since the parser refuses empty input.
std::vector<uint8_t> ReadDataFile(const std::string& rel) {
  const char* dir = std::getenv("GAME_DATA_DIR");
  std::vector<uint8_t> bytes;
  if (dir == nullptr) return bytes;
  FILE* f = std::fopen((std::string(dir) + "/" + rel).c_str(), "rb");
  if (f == nullptr) return bytes;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  return bytes;
}

// True when the cell of `code` holds any pixel that is not blank.
bool CellHasInk(const BitmapFontFile& f, unsigned char code) {
  // Cells are numbered row by row from baseChar. With base 32 and 16 columns, '0' (48) is cell 16:
  // column 0, row 1. A code below baseChar would give a negative cell, so callers must not pass
  // one.
  const int k = code - f.baseChar;
  const int columns = f.imageWidth / f.cellWidth;
  const int bytes = f.bitsPerPixel / 8;
  const int x0 = (k % columns) * f.cellWidth;
  const int y0 = (k / columns) * f.cellHeight;
  for (int y = y0; y < y0 + f.cellHeight; ++y) {
    for (int x = x0; x < x0 + f.cellWidth; ++x) {
      const uint8_t* p = f.pixels + (static_cast<size_t>(y) * f.imageWidth + x) * bytes;
      // The last byte of a pixel decides: alpha in a 32-bit font, the single value in an 8-bit
      // one.
      if (p[bytes - 1] != 0) return true;
    }
  }
  return false;
}

TEST(GeneratedBitmapFonts, EveryFontHoldsTheGlyphsTheGamePrints) {
  const char* fonts[] = {"System.bff",        "SmallDashboard.bff", "Transistor30.bff",
                         "Transistor40.bff",  "Transistor70.bff",   "WinMeterFont.bff",
                         "ButtonLegends.bff", "Arial.bff",          "FranklinGothicHeavy42.bff"};
  // Money with both currency prefixes, the version, the compensation notice and the
  // punctuation of the messages.
  const std::string printed =
      "0123456789.,pc\xA3\x80 1.0.15 THIS GAME IS COMPENSATED AND MAY BE INFLUENCED BY PREVIOUS PLAY"
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-=%()!?:'/+";
  for (const char* name : fonts) {
    const std::vector<uint8_t> bytes = ReadDataFile(std::string("Graphics/Fonts/") + name);
    BitmapFontFile f;
    ASSERT_TRUE(ParseBitmapFontFile(bytes.data(), bytes.size(), f)) << name;
    EXPECT_EQ(f.baseChar, 32) << name;
    // The unsigned loop variable keeps the pound sign at 163; as a signed char it would be
    // negative and index before the advance table.
    for (unsigned char c : printed) {
      EXPECT_GT(f.advance[c], 0) << name << " code " << int(c);
      // A space must move the pen but has nothing to draw, so only its advance is checked.
      if (c != ' ') {
        EXPECT_TRUE(CellHasInk(f, c)) << name << " code " << int(c);
      }
    }
    EXPECT_EQ(f.advance[0], 0) << name;
  }
}

}  // namespace

namespace {

// ScreenMetrics is a global that the drawing tests also depend on, so each test here works on it
// between a save and a restore.
class BitmapFontMetrics : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = ScreenMetrics; }
  void TearDown() override { ScreenMetrics = saved_; }
  void Scaled(bool on) {
    ScreenMetrics.scaling = on;
    // 1024 / 1440 is about 0.7111, the factor behind the expected widths below.
    ScreenMetrics.scaleX = ScreenMetrics.scaleY = on ? 1024.0f / 1440.0f : 1.0f;
  }
  ScreenMetricsInfo saved_;
};

TEST_F(BitmapFontMetrics, AFontThatDidNotLoadMeasuresNothing) {
  BitmapFont font("Graphics\\Fonts\\NoSuchFont.bff");
  EXPECT_EQ(font.Texture(), 0u);
  EXPECT_EQ(font.TextWidth("ABC"), 0);
  EXPECT_EQ(font.LineHeight(), 0);
  font.Print("ABC", 10, 10);  // draws nothing, needs no context
}

TEST_F(BitmapFontMetrics, AdvancesFollowTheScreenAndTheFontScale) {
  Scaled(true);
  const std::vector<uint8_t> bytes = MakeBff(256, 256, 16, 16, 8);  // advance of code c is c % 20
  BitmapFontFile file;
  ASSERT_TRUE(ParseBitmapFontFile(bytes.data(), bytes.size(), file));
  file.advance[static_cast<unsigned char>('A')] = 20;
  file.advance[static_cast<unsigned char>('B')] = 7;
  // The missing file is deliberate: SetMetrics then supplies the numbers, and the arithmetic is
  // tested without a texture or a GL context.
  BitmapFont font("Graphics\\Fonts\\NoSuchFont.bff");
  font.SetMetrics(file);
  EXPECT_EQ(font.advance[static_cast<unsigned char>('A')], 14) << "20 at a 0.7111 screen scale";
  // 7 x 0.7111 is 4.98, so this shows that advances are truncated, not rounded.
  EXPECT_EQ(font.advance[static_cast<unsigned char>('B')], 4);
  EXPECT_EQ(font.columns, 16);
  EXPECT_FLOAT_EQ(font.rowStep, 16.0f / 256.0f);
  EXPECT_EQ(font.renderStyle, 1);

  const std::string many(300, 'A');
  // "AB" is 14 + 4 = 18. At 0.85 the sum gives 15.3, hence 15; truncating each letter would give
  // 11 + 3 = 14. The line height stays at the file's 16 although the screen scale is 0.7111, and
  // only the font's own y scale changes it: 16 x 1.5 = 24.
  const struct {
    const char* what;
    std::string text;
    float scaleX, scaleY;
    int32_t width;
    int32_t lineHeight;
    bool scaled;
  } rows[] = {
      {"empty", "", 1.0f, 1.0f, 0, 16, false},
      {"AB", "AB", 1.0f, 1.0f, 18, 16, false},
      {"only 255 characters count", many, 1.0f, 1.0f, 255 * 14, 16, false},
      {"scaled sum truncated once", "AB", 0.85f, 1.0f, 15, 16, true},
      {"scale y only", "AB", 1.0f, 1.5f, 18, 24, true},
      {"back to 1, 1", "AB", 1.0f, 1.0f, 18, 16, false},
  };
  // The rows share one font and run in order, so the last one proves that going back to 1, 1
  // clears the scaled flag.
  for (const auto& r : rows) {
    font.SetScale(r.scaleX, r.scaleY);
    EXPECT_EQ(font.TextWidth(r.text.c_str()), r.width) << r.what;
    EXPECT_EQ(font.LineHeight(), r.lineHeight) << r.what;
    EXPECT_EQ(font.scaled != 0, r.scaled) << r.what;
  }
  font.SetScale(1.0f, 1.0f);
  font.SetScaleX(0.85f);
  EXPECT_EQ(font.scaled, 1);
  font.SetScaleX(1.0f);
  EXPECT_EQ(font.scaled, 0);
  font.SetScaleY(0.5f);
  EXPECT_EQ(font.scaled, 1);

  Scaled(false);
  // The metrics are handed over again after the switch of scaling, and the same 20 now stays 20.
  font.SetMetrics(file);
  EXPECT_EQ(font.advance[static_cast<unsigned char>('A')], 20)
      << "an unscaled window keeps the file's widths";
}

}  // namespace

namespace {

// One engine for every drawing test of this program: starting it is the slow part.
bool SharedEngine() {
  // Created on the first call and deliberately never deleted, so it outlives every test that uses
  // it. Each caller asserts the result, because a failed start is reported again on each call.
  static ScopedTestEngine* engine = new ScopedTestEngine(1);
  return engine->ok();
}

// A font file written to a fresh folder of the test's own.
class TempFile {
 public:
  TempFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/bff_test_XXXXXX";
    dir_ = mkdtemp(pattern);
    path_ = dir_ + "/" + name;
    FILE* f = std::fopen(path_.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  ~TempFile() {
    // The file goes first, since rmdir only removes an empty folder.
    std::remove(path_.c_str());
    rmdir(dir_.c_str());
  }
  const char* path() const { return path_.c_str(); }

 private:
  std::string dir_;
  std::string path_;
};

// A 32-bit font of 16 x 16 cells, base 32: 'A' solid red, 'B' solid green, the rest clear.
std::vector<uint8_t> ColourCellFont() {
  // Asks for no payload, so this is the header alone; the real pixels are appended at the end.
  std::vector<uint8_t> f = MakeBff(256, 256, 16, 16, 32, 32, 0);
  // The advances start at offset 20: 2 magic bytes, 16 bytes of sizes, depth and base.
  for (int c = 0; c < 256; ++c) f[20 + c] = 0;
  f[20 + 'A'] = 20;
  f[20 + 'B'] = 20;
  std::vector<uint8_t> px(256 * 256 * 4, 0);
  auto fill = [&px](int k, uint8_t r, uint8_t g) {
    const int x0 = (k % 16) * 16, y0 = (k / 16) * 16;
    for (int y = y0; y < y0 + 16; ++y) {
      for (int x = x0; x < x0 + 16; ++x) {
        uint8_t* p = &px[(static_cast<size_t>(y) * 256 + x) * 4];
        p[0] = r;
        p[1] = g;
        p[2] = 0;
        p[3] = 255;
      }
    }
  };
  fill('A' - 32, 255, 0);  // cell 33: column 1, row 2
  fill('B' - 32, 0, 255);
  f.insert(f.end(), px.begin(), px.end());
  return f;
}

struct Screen {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  // Row 0 is the top of the screen, and each pixel takes four bytes.
  const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
};

Screen Grab() {
  Screen s;
  s.rgba = ReadScreen(0, s.w, s.h);
  return s;
}

TEST(BitmapFontDrawing, GlyphsLandInTheirCellsAndStateIsRestored) {
  ASSERT_TRUE(SharedEngine());
  // The expected pixels below hold only on a scaled screen.
  ASSERT_TRUE(ScreenMetrics.scaling);
  SelectRenderTarget(0);
  TempFile file("colours.bff", ColourCellFont());
  BitmapFont font(file.path());
  ASSERT_NE(font.Texture(), 0u);
  EXPECT_EQ(font.advance[static_cast<unsigned char>('A')], 14);

  struct GlState {
    GLint matrixMode, binding;
    GLboolean blend, depth, depthMask, texture;
    GLint blendSrc, blendDst;
    GLfloat projection[16], modelview[16], colour[4];
  };
  // Takes one snapshot of the GL state that Print could disturb; it is called just before and just
  // after Print within the same frame.
  auto read = [] {
    GlState s{};
    glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.binding);
    s.blend = glIsEnabled(GL_BLEND);
    s.depth = glIsEnabled(GL_DEPTH_TEST);
    s.texture = glIsEnabled(GL_TEXTURE_2D);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
    glGetIntegerv(GL_BLEND_SRC, &s.blendSrc);
    glGetIntegerv(GL_BLEND_DST, &s.blendDst);
    glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
    glGetFloatv(GL_CURRENT_COLOR, s.colour);
    return s;
  };
  GlState before{}, after{};
  TestGame.onDraw = [&] {
    glMatrixMode(GL_TEXTURE);  // an unusual mode, to see it come back
    glEnable(GL_DEPTH_TEST);
    glColor4f(0.2f, 0.3f, 0.4f, 0.5f);
    before = read();
    font.Print("AB", 100, 200);
    after = read();
    // Set to ordinary values only after the second snapshot, so the rest of the frame does not run
    // with the odd matrix mode or the depth test.
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_DEPTH_TEST);
  };
  RunTestFrames(1);
  EXPECT_EQ(before.matrixMode, after.matrixMode);
  EXPECT_EQ(before.binding, after.binding);
  EXPECT_EQ(before.blend, after.blend);
  EXPECT_EQ(before.depth, after.depth);
  EXPECT_EQ(before.depthMask, after.depthMask);
  EXPECT_EQ(before.texture, after.texture);
  EXPECT_EQ(before.blendSrc, after.blendSrc);
  EXPECT_EQ(before.blendDst, after.blendDst);
  // Compared bit for bit: restored matrices must be the very same floats, not merely close.
  EXPECT_EQ(0, std::memcmp(before.projection, after.projection, sizeof before.projection));
  EXPECT_EQ(0, std::memcmp(before.modelview, after.modelview, sizeof before.modelview));
  EXPECT_EQ(0, std::memcmp(before.colour, after.colour, sizeof before.colour));

  // (100, 200) is the bottom-left of the first cell; cells are 16 x 0.7111 = 11.4 pixels
  // and the pen moves by 14.
  const Screen s = Grab();
  ASSERT_EQ(s.w, 1024);
  // 'A' covers x 100 to 111.4 and y 188.6 to 200, so rows 189 to 199 are red. 'B' starts at 100 +
  // 14 = 114 and ends at 125.4, which leaves x 112 in the gap and 126 past the end.
  const struct {
    const char* what;
    int x, y;
    uint8_t r, g;
  } rows[] = {
      {"inside A", 105, 195, 255, 0},
      {"A's first column", 100, 195, 255, 0},
      {"A's bottom row", 105, 199, 255, 0},
      {"A's top row", 105, 189, 255, 0},
      {"below A (y grows downwards)", 105, 201, 0, 0},
      {"above A", 105, 187, 0, 0},
      {"left of A", 98, 195, 0, 0},
      {"gap between A and B", 112, 195, 0, 0},
      {"inside B", 119, 195, 0, 255},
      {"past B", 126, 195, 0, 0},
  };
  for (const auto& r : rows) {
    const uint8_t* p = s.at(r.x, r.y);
    EXPECT_EQ(p[0], r.r) << r.what;
    EXPECT_EQ(p[1], r.g) << r.what;
  }
}

// Renders what Print should show for an unscaled font on the scaled 1024 x 768 screen,
// white text blended over black, from the font file's own cells.
std::vector<float> Reference(const BitmapFontFile& f, const BitmapFont& font, const std::string& text, int x,
                             int yDown, int w, int h) {
  std::vector<float> out(static_cast<size_t>(w) * h, 0.0f);
  const float gw = static_cast<float>(f.cellWidth) * ScreenMetrics.scaleX;
  const float gh = static_cast<float>(f.cellHeight) * ScreenMetrics.scaleY;
  // Work is done in upward coordinates, as in GL: 300 down on a 768-high screen is 468 up.
  const float y0 = static_cast<float>(h - yDown);
  const int columns = f.imageWidth / f.cellWidth;
  int pen = x;
  for (unsigned char c : text) {
    const int k = c - f.baseChar;
    const int cx = (k % columns) * f.cellWidth;
    const int cy = (k / columns) * f.cellHeight;
    for (int py = 0; py < h; ++py) {
      const float gy = static_cast<float>(py) + 0.5f;  // upward
      if (gy < y0 || gy >= y0 + gh) continue;
      // Image rows run downwards while gy runs upwards, so the row is counted back from the cell's
      // last one. For a 16-pixel cell drawn 11.38 high, the lowest pixel centre gives 0.5 / 11.38
      // x 16 = 0.7, so texel row 15 of the cell.
      const int texRow = cy + f.cellHeight - 1 - static_cast<int>((gy - y0) / gh * f.cellHeight);
      // The loop runs a little wide because gw loses its fraction here; the test on the pixel
      // centre below drops the surplus columns.
      for (int px = pen; px < pen + static_cast<int>(gw) + 2 && px < w; ++px) {
        const float gx = static_cast<float>(px) + 0.5f;
        if (gx < pen || gx >= pen + gw) continue;
        const int texCol = cx + static_cast<int>((gx - pen) / gw * f.cellWidth);
        // Reads the fourth byte of four, so the font must be 32-bit.
        const float a = f.pixels[(static_cast<size_t>(texRow) * f.imageWidth + texCol) * 4 + 3] / 255.0f;
        float& dst = out[static_cast<size_t>(h - 1 - py) * w + px];
        // White blended over what is there: alpha 0.5 twice gives 0.5, then 0.75. Overlapping
        // glyphs therefore add up as on the screen.
        dst = a + dst * (1.0f - a);
      }
    }
    pen += font.advance[c];
  }
  return out;
}

TEST(BitmapFontDrawing, GeneratedFontsDrawMoneyWithBothCurrencies) {
  ASSERT_TRUE(SharedEngine());
  SelectRenderTarget(0);
  const char* dir = std::getenv("GAME_DATA_DIR");
  ASSERT_NE(dir, nullptr);
  for (const char* name : {"Transistor70.bff", "Arial.bff"}) {
    const std::string path = std::string(dir) + "/Graphics/Fonts/" + name;
    const std::vector<uint8_t> bytes = ReadDataFile(std::string("Graphics/Fonts/") + name);
    BitmapFontFile file;
    ASSERT_TRUE(ParseBitmapFontFile(bytes.data(), bytes.size(), file)) << name;
    BitmapFont font(path.c_str());
    ASSERT_NE(font.Texture(), 0u) << name;
    // The literal is split because a hex escape takes every hex digit that follows: "\xA3" joined
    // to "12" would be read as one longer escape.
    const std::string text =
        "\xA3"
        "12.50 \x80"
        "3";
    TestGame.onDraw = [&] { font.Print(text.c_str(), 40, 300); };
    RunTestFrames(1);
    const Screen s = Grab();
    const std::vector<float> ref = Reference(file, font, text, 40, 300, s.w, s.h);
    int ink = 0, wrong = 0;
    for (int y = 0; y < s.h; ++y) {
      for (int x = 0; x < s.w; ++x) {
        const float want = ref[static_cast<size_t>(y) * s.w + x] * 255.0f;
        const int got = s.at(x, y)[0];
        if (want > 128.0f) ++ink;
        // A quarter of the range is allowed per pixel, which absorbs small differences in
        // filtering and rounding at glyph edges.
        if (std::abs(static_cast<float>(got) - want) > 64.0f) ++wrong;
      }
    }
    EXPECT_GT(ink, 200) << name;
    // The allowance grows with the amount of ink: 2000 inked pixels permit fewer than 50 wrong
    // ones.
    EXPECT_LT(wrong, ink / 50 + 10) << name << ": pixels unlike the font's cells";
    // Each currency sign has ink in its own place: the pound at the pen start, the euro
    // after "12.50 ".
    auto inkIn = [&s](int x0, int x1) {
      int n = 0;
      for (int y = 300 - 60; y < 300; ++y) {
        for (int x = x0; x < x1; ++x) n += s.at(x, y)[0] > 128;
      }
      return n;
    };
    const int pound = font.advance[0xA3];
    // TextWidth sums the same advances that move the pen, so the width of the text before the euro
    // gives its left edge.
    int euroX = 40 + font.TextWidth(
                         "\xA3"
                         "12.50 ");
    EXPECT_GT(inkIn(40, 40 + pound), 20) << name;
    EXPECT_GT(inkIn(euroX, euroX + font.advance[0x80]), 20) << name;
    // The lambda refers to font and text, which die at the end of this pass, so it must not stay
    // installed.
    TestGame.onDraw = nullptr;
  }
}

}  // namespace
