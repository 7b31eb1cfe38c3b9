// Bitmap font loading and drawing.
#include "engine/graphics/bitmap_font.h"

#include <cstring>

namespace {

constexpr uint8_t kBffMagic0 = 0xBF;
constexpr uint8_t kBffMagic1 = 0xF2;

int32_t ReadI32(const uint8_t* p) {
  const uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                     (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  return static_cast<int32_t>(v);
}

}  // namespace

bool ParseBitmapFontFile(const uint8_t* data, size_t size, BitmapFontFile& out) {
  // The header is only looked at once the file is known to hold one; the sides are checked
  // before the size rule so that negative or huge values cannot make the product fit.
  if (data == nullptr || size < kBffHeaderSize) return false;
  if (data[0] != kBffMagic0 || data[1] != kBffMagic1) return false;
  const int32_t w = ReadI32(data + 2);
  const int32_t h = ReadI32(data + 6);
  const int32_t cw = ReadI32(data + 10);
  const int32_t ch = ReadI32(data + 14);
  const int bpp = data[18];
  if (w <= 0 || h <= 0 || w > kBffMaxSide || h > kBffMaxSide) return false;
  if (cw <= 0 || ch <= 0 || cw > w || ch > h) return false;
  if (bpp != 8 && bpp != 24 && bpp != 32) return false;
  const uint64_t pixelBytes = static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * (bpp / 8);
  if (static_cast<uint64_t>(size) != kBffHeaderSize + pixelBytes) return false;

  out.imageWidth = w;
  out.imageHeight = h;
  out.cellWidth = cw;
  out.cellHeight = ch;
  out.bitsPerPixel = bpp;
  out.baseChar = static_cast<int8_t>(data[19]);
  std::memcpy(out.advance, data + 20, sizeof out.advance);
  out.pixels = data + kBffHeaderSize;
  out.pixelBytes = static_cast<size_t>(pixelBytes);
  return true;
}
