// Bitmap font loading and drawing.
#include "engine/graphics/bitmap_font.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/files/file_system.h"
#include "engine/files/trace.h"
#include "engine/render/draw_record.h"
#include "engine/render/screen.h"

namespace {

constexpr uint8_t kBffMagic0 = 0xBF;
constexpr uint8_t kBffMagic1 = 0xF2;

// Assembles a little-endian value byte by byte, since the header fields start at unaligned offsets
// such as 2 and 6. Bytes 00 01 00 00 give 256. The shifts are unsigned so that a high top byte
// does not overflow a signed int.
int32_t ReadI32(const uint8_t* p) {
  const uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                     (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  return static_cast<int32_t>(v);
}

// Shared by TextWidth and both passes of EmitQuads, so measuring, recording and drawing stop at
// the same character.
constexpr int kMaxPrinted = 255;

}  // namespace

// Writes `out` only after all checks have passed. The pixels are not copied: `data` must stay
// alive for as long as out.pixels is used.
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
  // Positive cells no larger than the image give SetMetrics non-zero divisors and at least one
  // column.
  if (cw <= 0 || ch <= 0 || cw > w || ch > h) return false;
  if (bpp != 8 && bpp != 24 && bpp != 32) return false;
  // A 256 x 128 image at 8 bits has 32768 pixel bytes, so its file must be exactly 33044 bytes
  // long; both shorter and longer files are refused.
  const uint64_t pixelBytes = static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * (bpp / 8);
  if (static_cast<uint64_t>(size) != kBffHeaderSize + pixelBytes) return false;

  out.imageWidth = w;
  out.imageHeight = h;
  out.cellWidth = cw;
  out.cellHeight = ch;
  out.bitsPerPixel = bpp;
  // The byte is read as signed: 0x20 gives 32, 0xFF gives -1.
  out.baseChar = static_cast<int8_t>(data[19]);
  // One signed width per character code, in bytes 20 to 275; the pixels follow directly.
  std::memcpy(out.advance, data + 20, sizeof out.advance);
  out.pixels = data + kBffHeaderSize;
  out.pixelBytes = static_cast<size_t>(pixelBytes);
  return true;
}

BitmapFont::BitmapFont(const char* path) { Load(path); }

// Deleting the texture needs the OpenGL context to be current still.
BitmapFont::~BitmapFont() {
  if (texture != 0) {
    glDeleteTextures(1, &texture);
  } else {
    TraceLog("No Texture loaded!\n");
  }
}

bool BitmapFont::Load(const char* path) {
  std::vector<uint8_t> data;
  bool opened = false;
  if (!ReadWholeFile(path, data, &opened)) {
    // Only a file that could not be opened is traced; a later read failure just returns false.
    if (!opened) TraceLog("Failed to open Font %s\n", path);
    return false;
  }
  // The buffer may go when this returns, because glTexImage2D has copied the pixels by then.
  return LoadFromMemory(data.data(), data.size());
}

void BitmapFont::SetMetrics(const BitmapFontFile& file) {
  cellWidth = file.cellWidth;
  cellHeight = file.cellHeight;
  lineHeight = file.cellHeight;
  baseChar = file.baseChar;
  // Whole cells only. A 256 x 128 image with 16 x 16 cells has 16 columns, a columnStep of 0.0625
  // and a rowStep of 0.125.
  columns = file.imageWidth / file.cellWidth;
  rowStep = static_cast<float>(file.cellHeight) / static_cast<float>(file.imageHeight);
  columnStep = static_cast<float>(file.cellWidth) / static_cast<float>(file.imageWidth);
  renderStyle = file.bitsPerPixel == 8 ? 1 : file.bitsPerPixel == 24 ? 2 : 4;
  for (int c = 0; c < 256; ++c) {
    // The screen scale enters the advances here, truncated: 9 at 1.5 becomes 13. A later change of
    // that scale reaches them only through another SetMetrics. The cell size is stored unscaled
    // and multiplied in EmitQuads instead.
    advance[c] = ScreenMetrics.scaling
                     ? static_cast<int8_t>(static_cast<float>(file.advance[c]) * ScreenMetrics.scaleX)
                     : file.advance[c];
  }
}

bool BitmapFont::LoadFromMemory(const uint8_t* data, size_t size) {
  BitmapFontFile file;
  // A refused file returns before the metrics or the old texture are touched, so a font loaded
  // earlier keeps working.
  if (!ParseBitmapFontFile(data, size, file)) return false;
  SetMetrics(file);

  const GLenum format = renderStyle == 1 ? GL_LUMINANCE : renderStyle == 2 ? GL_RGB : GL_RGBA;
  if (texture != 0) glDeleteTextures(1, &texture);
  texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // No mipmaps are uploaded, and the default minifying filter would need them for the texture to
  // be usable.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Rows are packed tight in the file; with the default alignment of 4 an 8- or 24-bit
  // row of odd width would make the upload read past the buffer.
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), file.imageWidth, file.imageHeight, 0, format,
               GL_UNSIGNED_BYTE, file.pixels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  return true;
}

void BitmapFont::SetColour(float red, float green, float blue, float alpha) {
  colour[0] = red;
  colour[1] = green;
  colour[2] = blue;
  colour[3] = alpha;
}

void BitmapFont::SetScale(float x, float y) {
  scaleX = x;
  scaleY = y;
  // Lets measuring and drawing stay in whole numbers while both scales are exactly 1.
  scaled = (scaleX != 1.0f || scaleY != 1.0f) ? 1 : 0;
}

void BitmapFont::SetScaleX(float x) { SetScale(x, scaleY); }

void BitmapFont::SetScaleY(float y) { SetScale(scaleX, y); }

