// Picture decoding into memory. Sizes from the files are checked against the bytes that are
// really there before anything is allocated, and all size arithmetic is 64-bit, so lying or
// oversized headers fail the file instead of driving allocations or buffer writes.
#include "engine/graphics/image_decode.h"

#include <GL/gl.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint8_t kTgaType2[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t kTgaType10[12] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr size_t kTgaHeaderSize = 18;

// Swaps blue and red of one pixel while copying it.
inline void StoreTgaPixel(uint8_t* dst, const uint8_t* src, int bytesPerPixel) {
  dst[0] = src[2];
  dst[1] = src[1];
  dst[2] = src[0];
  if (bytesPerPixel == 4) dst[3] = src[3];
}

}  // namespace

bool DecodeTGA(const uint8_t* data, size_t size, DecodedImage& out, const char** error) {
  if (size < 12) {
    *error = "Could not read file header";
    return false;
  }
  bool compressed;
  if (std::memcmp(data, kTgaType2, 12) == 0) {
    compressed = false;
  } else if (std::memcmp(data, kTgaType10, 12) == 0) {
    compressed = true;
  } else {
    *error = "TGA file be type 2 or type 10 ";
    return false;
  }
  if (size < kTgaHeaderSize) {
    *error = "Could not read info header";
    return false;
  }
  const int width = ReadLE16(data + 12);
  const int height = ReadLE16(data + 14);
  const int bits = data[16];
  if (width == 0 || height == 0 || (bits != 24 && bits != 32) || width > kMaxImageSide ||
      height > kMaxImageSide) {
    *error = "Invalid texture information";
    return false;
  }
  const int bpp = bits / 8;
  const uint64_t pixelCount = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  const uint8_t* p = data + kTgaHeaderSize;
  const uint8_t* const end = data + size;
  const uint64_t available = static_cast<uint64_t>(end - p);

  if (!compressed) {
    if (available < pixelCount * bpp) {
      *error = "Could not read image data";
      return false;
    }
  } else if (pixelCount > available * 128 / (1 + bpp)) {
    // A run packet of 1 + bpp bytes gives at most 128 pixels: this file cannot fill the picture.
    *error = "Could not read image data";
    return false;
  }

  std::vector<uint8_t> pixels(static_cast<size_t>(pixelCount * bpp));
  if (!compressed) {
    for (uint64_t i = 0; i < pixelCount; ++i) StoreTgaPixel(&pixels[i * bpp], p + i * bpp, bpp);
  } else {
    uint64_t filled = 0;
    while (filled < pixelCount) {
      if (p >= end) {
        *error = "Could not read RLE header";
        return false;
      }
      const uint8_t header = *p++;
      if (header < 0x80) {
        for (int n = 0; n <= header; ++n) {
          if (end - p < bpp) {
            *error = "Could not read image data";
            return false;
          }
          if (filled >= pixelCount) {
            *error = "Too many pixels read";
            return false;
          }
          StoreTgaPixel(&pixels[filled * bpp], p, bpp);
          p += bpp;
          ++filled;
        }
      } else {
        if (end - p < bpp) {
          *error = "Could not read from file";
          return false;
        }
        const uint8_t* pixel = p;
        p += bpp;
        for (int n = 0; n < header - 127; ++n) {
          if (filled >= pixelCount) {
            *error = "Too many pixels read";
            return false;
          }
          StoreTgaPixel(&pixels[filled * bpp], pixel, bpp);
          ++filled;
        }
      }
    }
  }
  out.width = width;
  out.height = height;
  out.components = bpp;
  out.pixels = std::move(pixels);
  return true;
}

namespace {

struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

void PngReadFromMemory(png_structp png, png_bytep dst, png_size_t n) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (n > src->size - src->pos) png_error(png, "truncated");
  std::memcpy(dst, src->data + src->pos, n);
  src->pos += n;
}

