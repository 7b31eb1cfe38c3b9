// Writes the game's sounds: one pure tone per WAV (see sound_table.h) and two
// Ogg Vorbis tones encoded with libvorbisenc.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "tools/datagen/datagen.h"
#include "tools/datagen/sound_table.h"

namespace {

// Each file is built whole in a byte vector and then written in one call. WAVs are put together by
// hand from the little-endian Put helpers, while the Ogg files collect the pages that the Vorbis
// encoder gives out. GenerateSounds walks the sound table and then the two Ogg entries, resolving
// names with DataPath; a failure makes its result false but does not stop the remaining files.
constexpr double kTwoPi = 6.283185307179586;
constexpr double kAmplitude = 0.5;

// Low byte first, as RIFF requires: 0x1234 becomes 34 12. Bits above the lowest 16 are dropped.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  // An error here is not reported by itself: without its folder the stream fails to open, and the
  // test after the write catches that.
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) {
    std::fprintf(stderr, "sounds: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

bool WriteToneWav(const std::filesystem::path& path, int hertz) {
  // 22050 * 0.4 = 8820 frames, so 17640 bytes of samples.
  const uint32_t frames = static_cast<uint32_t>(datagen::kSoundRate * datagen::kSoundSeconds);
  const uint32_t dataBytes = frames * 2;
  std::vector<uint8_t> b;
  b.reserve(44 + dataBytes);
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own 8-byte chunk header: 44 header bytes less 8, plus the
  // samples, makes 17676.
  Put32(b, 36 + dataBytes);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(b, 16);
  Put16(b, 1);  // PCM
  Put16(b, 1);  // mono
  Put32(b, datagen::kSoundRate);
  // Bytes per second, then bytes per frame and bits per sample; the three must agree with the rate
  // and channel count above.
  Put32(b, datagen::kSoundRate * 2);
  Put16(b, 2);
  Put16(b, 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  Put32(b, dataBytes);
  for (uint32_t i = 0; i < frames; ++i) {
    const double s = kAmplitude * std::sin(kTwoPi * hertz * i / datagen::kSoundRate);
    // Going through int16_t keeps the two's complement bits of negative samples: -1 is stored as
    // FF FF.
    Put16(b, static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * 32767.0))));
  }
  return WriteFile(path, b);
}

// Standard libvorbisenc pipeline: analysis blocks in, Ogg pages out.
bool WriteToneOgg(const std::filesystem::path& path, int hertz, int channels, int rate) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, 0.3f) != 0) {
    vorbis_info_clear(&vi);
    std::fprintf(stderr, "sounds: vorbis encoder refused %d channels at %d Hz\n", channels, rate);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x5A17);  // fixed serial: the output is reproducible

  std::vector<uint8_t> out;
  // Copied at once, because a page points into the stream's own memory, which later calls reuse.
  auto emit = [&](const ogg_page& og) {
    out.insert(out.end(), og.header, og.header + og.header_len);
    out.insert(out.end(), og.body, og.body + og.body_len);
  };
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  // The three header packets must come first and in this order. The flush below forces them out,
  // so that audio starts on a fresh page as Ogg Vorbis demands.
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page og;
  while (ogg_stream_flush(&os, &og) != 0) emit(og);

  const int frames = static_cast<int>(rate * datagen::kOggSeconds);
  constexpr int kChunk = 1024;
  int done = 0;
  bool eos = false;
  while (!eos) {
    // For the mono file, 11025 frames make ten chunks of 1024 and one of 785; after that n is 0.
    const int n = std::min(kChunk, frames - done);
    if (n > 0) {
      float** buf = vorbis_analysis_buffer(&vd, n);
      for (int i = 0; i < n; ++i) {
        // The phase counts from the start of the tone, not of the chunk, so chunks join without a
        // jump.
        const float s = static_cast<float>(kAmplitude * std::sin(kTwoPi * hertz * (done + i) / rate));
        for (int c = 0; c < channels; ++c) buf[c][i] = s;
      }
      vorbis_analysis_wrote(&vd, n);
      done += n;
    } else {
      // Writing 0 frames tells the encoder that the input has ended. Without it no page would
      // carry the end mark that stops the outer loop.
      vorbis_analysis_wrote(&vd, 0);
    }
    // A chunk may complete no block or several, and likewise for packets and pages, so each stage
    // is drained before more input goes in.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op) != 0) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og) != 0) {
          emit(og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
  }
  // Torn down in reverse order of dependence: the block uses the analysis state, which in turn
  // uses `vi`.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return WriteFile(path, out);
}

bool GenerateSounds(const std::filesystem::path& root) {
  // The write stands to the left of `&& ok` below; the other way round, one failure would skip the
  // files after it.
  bool ok = true;
  for (const auto& t : datagen::kSoundTones)
    ok = WriteToneWav(datagen::DataPath(root, t.name), t.hertz) && ok;
  ok = WriteToneOgg(datagen::DataPath(root, datagen::kOggMono.name), datagen::kOggMono.hertz, 1,
                    datagen::kOggMonoRate) &&
       ok;
  ok = WriteToneOgg(datagen::DataPath(root, datagen::kOggStereo.name), datagen::kOggStereo.hertz, 2,
                    datagen::kOggStereoRate) &&
       ok;
  return ok;
}

}  // namespace

DATAGEN_STEP("sounds", GenerateSounds);
