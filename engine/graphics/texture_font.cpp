// Texture font loading and drawing.
#include "engine/graphics/texture_font.h"

#include <climits>
#include <cstring>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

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
  if (static_cast<size_t>(lineEnd - p) < kPrefixLen || std::memcmp(p, kPrefix, kPrefixLen) != 0) return false;
  int n = 0;
  // Files written on Windows end their lines with CR LF; the CR is not part of the name.
  for (const char* q = p + kPrefixLen; q < lineEnd && n < kFntMaxName; ++q) {
    if (*q == '"' || *q == '\r' || *q == '\0') break;
    out.picture[n++] = *q;
  }
  out.picture[n] = '\0';
  if (n == 0) return false;
  p = next;

  // Glyph lines "<c>=<width>": the character is taken as it stands, and the end of each line
  // swallows all white space that follows, so a line can never start with a space. A line
  // that does not match ends the table rather than being skipped.
  while (p < end && out.lineCount < kFntMaxLines) {
    const unsigned char c = static_cast<unsigned char>(*p++);
    if (p >= end || *p != '=') break;
    ++p;
    while (p < end && IsSpace(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p >= end || *p < '0' || *p > '9') break;
    long long v = 0;
    while (p < end && *p >= '0' && *p <= '9') {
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
