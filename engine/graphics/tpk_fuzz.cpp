// Feeds arbitrary bytes to the texture pack reader: every entry is unpacked and its DDS image
// planned, as the pack loader does before any upload.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/graphics/image_decode.h"
#include "engine/graphics/pack_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!IsTexturePack(data, size)) return 0;
  size_t pos = 4;
  PackEntry entry;
  const char* error = nullptr;
  while (NextPackEntry(data, size, pos, entry, &error) == PackStep::Entry) {
    NameKey(entry.name);
    std::vector<uint8_t> image;
    if (!UnpackEntry(entry, image, &error)) continue;
    DdsLayout layout;
    ParseDDS(image.data(), image.size(), layout, &error);
  }
  return 0;
}
