// Feeds arbitrary bytes to the TGA reader.
#include <cstddef>
#include <cstdint>

#include "engine/graphics/image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DecodedImage img;
  const char* error = nullptr;
  DecodeTGA(data, size, img, &error);
  return 0;
}