// The chunks of our pictures besides the pixels are a few bytes (a colour profile a few
// kilobytes, an editor's own chunk perhaps a megabyte). libpng allocates and clears whatever length a text or
// palette chunk header claims, up to 2 GiB, before it reads the data and finds the file too short; its chunk
// limit bounds only what it inflates.
constexpr png_alloc_size_t kPngChunkMemory = 4u << 20;
// The most text, palette and unknown chunks kept from one file.
constexpr png_uint_32 kPngChunkCount = 64;
// The most pixel bytes one picture may decode to: 4096 x 4096 RGBA, several times the largest
// picture the game shows.
constexpr uint64_t kMaxPngBytes = 64ull << 20;

// libpng's reason for the last failure on this thread, for the caller's trace.
thread_local char pngFailure[192];

[[noreturn]] void PngError(png_structp png, png_const_charp message) {
  std::snprintf(pngFailure, sizeof pngFailure, "corrupt PNG image (%s)", message ? message : "");
  png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

struct PngResult {
  int width = 0;
  int height = 0;
  int components = 0;
  std::vector<uint8_t> pixels;
  std::vector<png_bytep> rows;
};

// Walks the chunk list before libpng does: every chunk must lie inside the file, and one
// other than pixel data may not claim more than kPngChunkMemory, so no length from the file
// reaches libpng's allocations unchecked.
bool PngChunksFit(const uint8_t* data, size_t size) {
  size_t pos = 8;
  while (pos < size) {
    if (size - pos < 8) {
      std::snprintf(pngFailure, sizeof pngFailure, "corrupt PNG image (chunk header cut short)");
      return false;
    }
    const uint32_t length = static_cast<uint32_t>(data[pos]) << 24 |
                            static_cast<uint32_t>(data[pos + 1]) << 16 |
                            static_cast<uint32_t>(data[pos + 2]) << 8 | data[pos + 3];
    char type[5] = {};
    for (int i = 0; i < 4; ++i) {
      const uint8_t c = data[pos + 4 + i];
      type[i] = std::isalpha(c) ? static_cast<char>(c) : '?';
    }
    const uint64_t room = size - pos - 8;
    const bool pixels = std::memcmp(type, "IDAT", 4) == 0;
    if (static_cast<uint64_t>(length) + 4 > room || (!pixels && length > kPngChunkMemory)) {
      std::snprintf(pngFailure, sizeof pngFailure,
                    "corrupt PNG image (%s chunk claims %u bytes, the file holds %llu)", type, length,
                    static_cast<unsigned long long>(room < 4 ? 0 : room - 4));
      return false;
    }
    pos += 12 + static_cast<size_t>(length);
    if (std::memcmp(type, "IEND", 4) == 0) break;
  }
  return true;
}

// Runs libpng under its error jump. Everything it changes lives outside this frame, so a
// jump back leaves no half-built object behind.
bool PngReadInto(png_structp png, png_infop info, PngSource* src, PngResult& r) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, src, PngReadFromMemory);
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_malloc_max(png, kPngChunkMemory);
  png_set_chunk_cache_max(png, kPngChunkCount);
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  const int colourType = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_strip_16(png);
  if (depth < 8) png_set_packing(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  switch (png_get_color_type(png, info)) {
    case PNG_COLOR_TYPE_GRAY:
      r.components = 1;
      break;
    case PNG_COLOR_TYPE_RGB:
      r.components = 3;
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      r.components = 2;
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      r.components = 4;
      break;
    default:
      return false;
  }
  const uint32_t w = png_get_image_width(png, info);
  const uint32_t h = png_get_image_height(png, info);
  const uint64_t rowBytes = png_get_rowbytes(png, info);
  if (w == 0 || h == 0 || rowBytes != static_cast<uint64_t>(w) * r.components) return false;
  // zlib expands at most about 1032 to 1: a larger picture cannot come from this file.
  if (rowBytes * h > kMaxPngBytes || rowBytes * h > (static_cast<uint64_t>(src->size) + 1024) * 1032) {
    std::snprintf(pngFailure, sizeof pngFailure,
                  "corrupt PNG image (%u x %u pixels is more than the file or a picture can hold)", w, h);
    return false;
  }
  r.width = static_cast<int>(w);
  r.height = static_cast<int>(h);
  r.pixels.resize(static_cast<size_t>(rowBytes * h));
  r.rows.resize(h);
  for (uint32_t i = 0; i < h; ++i) r.rows[i] = r.pixels.data() + (h - 1 - i) * rowBytes;
  png_read_image(png, r.rows.data());
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

bool DecodePNG(const uint8_t* data, size_t size, DecodedImage& out, const char** error) {
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) {
    *error = "not a valid PNG image";
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (png == nullptr) {
    *error = "libpng could not start";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    *error = "libpng could not start";
    return false;
  }
  PngSource src{data, size, 8};
  PngResult r;
  std::strcpy(pngFailure, "corrupt PNG image");
  const bool ok = PngChunksFit(data, size) && PngReadInto(png, info, &src, r);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) {
    *error = pngFailure;
    return false;
  }
  out.width = r.width;
  out.height = r.height;
  out.components = r.components;
  out.pixels = std::move(r.pixels);
  return true;
}

