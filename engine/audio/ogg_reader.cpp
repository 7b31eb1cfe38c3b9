/*
 * Turns an Ogg Vorbis stream, from a file or from memory, into one block of 16-bit PCM. The two
 * public functions differ in how vorbisfile gets its bytes: a FILE it takes over, or callbacks
 * over a MemoryStream. After the open they share DecodeOpened, which checks the format, collects
 * the samples and names the reason of a refusal. A failed decode can leave `out` partly filled, so
 * callers must go by the result.
 */
#include "engine/audio/ogg_reader.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>

#include "engine/files/file_system.h"
#include "engine/files/trace.h"

namespace {

constexpr int kReadBytes = 32768;

bool Fail(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

// Reads the whole stream. Stops at the first read that gives 0 or an error;
// a chained stream whose later link changes the format ends there too, since
// one buffer holds one format.
bool DecodeOpened(OggVorbis_File* vf, OggPcm& out, std::string* why) {
  const vorbis_info* info = ov_info(vf, -1);
  if (!info) return Fail(why, "no stream information");
  if (info->channels != 1 && info->channels != 2) return Fail(why, "channel count not 1 or 2");
  if (info->rate <= 0 || info->rate > 0x7FFFFFFF) return Fail(why, "sample rate out of range");
  out.channels = info->channels;
  out.rate = info->rate;
  out.bytes.clear();
  char chunk[kReadBytes];
  for (;;) {
    // ov_read sets `link` to the logical stream the bytes came from, so the format is compared
    // before they are appended.
    int link = 0;
    const long n = ov_read(vf, chunk, kReadBytes, 0 /* little-endian */, 2, 1 /* signed */, &link);
    if (n <= 0) break;
    const vorbis_info* now = ov_info(vf, link);
    if (!now || now->channels != out.channels || now->rate != out.rate) break;
    // Tested before the insert, so `bytes` never grows past the limit: 67,108,864 bytes is about
    // 380 seconds of stereo at 44,100 Hz.
    if (out.bytes.size() + static_cast<size_t>(n) > kMaxOggPcmBytes)
      return Fail(why, "decoded stream too large");
    out.bytes.insert(out.bytes.end(), chunk, chunk + n);
  }
  if (out.bytes.empty()) return Fail(why, "no samples");
  return true;
}

struct MemoryStream {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

size_t MemRead(void* ptr, size_t size, size_t nmemb, void* source) {
  auto* m = static_cast<MemoryStream*>(source);
  if (size == 0) return 0;
  // Whole items only: with 10 bytes left and size 4, two items are copied and 2 bytes stay. The
  // subtraction cannot wrap because MemSeek keeps pos within size.
  const size_t items = std::min(nmemb, (m->size - m->pos) / size);
  std::memcpy(ptr, m->data + m->pos, items * size);
  m->pos += items * size;
  return items;
}

int MemSeek(void* source, ogg_int64_t offset, int whence) {
  auto* m = static_cast<MemoryStream*>(source);
  ogg_int64_t base = whence == SEEK_SET   ? 0
                     : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m->pos)
                                          : static_cast<ogg_int64_t>(m->size);
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
  // Compares the offset with the room on each side before adding. With size 100 and pos 40,
  // SEEK_CUR takes -40 to 60.
  if (offset < -base || offset > static_cast<ogg_int64_t>(m->size) - base) return -1;
  m->pos = static_cast<size_t>(base + offset);
  return 0;
}

long MemTell(void* source) { return static_cast<long>(static_cast<MemoryStream*>(source)->pos); }

}  // namespace

bool DecodeOggFile(const char* path, OggPcm& out) {
  FILE* f = OpenFile(path, "rb");
  if (!f) {
    TraceLog("Failed to open \"%s\"\n", path);
    return false;
  }
  OggVorbis_File vf;
  if (ov_open(f, &vf, nullptr, 0) != 0) {
    // vorbisfile leaves the file to the caller when it refuses it.
    std::fclose(f);
    TraceLog("Ogg file \"%s\" is not an Ogg Vorbis stream\n", path);
    return false;
  }
  std::string why;
  const bool ok = DecodeOpened(&vf, out, &why);
  ov_clear(&vf);  // closes the file
  if (!ok) TraceLog("Ogg file \"%s\" rejected: %s\n", path, why.c_str());
  return ok;
}

bool DecodeOggMemory(const uint8_t* data, size_t size, OggPcm& out, std::string* why) {
  MemoryStream m{data, data ? size : 0, 0};
  // No close callback: the bytes stay the caller's, and ov_clear frees only the decoder's own
  // state.
  const ov_callbacks callbacks = {MemRead, MemSeek, nullptr, MemTell};
  OggVorbis_File vf;
  if (ov_open_callbacks(&m, &vf, nullptr, 0, callbacks) != 0) return Fail(why, "not an Ogg Vorbis stream");
  const bool ok = DecodeOpened(&vf, out, why);
  ov_clear(&vf);
  return ok;
}
