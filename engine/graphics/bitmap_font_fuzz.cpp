// Feeds arbitrary bytes to the ".bff" reader.
#include <cstddef>
#include <cstdint>

#include "engine/graphics/bitmap_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BitmapFontFile file;
  if (ParseBitmapFontFile(data, size, file)) {
    // Every pixel the upload would read lies in the buffer.
    volatile uint8_t sink = file.pixels[file.pixelBytes - 1];
    (void)sink;
    static BitmapFont font("");
    font.SetMetrics(file);
    volatile int32_t width = font.TextWidth(reinterpret_cast<const char*>(file.advance));
    (void)width;
  }
  return 0;
}