namespace {

__attribute__((format(printf, 1, 2))) std::string Format(const char* fmt, ...) {
  char buf[600];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  return buf;
}

constexpr size_t kBmpPixelOffset = 54;
constexpr int kMaxSpriteFrames = 30;

}  // namespace

bool DecodeBMPStrip(const uint8_t* data, size_t size, int frameCount, const char* path, BmpStrip& out,
                    std::string& error) {
  if (size < 14 || data[0] != 0x42 || data[1] != 0x4D) {
    error = Format("***Unrecognised bitmap file: %s\n", path);
    return false;
  }
  if (size < kBmpPixelOffset) {
    error = Format("***Failed to read bitmap header: %s\n", path);
    return false;
  }
  const int32_t rawWidth = static_cast<int32_t>(ReadLE32(data + 18));
  const int32_t rawHeight = static_cast<int32_t>(ReadLE32(data + 22));
  // The absolute values are taken; INT32_MIN has none, and zero or huge sides cannot be a strip.
  const int64_t width = rawWidth < 0 ? -static_cast<int64_t>(rawWidth) : rawWidth;
  const int64_t height = rawHeight < 0 ? -static_cast<int64_t>(rawHeight) : rawHeight;
  if (width == 0 || width > kMaxImageSide * kMaxSpriteFrames) {
    error = Format("***LOAD BMP: Unable to read width from %s\n", path);
    return false;
  }
  if (height == 0 || height > kMaxImageSide) {
    error = Format("***LOAD BMP: Unable to read height from %s\n", path);
    return false;
  }
  const unsigned planes = ReadLE16(data + 26);
  if (planes != 1) {
    error = Format("***LOAD BMP: Number of planes from %s is: %u - Must be equal to 1\n", path, planes);
    return false;
  }
  const unsigned bpp = ReadLE16(data + 28);
  if (bpp != 24) {
    error = Format("***LOAD BMP: Bpp of %s is : %u - Must be 24\n", path, bpp);
    return false;
  }
  const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3;
  if (size - kBmpPixelOffset < bytes) {
    error = Format("***LOAD BMP: Unable to read image data from %s\n", path);
    return false;
  }
  const int frames = std::clamp(frameCount, 0, kMaxSpriteFrames);
  const int64_t side = height;
  // The frames must lie inside the picture's rows; a narrower strip would be read past its end.
  if (frames * side > width) {
    error = Format("***LOAD BMP: Unable to read image data from %s\n", path);
    return false;
  }
  const uint8_t* pixels = data + kBmpPixelOffset;
  out.side = static_cast<int>(side);
  out.frames.assign(frames, std::vector<uint8_t>(static_cast<size_t>(side * side * 4)));
  for (int64_t row = 0; row < side; ++row) {
    for (int f = 0; f < frames; ++f) {
      const uint8_t* src = pixels + (row * width + f * side) * 3;
      uint8_t* dst = out.frames[f].data() + row * side * 4;
      for (int64_t x = 0; x < side; ++x, src += 3, dst += 4) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
        dst[3] = (src[0] == 255 && src[1] == 0 && src[2] == 255) ? 0 : 255;
      }
    }
  }
  return true;
}

namespace {

int BitLength(uint32_t v) {
  int n = 0;
  while (v != 0) {
    ++n;
    v >>= 1;
  }
  return n;
}

}  // namespace

