// Feeds arbitrary bytes to the DDS reader and checks that every planned level lies inside
// the data, which is what keeps the upload from reading past it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/graphics/image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DdsLayout layout;
  const char* error = nullptr;
  if (ParseDDS(data, size, layout, &error)) {
    for (const DdsLevel& l : layout.levels) {
      if (l.offset + l.size > size - 128) std::abort();
    }
  }
  return 0;
}
