// Override files are outside text: whatever they hold, the parser must
// write nothing outside the registered constants.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/files/const_data.h"

namespace {
struct Consts {
  int32_t i;
  int64_t big;
  uint64_t ubig;
  char ch;
  // One byte: the parser matches constants by width, so any one-byte
  // override (a char of 2, say) may land here, which a bool could not hold.
  uint8_t flag;
  int32_t pick[2][3];
  int32_t rnd[2];
};
Consts c;
const ConstRegistry kRegistry[] = {
    {"Game::Mode", &c.i, 4, 1, 1}, {"Big", &c.big, 8, 1, 1},    {"UBig", &c.ubig, 8, 1, 1},
    {"Ch", &c.ch, 1, 1, 1},        {"Flag", &c.flag, 1, 1, 1},  {"Pick", &c.pick, 12, 3, 2},
    {"Rand", &c.rnd, 8, 2, 1},     {nullptr, nullptr, 0, 0, 0},
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // A heap copy, so reads past the text are caught.
  char* text = static_cast<char*>(std::malloc(size));
  std::memcpy(text, data, size);
  FILE* f = fmemopen(text, size, "r");
  if (f) {
    ParseConstFile(f, kRegistry);
    std::fclose(f);
  }
  if (c.flag) c.flag = 0;
  FreeConstOverrides();
  std::free(text);
  return 0;
}