int32_t BitmapFont::TextWidth(const char* text) const {
  if (text == nullptr) return 0;
  int32_t sum = 0;
  // The cast keeps codes above 127 from becoming negative indexes.
  for (int i = 0; i < kMaxPrinted && text[i] != '\0'; ++i)
    sum += advance[static_cast<unsigned char>(text[i])];
  // The sum is truncated once: three advances of 5 at scale 1.5 give 22.
  if (scaled != 0) sum = static_cast<int32_t>(static_cast<float>(sum) * scaleX);
  return sum;
}

int32_t BitmapFont::LineHeight() const {
  return scaled != 0 ? static_cast<int32_t>(static_cast<float>(cellHeight) * scaleY) : cellHeight;
}

void BitmapFont::ApplyStyle() {
  glColor4f(colour[0], colour[1], colour[2], colour[3]);
  switch (renderStyle) {
    case 1:
      glEnable(GL_BLEND);
      // Both factors are the source alpha, so at alpha 1 the glyph is added to the background and
      // black texels leave it unchanged.
      glBlendFunc(GL_SRC_ALPHA, GL_SRC_ALPHA);
      break;
    case 2:
      glDisable(GL_BLEND);
      // Without blending the whole cell rectangle covers what lies behind it.
      break;
    case 4:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      break;
    default:
      break;
  }
}

void BitmapFont::Print(const char* text, int x, int y) {
  if (text == nullptr || texture == 0) return;
  GLint matrixMode = GL_MODELVIEW;
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
  glGetIntegerv(GL_VIEWPORT, viewport);
  // Saves the state changed below, including what ApplyStyle sets. The matrices are not part of it
  // and are pushed separately.
  glPushAttrib(GL_ALL_ATTRIB_BITS);

  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // One unit is one viewport pixel, with the origin at the bottom left.
  glOrtho(0.0, viewport[2], 0.0, viewport[3], -1.0, 1.0);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  ApplyStyle();

  // Flips y to count from the bottom: with a window height of 600, y = 100 becomes 500. Glyphs
  // extend upwards from there.
  EmitQuads(reinterpret_cast<const unsigned char*>(text), x, ScreenMetrics.windowHeight - y);

  glPopAttrib();
  // Each pop acts on the current matrix mode, so the stack is selected first; the caller's mode is
  // set last.
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(static_cast<GLenum>(matrixMode));
}

void BitmapFont::EmitQuads(const unsigned char* text, int x, int y) {
  float glyphWidth = static_cast<float>(cellWidth);
  float glyphHeight = static_cast<float>(cellHeight);
  // Screen and font scale multiply: a cell 16 wide at 1.5 and 2 is drawn 48 wide.
  if (ScreenMetrics.scaling) {
    glyphWidth *= ScreenMetrics.scaleX;
    glyphHeight *= ScreenMetrics.scaleY;
  }
  if (scaled != 0) {
    glyphWidth *= scaleX;
    glyphHeight *= scaleY;
  }
  // Columns are 0 until metrics have been set, and glyphOf divides by them.
  if (columns <= 0) return;
  const float fy = static_cast<float>(y);
  // Each glyph's cell in the texture and its step; the record's pass (outside glBegin, where
  // it may read the matrices) and the drawing pass walk the same pen.
  struct Glyph {
    float uLeft, uRight, vTop, vBottom;
  };
  auto glyphOf = [&](unsigned char c) {
    // With baseChar 32 and 16 columns, 'A' (65) is cell 33: column 1, row 2.
    const int k = static_cast<int>(c) - baseChar;
    const int column = k % columns;
    const int row = k / columns;
    const float uLeft = static_cast<float>(column) * columnStep;
    const float vTop = static_cast<float>(row) * rowStep;
    return Glyph{uLeft, uLeft + columnStep, vTop, vTop + rowStep};
  };
  auto step = [&](unsigned char c) {
    // The advance already holds the screen scale, so only the font's is applied, truncated per
    // character: 5 at 1.5 moves the pen by 7.
    penX += scaled != 0 ? static_cast<int32_t>(static_cast<float>(advance[c]) * scaleX) : advance[c];
  };
  if (DrawRecordOn) {
    BeginDrawnText(reinterpret_cast<const char*>(text));
    penX = x;
    for (int i = 0; i < kMaxPrinted && text[i] != 0; ++i) {
      const Glyph g = glyphOf(text[i]);
      const float px = static_cast<float>(penX);
      const float p00[2] = {px, fy}, p10[2] = {px + glyphWidth, fy}, p01[2] = {px, fy + glyphHeight};
      RecordDrawnQuad(DrawnKind::Text, -1, p00, p10, p01, g.uLeft, g.vBottom, g.uRight, g.vTop, colour[3]);
      step(text[i]);
    }
    EndDrawnText();
  }
  // Starts again at x, since the recording pass has moved the pen.
  penX = x;
  glBegin(GL_QUADS);
  for (int i = 0; i < kMaxPrinted && text[i] != 0; ++i) {
    const unsigned char c = text[i];
    const Glyph g = glyphOf(c);
    const float px = static_cast<float>(penX);
    // The top image row lies at v = 0, so the larger v belongs to the lower edge; swapping them
    // would turn the glyphs upside down.
    glTexCoord2f(g.uLeft, g.vBottom);
    glVertex2f(px, fy);
    glTexCoord2f(g.uRight, g.vBottom);
    glVertex2f(px + glyphWidth, fy);
    glTexCoord2f(g.uRight, g.vTop);
    glVertex2f(px + glyphWidth, fy + glyphHeight);
    glTexCoord2f(g.uLeft, g.vTop);
    glVertex2f(px, fy + glyphHeight);
    step(c);
  }
  glEnd();
}
