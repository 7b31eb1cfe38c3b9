// Our RIFF/WAVE reader: finds the PCM format and the sample bytes of a WAV
// file held in memory, and fills an OpenAL buffer from a WAV file on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What ParseWave found. The samples are data[dataOffset, dataOffset + dataSize)
// of the parsed bytes; dataSize is always a whole number of sample frames.
struct WaveInfo {
  uint16_t channels = 0;  // 1 or 2
  uint16_t bits = 0;      // 8 (unsigned) or 16 (signed little-endian)
  uint32_t rate = 0;      // frames per second, above 0
  size_t dataOffset = 0;
  size_t dataSize = 0;
};

// Walks the chunks of a RIFF/WAVE file: takes the first "fmt " and the first
// "data" chunk in either order, skips every other chunk (odd sizes are padded
// to even), and clamps the data chunk to the bytes the file holds and to whole
// frames. Accepts PCM (format tag 1, or the extensible tag with the PCM
// sub-format) with 8 or 16 bits and 1 or 2 channels. On failure returns false
// and, when `why` is given, a short reason.
bool ParseWave(const uint8_t* data, size_t size, WaveInfo& out, std::string* why = nullptr);

// The OpenAL format (AL_FORMAT_MONO8 ... AL_FORMAT_STEREO16) for a parsed file.
int WaveAlFormat(const WaveInfo& info);

// Stand-in for the sound framework's wave loader: reads the named WAV file
// (a game path, backslashes allowed) and gives its samples to `buffer`.
class WaveLoader {
 public:
  // True when the file was read, parsed and accepted by OpenAL without error.
  bool LoadWaveToBuffer(const char* path, unsigned int buffer);
};
