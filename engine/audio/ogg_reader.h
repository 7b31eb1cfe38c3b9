// Ogg Vorbis decoding through vorbisfile: a whole stream into 16-bit signed
// little-endian PCM, ready for one OpenAL buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct OggPcm {
  int channels = 0;  // 1 or 2
  long rate = 0;
  std::vector<uint8_t> bytes;  // interleaved 16-bit samples
};

// Decoded streams larger than this are refused: a small file can expand
// into gigabytes, and a sound is held whole in memory.
constexpr size_t kMaxOggPcmBytes = 64u << 20;

// Decodes the named file (a game path). False, with a trace line, when it
// cannot be opened or is not a usable stream: vorbisfile refuses it, the
// channel count is not 1 or 2, no samples, or more than kMaxOggPcmBytes.
bool DecodeOggFile(const char* path, OggPcm& out);
// The same for a stream held in memory; `why` gets the reason of a failure.
bool DecodeOggMemory(const uint8_t* data, size_t size, OggPcm& out, std::string* why = nullptr);
