// Texture font loading and drawing.
#include "engine/graphics/texture_font.h"

#include <GL/gl.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/files/file_system.h"
#include "engine/files/trace.h"
#include "engine/graphics/image_loaders.h"
#include "engine/render/draw_record.h"
#include "engine/render/screen.h"
#include "engine/render/textured_quad.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

// Starts by resetting out, so nothing of an earlier parse survives. A false return leaves
// lineCount at 0, but picture may already hold a name when the glyph lines were the missing part.
bool ParseTextureFontFile(const char* text, size_t size, TextureFontFile& out) {
  out = TextureFontFile{};
  if (text == nullptr) return false;
  const char* p = text;
  const char* end = text + size;

  // The first line, as far as its first 259 characters (the rest of a longer line is read
  // as glyph lines, as a line reader with that buffer would leave it).
  const char* lineEnd = p;
  while (lineEnd < end && *lineEnd != '\n' && lineEnd - p < 259) ++lineEnd;
  const char* next = (lineEnd < end && *lineEnd == '\n') ? lineEnd + 1 : lineEnd;
  static const char kPrefix[] = "file=";
  constexpr size_t kPrefixLen = sizeof kPrefix - 1;
  // The length is tested first, so memcmp never reads past the end of a text shorter than the
  // prefix.
  if (static_cast<size_t>(lineEnd - p) < kPrefixLen || std::memcmp(p, kPrefix, kPrefixLen) != 0) return false;
  int n = 0;
  // Files written on Windows end their lines with CR LF; the CR is not part of the name.
  for (const char* q = p + kPrefixLen; q < lineEnd && n < kFntMaxName; ++q) {
    // A quote right after "file=" stops the copy with n still 0, which is rejected below as having
    // no name.
    if (*q == '"' || *q == '\r' || *q == '\0') break;
    out.picture[n++] = *q;
  }
  // The loop leaves n at kFntMaxName at most, and picture has one element more, so the terminator
  // always fits.
  out.picture[n] = '\0';
  if (n == 0) return false;
  p = next;

  // Glyph lines "<c>=<width>": the character is taken as it stands, and the end of each line
  // swallows all white space that follows, so a line can never start with a space. A line
  // that does not match ends the table rather than being skipped.
  while (p < end && out.lineCount < kFntMaxLines) {
    const unsigned char c = static_cast<unsigned char>(*p++);
    // One character has been consumed by now, so a last character with nothing after it also ends
    // the table here.
    if (p >= end || *p != '=') break;
    ++p;
    while (p < end && IsSpace(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p >= end || *p < '0' || *p > '9') break;
    long long v = 0;
    while (p < end && *p >= '0' && *p <= '9') {
      // v stops growing once it reaches INT_MAX, but the remaining digits are still consumed. A
      // value below INT_MAX times ten fits a long long, so the sum cannot overflow before the
      // clamp below.
      if (v < INT_MAX) v = v * 10 + (*p - '0');
      ++p;
    }
    if (v > INT_MAX) v = INT_MAX;
    const int width = static_cast<int>(negative ? -v : v);
    out.lines[out.lineCount].code = c;
    out.lines[out.lineCount].width = static_cast<int16_t>(width);
    ++out.lineCount;
    while (p < end && IsSpace(*p)) ++p;
  }
  return out.lineCount > 0;
}

TextureFont::TextureFont(const char* path, bool monospace) { Load(path, monospace); }

// Deleting the texture needs a current OpenGL context. A font that never got a texture makes no GL
// call and can be destroyed without one.
TextureFont::~TextureFont() {
  if (texture != 0) {
    glDeleteTextures(1, &texture);
  } else {
    TraceLog("No Texture loaded!\n");
  }
}

// Nothing in the font changes until the new picture has loaded, so a failed call keeps the earlier
// texture and metrics.
bool TextureFont::Load(const char* path, bool monospace) {
  FILE* f = path != nullptr ? OpenFile(path, "r") : nullptr;
  if (f == nullptr) {
    TraceLog("Directory = \"%s\"\n", CurrentDirectory().c_str());
    TraceLog("Unable to open file \"%s\"\n", path != nullptr ? path : "");
    return false;
  }
  std::vector<char> text;
  ReadRestOfFile(f, text);
  std::fclose(f);
  TextureFontFile file;
  // A file without a picture name or without a single glyph line describes no font (and
  // would leave the monospace cell width a division by zero).
  if (!ParseTextureFontFile(text.data(), text.size(), file)) return false;

  // The picture is named relative to the font file's folder: the path up to its last
  // separator, which is made the current directory while the picture loads.
  const std::string fntPath(path);
  std::string folder;
  // Both separators count: "Graphics\\Fonts\\a.fnt" gives the folder "Graphics\\Fonts\\". A bare
  // file name leaves folder empty and the current directory alone.
  const size_t sep = fntPath.find_last_of("\\/");
  if (sep != std::string::npos) folder = fntPath.substr(0, sep + 1);
  const std::string saved = CurrentDirectory();
  if (!folder.empty()) ChangeDirectory(folder.c_str());
  int width = 0;
  int height = 0;
  const uint32_t name = LoadTextureFile(file.picture, width, height, true);
  // Goes back before the result is looked at, so a failed picture load restores the directory too.
  if (!folder.empty() && !saved.empty()) ChangeDirectory(saved.c_str());
  // A texture without height cannot serve as a font, so its name is deleted here instead of being
  // lost.
  if (name == 0 || height == 0) {
    if (name != 0) {
      const GLuint t = name;
      glDeleteTextures(1, &t);
    }
    return false;
  }
  if (texture != 0) glDeleteTextures(1, &texture);
  texture = name;
  SetMetrics(file, monospace, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  return true;
}

// Makes no OpenGL call, so a font can be measured without a context or a texture.
void TextureFont::SetMetrics(const TextureFontFile& file, bool monospace, uint32_t width, uint32_t height) {
  std::memset(widths, 0, sizeof widths);
  std::memset(offsets, 0, sizeof offsets);
  for (int n = 0; n < file.lineCount; ++n) {
    widths[file.lines[n].code] = file.lines[n].width;
    // For monospace this is a one-based cell number for now, turned into pixels below. When a
    // character has two lines, the later one wins.
    offsets[file.lines[n].code] = n + 1;
  }
  pictureWidth = width;
  pictureHeight = height;
  if (monospace) {
    if (file.lineCount > 0)
      defaultWidth = static_cast<int16_t>(width / static_cast<uint32_t>(file.lineCount));
    for (int c = 0; c < 256; ++c) {
      // With a picture 200 wide and ten lines, defaultWidth is 20, and the fourth line's character
      // starts at (4 - 1) * 20 = 60.
      if (widths[c] != 0) offsets[c] = (offsets[c] - 1) * defaultWidth;
    }
  } else {
    // Each glyph starts where the widths before it end: 10, 11 and 12 put the fourth at 33. This
    // branch does not touch defaultWidth.
    int32_t x = 0;
    for (int n = 0; n < file.lineCount; ++n) {
      offsets[file.lines[n].code] = x;
      x += file.lines[n].width;
    }
  }
  const int w = ScreenMetrics.windowWidth;
  const int h = ScreenMetrics.windowHeight;
  // A picture exactly as wide as the window is taken to be in window pixels already; height is
  // decided separately. UpdateMetrics makes no such exception.
  scaledWidth = static_cast<int>(width) == w
                    ? static_cast<int32_t>(width)
                    : static_cast<int32_t>(static_cast<float>(width) * ScreenMetrics.scaleX);
  scaledHeight = static_cast<int>(height) == h
                     ? static_cast<int32_t>(height)
                     : static_cast<int32_t>(static_cast<float>(height) * ScreenMetrics.scaleY);
  SetQuadEdges();
}

// Gives the edges of a quad the size of the whole scaled picture, centred on the origin. The
// window spans -1 to 1 across and -aspect to aspect upwards, so a height of 28 in 768 with aspect
// 0.75 gives quadTop 0.0273. Without a window size the old edges stay.
void TextureFont::SetQuadEdges() {
  const float w = static_cast<float>(ScreenMetrics.windowWidth);
  const float h = static_cast<float>(ScreenMetrics.windowHeight);
  if (w <= 0.0f || h <= 0.0f) return;
  quadTop = static_cast<float>(scaledHeight) / h * ScreenMetrics.aspect;
  quadBottom = -quadTop;
  quadLeft = -static_cast<float>(scaledWidth) / w;
  quadRight = static_cast<float>(scaledWidth) / w;
}

// Works from the picture's own size, not the last scaled one, so repeated calls do not compound.
// Call it after changing scaleX, scaleY or the screen metrics.
void TextureFont::UpdateMetrics() {
  scaledWidth = static_cast<int32_t>(static_cast<float>(pictureWidth) * scaleX * ScreenMetrics.scaleX);
  scaledHeight = static_cast<int32_t>(static_cast<float>(pictureHeight) * scaleY * ScreenMetrics.scaleY);
  SetQuadEdges();
  scaled = (scaleX != 1.0f || scaleY != 1.0f) ? 1 : 0;
}

void TextureFont::SetScale(float s) {
  scaleX = s;
  scaleY = s;
  UpdateMetrics();
}

// For a 1440 wide picture shown at 1024 and scaled by 0.5, this is (1024 - 512) * 0.5 * 0.5 = 128.
float TextureFont::ScaleOffset() const {
  if (scaled == 0) return 0.0f;
  return (static_cast<float>(pictureWidth) * ScreenMetrics.scaleX - static_cast<float>(scaledWidth)) * 0.5f *
         scaleX;
}

int32_t TextureFont::TextWidth(const char* text) const {
  if (text == nullptr) return scaledWidth;
  int32_t sum = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    sum += widths[*p] != 0 ? widths[*p] : defaultWidth;
  }
  // Truncates once per scale: 144 at 0.7111 becomes 102, and half of that is 51.
  int32_t result = static_cast<int32_t>(static_cast<float>(sum) * ScreenMetrics.scaleX);
  if (scaled != 0) result = static_cast<int32_t>(static_cast<float>(result) * scaleX);
  return result;
}

void TextureFont::Print(int x, int y, const char* format, ...) {
  if (texture == 0 || format == nullptr) return;
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);

  const float w = static_cast<float>(ScreenMetrics.windowWidth);
  const float h = static_cast<float>(ScreenMetrics.windowHeight);
  const float aspect = ScreenMetrics.aspect;
  // Adding quadRight offsets the quad's centred origin, so at scale 1 the first glyph's left edge
  // falls on pixel x.
  const float ox = static_cast<float>(x) * 2.0f / w - 1.0f + quadRight;
  // Window y runs down and OpenGL y runs up, hence the subtraction from h. With y = 0 the quad's
  // top edge lands on aspect, the window's top.
  const float oy =
      (h - static_cast<float>(scaledHeight) - static_cast<float>(y)) * 2.0f * aspect / h + quadTop - aspect;

  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor4f(colour[0], colour[1], colour[2], colour[3]);
  glTranslatef(ox, oy, 0.0f);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Scales x alone: the quad's height already contains scaleY through scaledHeight, while glyph
  // widths and steps do not yet contain scaleX.
  glScalef(scaleX, 1.0f, 0.0f);
  const float pw = static_cast<float>(pictureWidth);
  const float screenScale = ScreenMetrics.scaling ? ScreenMetrics.scaleX : 1.0f;
  if (DrawRecordOn) BeginDrawnText(buffer);
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(buffer); *p != 0; ++p) {
    const int16_t gw = widths[*p];
    if (gw == 0) {
      // No quad is drawn for a character without a width. The halving is in whole pixels, so a
      // default of 21 steps by 10.
      glTranslatef(static_cast<float>(defaultWidth / 2) * 2.0f / w, 0.0f, 0.0f);
      continue;
    }
    // Every glyph is drawn from quadLeft; the translation after it moves the next one along.
    const float right = quadLeft + static_cast<float>(gw) * ScreenMetrics.scaleX * 2.0f / w;
    // Pixel offsets become texture fractions: a glyph at 60 of width 20 in a 200 wide picture
    // spans 0.3 to 0.4.
    const float u0 = static_cast<float>(offsets[*p]) / pw;
    const float u1 = static_cast<float>(offsets[*p] + gw) / pw;
    const float p00[2] = {quadLeft, quadBottom}, p10[2] = {right, quadBottom}, p01[2] = {quadLeft, quadTop};
    DrawTexturedQuad(DrawnKind::Text, p00, p10, p01, u0, 0.0f, u1, 1.0f, colour[3]);
    glTranslatef(static_cast<float>(gw) * 2.0f / w * screenScale, 0.0f, 0.0f);
  }
  EndDrawnText();
}
