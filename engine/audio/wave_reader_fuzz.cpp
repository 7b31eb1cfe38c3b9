// Feeds arbitrary bytes to the WAV parser: it must never read outside them,
// and what it accepts must describe whole frames inside the file.
#include <cstdlib>

#include "engine/audio/wave_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WaveInfo info;
  if (ParseWave(data, size, info)) {
    const size_t frame = static_cast<size_t>(info.channels) * (info.bits / 8);
    if (info.dataOffset > size || info.dataSize > size - info.dataOffset) std::abort();
    if (frame == 0 || info.dataSize == 0 || info.dataSize % frame != 0) std::abort();
    // Touch every accepted byte so the sanitizer sees any over-read.
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < info.dataSize; ++i) sum = static_cast<uint8_t>(sum + data[info.dataOffset + i]);
    (void)sum;
  }
  return 0;
}
