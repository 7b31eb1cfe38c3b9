// Feeds arbitrary text to the atlas parser.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/graphics/pack_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<AtlasElement> elements;
  std::vector<std::string> notes;
  ParseAtlas(reinterpret_cast<const char*>(data), size, elements, notes);
  return 0;
}
