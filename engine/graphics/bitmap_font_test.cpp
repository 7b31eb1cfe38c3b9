#include "engine/graphics/bitmap_font.h"

#include <gtest/gtest.h>

#include <cstdint>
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
