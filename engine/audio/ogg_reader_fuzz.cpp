// Feeds arbitrary bytes to the Ogg Vorbis decoder: whatever it accepts must
// be whole 16-bit frames of one or two channels.
#include <cstdlib>

#include "engine/audio/ogg_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OggPcm pcm;
  if (DecodeOggMemory(data, size, pcm)) {
    if (pcm.channels != 1 && pcm.channels != 2) std::abort();
    if (pcm.bytes.empty() || pcm.bytes.size() % (2u * pcm.channels) != 0) std::abort();
    if (pcm.bytes.size() > kMaxOggPcmBytes) std::abort();
  }
  return 0;
}
