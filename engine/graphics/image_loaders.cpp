// Picture files to textures. The files are read whole and decoded in memory (image_decode),
// so every size that reaches OpenGL has been checked against the bytes there; uploads run
// with an unpack alignment of 1 because every decoded row is tightly packed.
//
// The TGA loader reported its failures in message boxes; a box would stop the frame loop
// until someone clicked, and nobody does on a cabinet, so the messages go to the trace.
#include "engine/graphics/image_loaders.h"

#include <GL/glu.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/files/file_system.h"
#include "engine/files/memory_file.h"
#include "engine/files/trace.h"
#include "engine/graphics/sprites.h"

namespace {

// One and two components become luminance textures, so a grey picture keeps its value in red,
// green and blue alike. The default branch takes four components and also any count outside 1 to
// 3, so callers must pass a decoder's count.
GLenum FormatOf(int components) {
  switch (components) {
    case 1:
      return GL_LUMINANCE;
    case 2:
      return GL_LUMINANCE_ALPHA;
    case 3:
      return GL_RGB;
    default:
      return GL_RGBA;
  }
}

}  // namespace

// The old value has to be read before the 1 is set, or the destructor would have nothing to
// restore. With the usual alignment of 4, a row of 3 RGB pixels (9 bytes) would be stepped over as
// 12, and every later row would be read from the wrong place.
ScopedUnpackAlignment::ScopedUnpackAlignment() {
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &saved_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

ScopedUnpackAlignment::~ScopedUnpackAlignment() { glPixelStorei(GL_UNPACK_ALIGNMENT, saved_); }

// The new texture stays bound to GL_TEXTURE_2D on return, and the caller owns the name. Only level
// 0 is filled, so a mipmapping minFilter would leave anything larger than 1 x 1 incomplete.
GLuint UploadTexture(const void* pixels, int width, int height, GLint internalFormat, GLenum format,
                     GLint minFilter, GLint magFilter, GLint wrap) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  {
    // The inner block ends the guard's life right after the upload, so the alignment is back
    // before anything else runs.
    ScopedUnpackAlignment tight;
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  return texture;
}

// The two branches fail differently: LoadTGA returns a real but empty texture name, LoadPNGTexture
// returns 0. Callers should therefore test the height, not the name. The match is made anywhere in
// the path, and a null path goes to the PNG branch, where ReadPNG refuses it.
GLuint LoadTextureFile(const char* path, int& width, int& height, bool linear) {
  if (path != nullptr && std::strstr(path, ".tga") != nullptr) return LoadTGA(path, width, height, linear);
  // Starts at 0 x 0 and is left alone by a failed LoadPNGTexture, which is how the zero sizes
  // reach the caller.
  ImageSize size;
  const GLuint texture = LoadPNGTexture(size, path, linear);
  width = size.width;
  height = size.height;
  return texture;
}

GLuint LoadTGA(const char* path, int& width, int& height, bool linear) {
  width = 0;
  height = 0;
  // The name is made before the file is opened, so each failure below still hands the caller a
  // texture to delete.
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  std::vector<uint8_t> file;
  if (path == nullptr || !ReadWholeFile(path, file)) {
    TraceLog("Could not open texture file \"%s\"\n", path ? path : "");
    return texture;
  }
  DecodedImage img;
  const char* error = nullptr;
  if (!DecodeTGA(file.data(), file.size(), img, &error)) {
    TraceLog("ERROR - %s: \"%s\"\n", error, path);
    return texture;
  }
  {
    ScopedUnpackAlignment tight;
    // The component count doubles as the internal format; OpenGL accepts the plain numbers 1 to 4
    // there for luminance, luminance-alpha, RGB and RGBA.
    glTexImage2D(GL_TEXTURE_2D, 0, img.components, img.width, img.height, 0, FormatOf(img.components),
                 GL_UNSIGNED_BYTE, img.pixels.data());
  }
  // The minifying filter must be set, since OpenGL's default expects mipmaps and this texture has
  // level 0 alone.
  const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  width = img.width;
  height = img.height;
  return texture;
}

// Makes no OpenGL calls, only picks the format constant, so the texture field stays 0 until
// LoadPNGTexture fills it.
std::unique_ptr<PNGImage> ReadPNG(const char* path) {
  std::vector<uint8_t> file;
  if (path == nullptr || !ReadWholeFile(path, file)) {
    TraceLog("***Error: couldn't open \"%s\"!\n", path ? path : "");
    return nullptr;
  }
  DecodedImage img;
  const char* error = nullptr;
  if (!DecodePNG(file.data(), file.size(), img, &error)) {
    TraceLog("***Error: \"%s\" is not a valid PNG image!\n", path);
    // A damaged file says what libpng refused, so an oversized chunk is told from a cut file.
    if (std::strncmp(error, "corrupt", 7) == 0) TraceLog("***Error: \"%s\": %s\n", path, error);
    return nullptr;
  }
  auto out = std::make_unique<PNGImage>();
  out->width = img.width;
  out->height = img.height;
  out->components = img.components;
  out->format = FormatOf(img.components);
  // The pixel buffer changes hands without a copy; img must not be used for its pixels after this.
  out->pixels = std::move(img.pixels);
  return out;
}

// The picture is read before a texture name is made, so a failure has nothing to release. GLU may
// rescale level 0 to power-of-two sides, while the size reported is that of the file.
GLuint LoadPNGTexture(ImageSize& size, const char* path, bool linear) {
  std::unique_ptr<PNGImage> img = ReadPNG(path);
  if (!img || img->pixels.empty()) return 0;
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  if (linear) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Takes a single texel from a single level, so even unsmoothed pictures use the mip chain
    // built below.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
  }
  {
    ScopedUnpackAlignment tight;
    gluBuild2DMipmaps(GL_TEXTURE_2D, img->components, img->width, img->height, img->format, GL_UNSIGNED_BYTE,
                      img->pixels.data());
  }
  img->texture = texture;
  size.width = img->width;
  size.height = img->height;
  return texture;
}

