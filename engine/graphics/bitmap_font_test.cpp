#include "engine/graphics/bitmap_font.h"

#include <gtest/gtest.h>

#include "engine/platform/engine.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> MakeBff(int32_t w, int32_t h, int32_t cw, int32_t ch, int bpp, int base = 32,
                             long long pixelBytes = -1) {
  std::vector<uint8_t> f = {0xBF, 0xF2};
  for (int32_t v : {w, h, cw, ch}) {
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  }
  f.push_back(static_cast<uint8_t>(bpp));
  f.push_back(static_cast<uint8_t>(base));
  for (int c = 0; c < 256; ++c) f.push_back(static_cast<uint8_t>(c % 20));
  if (pixelBytes < 0) pixelBytes = static_cast<long long>(w) * h * bpp / 8;
  f.resize(f.size() + static_cast<size_t>(pixelBytes), 0x55);
  return f;
}

TEST(BitmapFontFile, AcceptsOnlyWellFormedFiles) {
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
  EXPECT_EQ(out.pixels, f.data() + 276);
  EXPECT_EQ(out.pixelBytes, 256u * 128u * 3u);
}

}  // namespace

namespace {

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
  const int k = code - f.baseChar;
  const int columns = f.imageWidth / f.cellWidth;
  const int bytes = f.bitsPerPixel / 8;
  const int x0 = (k % columns) * f.cellWidth;
  const int y0 = (k / columns) * f.cellHeight;
  for (int y = y0; y < y0 + f.cellHeight; ++y) {
    for (int x = x0; x < x0 + f.cellWidth; ++x) {
      const uint8_t* p = f.pixels + (static_cast<size_t>(y) * f.imageWidth + x) * bytes;
      if (p[bytes - 1] != 0) return true;
    }
  }
  return false;
}

TEST(GeneratedBitmapFonts, EveryFontHoldsTheGlyphsTheGamePrints) {
  const char* fonts[] = {"System.bff",   "SmallDashboard.bff", "Transistor30.bff",
                         "Transistor40.bff", "Transistor70.bff", "WinMeterFont.bff",
                         "ButtonLegends.bff", "Arial.bff",  "FranklinGothicHeavy42.bff"};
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
    for (unsigned char c : printed) {
      EXPECT_GT(f.advance[c], 0) << name << " code " << int(c);
      if (c != ' ') {
        EXPECT_TRUE(CellHasInk(f, c)) << name << " code " << int(c);
      }
    }
    EXPECT_EQ(f.advance[0], 0) << name;
  }
}

}  // namespace

namespace {

class BitmapFontMetrics : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = ScreenMetrics; }
  void TearDown() override { ScreenMetrics = saved_; }
  void Scaled(bool on) {
    ScreenMetrics.scaling = on;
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
  BitmapFont font("Graphics\\Fonts\\NoSuchFont.bff");
  font.SetMetrics(file);
  EXPECT_EQ(font.advance[static_cast<unsigned char>('A')], 14) << "20 at a 0.7111 screen scale";
  EXPECT_EQ(font.advance[static_cast<unsigned char>('B')], 4);
  EXPECT_EQ(font.columns, 16);
  EXPECT_FLOAT_EQ(font.rowStep, 16.0f / 256.0f);
  EXPECT_EQ(font.renderStyle, 1);

  const std::string many(300, 'A');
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
  font.SetMetrics(file);
  EXPECT_EQ(font.advance[static_cast<unsigned char>('A')], 20) << "an unscaled window keeps the file's widths";
}

}  // namespace
