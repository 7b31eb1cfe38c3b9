// Opens arbitrary bytes as a clip the way the player does, from a file
// through the decoder's own probing, and decodes a bounded number of its
// pictures in both of the player's output formats.
#include <unistd.h>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/video/video_decoder.h"

namespace {

constexpr int kMaxPictures = 64;

const std::string& ClipPath() {
  static const std::string path = "/tmp/video_decoder_fuzz_" + std::to_string(::getpid()) + ".bik";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = ClipPath();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
  std::fclose(f);
  if (!written) return 0;
  for (int format : {AV_PIX_FMT_BGRA, AV_PIX_FMT_BGR24}) {
    VideoDecoder* decoder = OpenVideoDecoder(path.c_str(), format);
    if (!decoder) continue;
    for (int i = 0; i < kMaxPictures && decoder->NextFrame(); ++i) {
    }
    if (decoder->Rewind()) decoder->NextFrame();
    delete decoder;
  }
  std::remove(path.c_str());
  return 0;
}