// Clearing the pointer lets the destructor call this again after Load without a double delete.
void DDSImage::FreeData() {
  delete[] data;
  data = nullptr;
}

bool DDSImage::Load(MemoryFile& file) {
  // Refusing a position at or past the end guarantees that the subtraction below yields at least
  // 1.
  if (file.data == nullptr || file.size == 0 || file.position >= file.size) return false;
  const uint8_t* bytes = file.data + file.position;
  const size_t size = static_cast<size_t>(file.size - file.position);
  DdsLayout layout;
  const char* error = nullptr;
  if (!ParseDDS(bytes, size, layout, &error)) {
    TraceLog("DDS image rejected: %s\n", error);
    return false;
  }
  // Everything from the old position on counts as this image, so the view is used up. A rejected
  // image leaves the position where it was.
  file.position = file.size;
  std::memcpy(header, layout.header, sizeof header);
  // Counts all bytes after the 4-byte magic and the header, including any behind the last level. A
  // 136-byte image with the standard 124-byte header gives 8.
  dataSize = static_cast<uint32_t>(size - 4 - kDdsHeaderSize);
  bitsPerPixel = layout.bitsPerPixel;
  // The levels are uploaded straight from the caller's bytes: no copy of the data is kept.
  const uint8_t* pixels = bytes + 4 + kDdsHeaderSize;

  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // An unsupported pixel format has no levels; counting it as 1 keeps the maximum level at 0
  // instead of an invalid -1.
  const GLint levels = layout.levels.empty() ? 1 : static_cast<GLint>(layout.levels.size());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  // A chain may stop before 1 x 1, and without this limit the mipmapping filter would treat the
  // texture as incomplete. An 8 x 4 image with three levels ends at 2 x 1 and gets a maximum of 2.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  {
    ScopedUnpackAlignment tight;
    for (size_t i = 0; i < layout.levels.size(); ++i) {
      const DdsLevel& l = layout.levels[i];
      const GLint level = static_cast<GLint>(i);
      if (layout.kind == DdsKind::Compressed) {
        glCompressedTexImage2D(GL_TEXTURE_2D, level, layout.internalFormat, static_cast<GLsizei>(l.width),
                               static_cast<GLsizei>(l.height), 0, static_cast<GLsizei>(l.size),
                               pixels + l.offset);
      } else {
        glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(layout.internalFormat),
                     static_cast<GLsizei>(l.width), static_cast<GLsizei>(l.height), 0, layout.sourceFormat,
                     GL_UNSIGNED_BYTE, pixels + l.offset);
      }
    }
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
  // Unlike the other loaders here, this one leaves no texture bound.
  glBindTexture(GL_TEXTURE_2D, 0);
  FreeData();
  return true;
}

int LoadBMPSprite(const char* path, Sprite* sprite) {
  if (path == nullptr || path[0] == '\0') {
    TraceLog("***LOAD BMP: Filename required\n");
    return 0;
  }
  std::vector<uint8_t> file;
  if (!ReadWholeFile(path, file)) {
    TraceLog("***LOAD BMP: Unable to locate file: %s\n", path);
    return 0;
  }
  if (sprite == nullptr) return 0;
  BmpStrip strip;
  std::string error;
  if (!DecodeBMPStrip(file.data(), file.size(), sprite->frameCount, path, strip, error)) {
    // The message goes through "%s" so that a percent sign in it is not taken for a conversion.
    TraceLog("%s", error.c_str());
    return 0;
  }
  for (size_t f = 0; f < strip.frames.size(); ++f) {
    // Frames are square, so one side serves as both width and height: a 96 x 32 strip of three
    // frames gives three 32 x 32 textures.
    sprite->textures[f] = UploadTexture(strip.frames[f].data(), strip.side, strip.side, GL_RGBA, GL_RGBA,
                                        GL_NEAREST, GL_NEAREST);
  }
  sprite->currentFrame = 0;
  // Set only after the last upload; a failed load returns earlier and leaves the sprite's fields
  // as they were.
  sprite->loaded = 1;
  return 1;
}
