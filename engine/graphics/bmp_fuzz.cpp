// Feeds arbitrary bytes to the BMP strip reader; the first byte picks the frame count.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/graphics/image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  BmpStrip strip;
  std::string error;
  DecodeBMPStrip(data + 1, size - 1, data[0] % 32, "fuzz.bmp", strip, error);
  return 0;
}