bool ParseDDS(const uint8_t* data, size_t size, DdsLayout& out, const char** error) {
  if (size < 4 || std::memcmp(data, "DDS ", 4) != 0) {
    *error = "not a DDS image";
    return false;
  }
  if (size < 4 + kDdsHeaderSize) {
    *error = "DDS header cut short";
    return false;
  }
  DdsLayout l;
  std::memcpy(l.header, data + 4, kDdsHeaderSize);
  const uint8_t* h = l.header;
  l.width = ReadLE32(h + DDS_WIDTH);
  l.height = ReadLE32(h + DDS_HEIGHT);
  l.bitsPerPixel = static_cast<int>(ReadLE32(h + DDS_PF_BITCOUNT));
  if (l.width == 0 || l.height == 0 || l.width > static_cast<uint32_t>(kMaxImageSide) ||
      l.height > static_cast<uint32_t>(kMaxImageSide)) {
    *error = "DDS image size out of range";
    return false;
  }
  const uint32_t flags = ReadLE32(h + DDS_FLAGS);
  const uint32_t pfFlags = ReadLE32(h + DDS_PF_FLAGS);
  uint64_t blockBytes = 0;
  uint64_t pixelBytes = 0;
  if (pfFlags & kDdsPfFourCC) {
    const uint8_t* cc = h + DDS_PF_FOURCC;
    if (std::memcmp(cc, "DXT1", 4) == 0) {
      l.internalFormat = 0x83F1;
      blockBytes = 8;
    } else if (std::memcmp(cc, "DXT3", 4) == 0) {
      l.internalFormat = 0x83F2;
      blockBytes = 16;
    } else if (std::memcmp(cc, "DXT5", 4) == 0) {
      l.internalFormat = 0x83F3;
      blockBytes = 16;
    }
    if (blockBytes != 0) l.kind = DdsKind::Compressed;
  } else if (pfFlags & kDdsPfRGB) {
    // The source layout follows the bit count, never the alpha flag, so OpenGL reads exactly
    // the bytes each pixel has; other depths have no source layout and stay unsupported.
    if (l.bitsPerPixel == 24 || l.bitsPerPixel == 32) {
      l.kind = DdsKind::Uncompressed;
      pixelBytes = static_cast<uint64_t>(l.bitsPerPixel / 8);
      l.sourceFormat = l.bitsPerPixel == 32 ? GL_BGRA : GL_BGR;
      l.internalFormat = (pfFlags & kDdsPfAlphaPixels) ? GL_RGBA : GL_RGB;
    }
  }
  if (l.kind == DdsKind::Unsupported) {
    out = std::move(l);
    return true;
  }

  const int maxLevels = std::min(BitLength(l.width), BitLength(l.height));
  const int levels = std::clamp(static_cast<int>(ReadLE32(h + DDS_MIPCOUNT)), 1, maxLevels);
  const uint64_t dataSize = size - 4 - kDdsHeaderSize;
  const uint32_t pitch = ReadLE32(h + DDS_PITCH);
  uint64_t offset = 0;
  for (int i = 0; i < levels; ++i) {
    const uint64_t w = l.width >> i;
    const uint64_t hh = l.height >> i;
    uint64_t advance;
    uint64_t glBytes;
    if (l.kind == DdsKind::Compressed) {
      advance = glBytes = ((w + 3) / 4) * ((hh + 3) / 4) * blockBytes;
    } else {
      glBytes = w * hh * pixelBytes;
      if (flags & kDdsFlagPitch) {
        advance = std::max<uint64_t>(1, pitch >> i) * hh;
      } else if (flags & kDdsFlagLinearSize) {
        advance = std::max<uint64_t>(1, (pitch / l.height) >> i) * hh;
      } else {
        advance = glBytes;
      }
    }
    if (dataSize - offset < std::max(advance, glBytes)) {
      if (i == 0) {
        *error = "DDS level 0 cut short";
        return false;
      }
      break;
    }
    l.levels.push_back({static_cast<uint32_t>(w), static_cast<uint32_t>(hh), static_cast<size_t>(offset),
                        static_cast<size_t>(glBytes)});
    offset += advance;
  }
  out = std::move(l);
  return true;
}
