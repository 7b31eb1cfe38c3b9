// Texture fonts: a ".fnt" text file names a picture that holds every glyph side by side in
// one row and gives each glyph's width. Text is drawn in the engine's OpenGL units,
// positioned in window pixels, and can be scaled.
#pragma once

#include <cstddef>
#include <cstdint>

// The most glyph lines a ".fnt" file may hold; later lines are ignored.
constexpr int kFntMaxLines = 128;
// The longest picture name.
constexpr int kFntMaxName = 128;

// A parsed ".fnt" file: the picture name and the glyph lines in file order.
struct TextureFontFile {
  char picture[kFntMaxName + 1] = {};
  int lineCount = 0;
  struct Line {
    unsigned char code;
    int16_t width;
  } lines[kFntMaxLines] = {};
};

// Parses a ".fnt" file in memory: the line "file=<name>" (the name ends at a double quote,
// a carriage return or the line's end), then lines "<c>=<width>" until one does not match
// or kFntMaxLines were read. False when there is no picture name or no glyph line.
bool ParseTextureFontFile(const char* text, size_t size, TextureFontFile& out);

class TextureFont {
 public:
  // White, unscaled, then Load (path, monospace).
  TextureFont(const char* path, bool monospace);
  ~TextureFont();
  TextureFont(const TextureFont&) = delete;
  TextureFont& operator=(const TextureFont&) = delete;

  // Reads the ".fnt" file (a game path) and loads its picture, named relative to the
  // file's folder, through LoadTextureFile. Needs a current OpenGL context.
  bool Load(const char* path, bool monospace);
  // Takes the glyph table of a parsed file and the picture's size without loading it.
  void SetMetrics(const TextureFontFile& file, bool monospace, uint32_t pictureWidth, uint32_t pictureHeight);

  // printf-style text of up to 1023 characters with the top-left corner of its first glyph
  // at window pixel (x, y), y downwards from the window's top. Draws nothing without a
  // texture.
  void Print(int x, int y, const char* format, ...) __attribute__((format(printf, 4, 5)));
  // Width in window pixels; null gives the scaled width of the whole picture.
  int32_t TextWidth(const char* text) const;
  int32_t GetHeight() const { return scaledHeight; }
  void SetScale(float s);
  void UpdateMetrics();
  // What owners add to x to keep scaled text centred.
  float ScaleOffset() const;

  uint32_t Texture() const { return texture; }

  int16_t defaultWidth = 0;
  int16_t widths[256] = {};
  int32_t offsets[256] = {};
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float quadTop = 0.0f;
  float quadBottom = 0.0f;
  float quadLeft = 0.0f;
  float quadRight = 0.0f;
  uint32_t texture = 0;
  uint32_t pictureHeight = 0;
  uint32_t pictureWidth = 0;
  int32_t scaledWidth = 0;
  int32_t scaledHeight = 0;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  uint8_t scaled = 0;

 private:
  void SetQuadEdges();
};
