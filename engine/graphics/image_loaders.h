// Picture files to OpenGL textures: TGA and PNG files, DDS images inside texture packs, and
// BMP strips loaded straight into a sprite's frame textures. Every loader needs the OpenGL
// context of a screen current (the screens share textures). Every picture is uploaded with
// its first stored row as texture row 0, except PNG, whose rows are turned over so that its
// bottom row comes first.
//
// Failures write a trace line and leave the program going; a reported height of 0 means the
// load failed.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/graphics/image_decode.h"

struct MemoryFile;
struct Sprite;

// Width and height of a loaded picture, in pixels.
struct ImageSize {
  int width = 0;
  int height = 0;
};

// A decoded PNG file (from ReadPNG): rows from the picture's bottom row up, each width x
// components bytes, tightly packed.
struct PNGImage {
  int32_t width = 0;
  int32_t height = 0;
  uint32_t format = 0;  // GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB or GL_RGBA
  int32_t components = 0;
  uint32_t texture = 0;  // filled by LoadPNGTexture
  std::vector<uint8_t> pixels;
};

// LoadTGA when the path contains ".tga" (case matters), else LoadPNGTexture. Width and height
// are 0 on failure.
GLuint LoadTextureFile(const char* path, int& width, int& height, bool linear);

// A TGA file (types 2 and 10, 24 or 32 bits) as level 0 of a texture, with linear or nearest
// filtering. On failure width and height are 0 and the texture name made for it is returned
// empty.
GLuint LoadTGA(const char* path, int& width, int& height, bool linear);

// The pixels of a PNG file, or null (with a trace line) when it cannot be read.
std::unique_ptr<PNGImage> ReadPNG(const char* path);

// A PNG file as a texture with its whole mip chain (built by GLU); linear gives trilinear
// filtering, otherwise nearest. Writes `size` only on success; returns 0 on failure.
GLuint LoadPNGTexture(ImageSize& size, const char* path, bool linear);

// A DDS image as the texture packs hold it.
struct DDSImage {
  uint8_t header[kDdsHeaderSize] = {};
  uint8_t* data = nullptr;  // everything after the header while loading; freed by Load
  uint32_t dataSize = 0;
  uint32_t texture = 0;
  int32_t bitsPerPixel = 0;

  DDSImage() = default;
  DDSImage(const DDSImage&) = delete;
  DDSImage& operator=(const DDSImage&) = delete;
  ~DDSImage() { FreeData(); }

  // Reads the image at the file's position into a new texture with its mip chain. False,
  // with no texture made, for an image that is not DDS, is cut short in its header or first
  // level, or has an unusable size; an unsupported pixel format gives an empty texture and
  // true. Levels after the first that are cut short end the chain.
  bool Load(MemoryFile& file);
  void FreeData();
  uint32_t Width() const { return ReadLE32(header + DDS_WIDTH); }
  uint32_t Height() const { return ReadLE32(header + DDS_HEIGHT); }
};

// Fills the sprite's frame textures (its frame count, at most 30) from a BMP strip of square
// frames side by side, magenta transparent, nearest filtering; marks it loaded. 1 on
// success, 0 (with a trace line) on failure.
int LoadBMPSprite(const char* path, Sprite* sprite);

// Uploads tightly packed pixels as level 0 of a new texture (unpack alignment 1 during the
// upload) with the given filters and wrap. Returns the texture.
GLuint UploadTexture(const void* pixels, int width, int height, GLint internalFormat, GLenum format,
                     GLint minFilter, GLint magFilter, GLint wrap = GL_REPEAT);

// Sets the unpack alignment to 1 for tightly packed rows and puts the old value back.
class ScopedUnpackAlignment {
 public:
  ScopedUnpackAlignment();
  ~ScopedUnpackAlignment();
  ScopedUnpackAlignment(const ScopedUnpackAlignment&) = delete;
  ScopedUnpackAlignment& operator=(const ScopedUnpackAlignment&) = delete;

 private:
  GLint saved_ = 4;
};
