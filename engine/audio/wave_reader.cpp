// RIFF/WAVE parsing. The file is outside input: every size read from it is
// checked against the bytes that are really there before it is used.
#include "engine/audio/wave_reader.h"

#include <AL/al.h>

#include <cstring>

#include "engine/files/memory_file.h"
#include "engine/files/trace.h"

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// The PCM sub-format of the extensible header: {00000001-0000-0010-8000-00aa00389b71}.
constexpr uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool Fail(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

}  // namespace

bool ParseWave(const uint8_t* data, size_t size, WaveInfo& out, std::string* why) {
  out = WaveInfo{};
  if (!data || size < 12) return Fail(why, "too short for a RIFF header");
  if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    return Fail(why, "not a RIFF/WAVE file");

  // The RIFF size is often wrong in the wild (0, or the size before a
  // truncation), so the walk is bounded by the bytes actually present.
  bool haveFormat = false;
  bool haveData = false;
  uint16_t tag = 0;
  size_t pos = 12;
  while (pos + 8 <= size && !(haveFormat && haveData)) {
    const uint8_t* chunk = data + pos;
    const uint32_t chunkSize = Le32(chunk + 4);
    const size_t body = pos + 8;
    const size_t available = size - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
      if (chunkSize < 16 || available < 16) return Fail(why, "format chunk too short");
      tag = Le16(chunk + 8);
      out.channels = Le16(chunk + 10);
      out.rate = Le32(chunk + 12);
      out.bits = Le16(chunk + 22);
      if (tag == kFormatExtensible) {
        if (chunkSize < 40 || available < 40) return Fail(why, "extensible format chunk too short");
        if (std::memcmp(chunk + 8 + 24, kPcmSubFormat, 16) != 0)
          return Fail(why, "extensible format is not PCM");
        tag = kFormatPcm;
      }
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
      out.dataOffset = body;
      out.dataSize = chunkSize < available ? chunkSize : available;
      haveData = true;
    }
    if (chunkSize > available) break;  // a truncated chunk is the last one
    pos = body + chunkSize + (chunkSize & 1u);
  }

  if (!haveFormat) return Fail(why, "no format chunk");
  if (!haveData) return Fail(why, "no data chunk");
  if (tag != kFormatPcm) return Fail(why, "not PCM");
  if (out.channels != 1 && out.channels != 2) return Fail(why, "channel count not 1 or 2");
  if (out.bits != 8 && out.bits != 16) return Fail(why, "sample size not 8 or 16 bits");
  // OpenAL takes the rate and the byte count as signed 32-bit values.
  if (out.rate == 0 || out.rate > 0x7FFFFFFFu) return Fail(why, "sample rate out of range");
  const size_t frameBytes = static_cast<size_t>(out.channels) * (out.bits / 8);
  if (out.dataSize > 0x7FFFFFFFu) out.dataSize = 0x7FFFFFFFu;
  out.dataSize -= out.dataSize % frameBytes;
  if (out.dataSize == 0) return Fail(why, "no sample frames");
  return true;
}

int WaveAlFormat(const WaveInfo& info) {
  if (info.channels == 1) return info.bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
  return info.bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

bool WaveLoader::LoadWaveToBuffer(const char* path, unsigned int buffer) {
  MemoryFile file;
  if (!path || !file.Open(path)) {
    TraceLog("Wave file \"%s\" cannot be read\n", path ? path : "");
    return false;
  }
  WaveInfo info;
  std::string why;
  if (!ParseWave(file.data, static_cast<size_t>(file.size), info, &why)) {
    TraceLog("Wave file \"%s\" rejected: %s\n", path, why.c_str());
    return false;
  }
  alGetError();
  alBufferData(buffer, WaveAlFormat(info), file.data + info.dataOffset, static_cast<ALsizei>(info.dataSize),
               static_cast<ALsizei>(info.rate));
  return alGetError() == AL_NO_ERROR;
}
