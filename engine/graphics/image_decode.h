// Picture readers that turn the bytes of a TGA, PNG, BMP strip or DDS image into pixels
// (or, for DDS, a plan of its mip chain) in memory. They touch no OpenGL state, so they can
// be fed hostile data directly; the texture upload lives in image_loaders.h.
//
// On failure every reader returns false and reports a message text; nothing else is changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The largest width or height any reader accepts; also the largest texture Mesa offers.
constexpr int kMaxImageSide = 16384;

struct DecodedImage {
  int width = 0;
  int height = 0;
  int components = 0;           // 1 luminance, 2 luminance-alpha, 3 RGB, 4 RGBA
  std::vector<uint8_t> pixels;  // rows tightly packed; row 0 becomes texture row 0
};

// TGA type 2 (uncompressed) or 10 (run-length), 24 or 32 bits; pixels come out RGB(A),
// rows in file order.
bool DecodeTGA(const uint8_t* data, size_t size, DecodedImage& out, const char** error);

// Any PNG libpng reads, expanded to 8 bits per channel (palette to RGB, transparency to
// alpha); rows come out bottom row first. Every chunk must lie inside the file, one other than
// the pixel data may claim at most 4 MiB, and the picture at most 64 MiB of pixels, so a damaged header fails
// before libpng allocates for it. A failure's text names libpng's reason; it stays valid until the next
// DecodePNG on the same thread.
bool DecodePNG(const uint8_t* data, size_t size, DecodedImage& out, const char** error);

// A 24-bit BMP strip of square frames side by side (side = the picture's height), cut into
// `frameCount` (at most 30) RGBA frames of side x side; exact magenta becomes fully
// transparent. Its failure texts are the loader's trace lines, formatted with `path`.
struct BmpStrip {
  int side = 0;
  std::vector<std::vector<uint8_t>> frames;  // side * side * 4 bytes each, rows bottom-up
};
bool DecodeBMPStrip(const uint8_t* data, size_t size, int frameCount, const char* path, BmpStrip& out,
                    std::string& error);

// DDS header field offsets within the 124-byte header that follows the magic.
enum DdsHeaderOffset : int {
  DDS_FLAGS = 4,
  DDS_HEIGHT = 8,
  DDS_WIDTH = 12,
  DDS_PITCH = 16,
  DDS_MIPCOUNT = 24,
  DDS_PF_FLAGS = 76,
  DDS_PF_FOURCC = 80,
  DDS_PF_BITCOUNT = 84,
};
constexpr uint32_t kDdsFlagPitch = 0x8;
constexpr uint32_t kDdsFlagLinearSize = 0x80000;
constexpr uint32_t kDdsPfAlphaPixels = 0x1;
constexpr uint32_t kDdsPfFourCC = 0x4;
constexpr uint32_t kDdsPfRGB = 0x40;
constexpr size_t kDdsHeaderSize = 124;

enum class DdsKind { Unsupported, Compressed, Uncompressed };

struct DdsLevel {
  uint32_t width = 0;
  uint32_t height = 0;
  size_t offset = 0;  // from the start of the pixel data (after the 128 header bytes)
  size_t size = 0;    // bytes OpenGL reads for this level
};

struct DdsLayout {
  uint8_t header[kDdsHeaderSize] = {};
  uint32_t width = 0;
  uint32_t height = 0;
  int bitsPerPixel = 0;
  DdsKind kind = DdsKind::Unsupported;
  uint32_t internalFormat = 0;   // S3TC code, or GL_RGB / GL_RGBA
  uint32_t sourceFormat = 0;     // GL_BGR / GL_BGRA for uncompressed images
  std::vector<DdsLevel> levels;  // the levels whose data is all present, level 0 first
};

// Reads a whole DDS image (magic "DDS " first) and plans the upload of its mip chain. Level
// sizes are bounded by what OpenGL will read with an unpack alignment of 1, so every planned
// level lies inside the data. Fails on a wrong magic, a short header, a zero or oversized
// side, or a level 0 that is cut short. An unsupported pixel format succeeds with no levels.
bool ParseDDS(const uint8_t* data, size_t size, DdsLayout& out, const char** error);

// Little-endian field readers shared by the loaders.
inline uint16_t ReadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t ReadLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
