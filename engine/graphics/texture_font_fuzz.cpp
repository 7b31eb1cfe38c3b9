// Feeds arbitrary text to the ".fnt" reader.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/graphics/texture_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TextureFontFile file;
  if (ParseTextureFontFile(reinterpret_cast<const char*>(data), size, file)) {
    // A successful parse promises at least one line, no more than the table holds, and a name that
    // fits its buffer.
    if (file.lineCount < 1 || file.lineCount > kFntMaxLines) __builtin_trap();
    if (std::strlen(file.picture) > static_cast<size_t>(kFntMaxName)) __builtin_trap();
    static TextureFont font("", true);
    font.SetMetrics(file, true, 256, 32);
    // The extra element keeps text terminated, and 'x' stands in for code 0, which would end it
    // early.
    char text[kFntMaxLines + 1] = {};
    for (int i = 0; i < file.lineCount; ++i)
      text[i] = static_cast<char>(file.lines[i].code ? file.lines[i].code : 'x');
    // The volatile target keeps the measurement from being optimised away.
    volatile int32_t width = font.TextWidth(text);
    (void)width;
  }
  return 0;
}
