// Feeds arbitrary bytes to the PNG reader.
#include <cstddef>
#include <cstdint>

#include "engine/graphics/image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DecodedImage img;
  const char* error = nullptr;
  DecodePNG(data, size, img, &error);
  return 0;
}
