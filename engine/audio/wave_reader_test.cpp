/*
 * Builds WAV files in memory, byte by byte, and checks what ParseWave reports for each of them,
 * with no disk or sound device involved. Small builders nest: a format body or sample bytes go
 * into a chunk, and the chunks go into a RIFF container, so a damaged file differs from a good one
 * in a single argument. Two tables then drive the parser. One lists accepted layouts with the
 * exact fields, data position and OpenAL format expected, the other lists files that must be
 * refused with a reason.
 */
#include "engine/audio/wave_reader.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first, as RIFF stores numbers. The casts drop everything above bit 15, so Put32 can
// reuse this for each half of its value.
void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A chunk with its id, a declared size and a body (which may differ from the
// declared size, to make damaged files).
Bytes Chunk(const char* id, const Bytes& body, int64_t declared = -1) {
  // Takes exactly the four id characters, so the string's terminating zero stays out of the chunk.
  // No pad byte follows an odd-sized body; a caller that puts another chunk behind one must add
  // it.
  Bytes b(id, id + 4);
  // The 64-bit parameter keeps the default -1 apart from a declared 0xFFFFFFFF, which arrives as a
  // positive number and is written as it is.
  Put32(b, declared < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(declared));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// Builds the body of a format chunk. ParseWave reads neither the byte rate nor the frame size, so
// odd values there, such as the frame size 0 that 4-bit mono gives, do not affect the result.
Bytes Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t size = 16) {
  Bytes b;
  Put16(b, tag);
  Put16(b, channels);
  Put32(b, rate);
  Put32(b, rate * channels * bits / 8);
  Put16(b, static_cast<uint16_t>(channels * bits / 8));
  Put16(b, bits);
  // Lengthens the 16 bytes with zeros or cuts them: 18 adds an empty extra-size field, 14 removes
  // just the bits field.
  b.resize(size, 0);
  return b;
}

// The body comes to 16 + 2 + 2 + 4 + 16 = 40 bytes, the least ParseWave accepts for this tag, with
// the sub-format at offset 24.
Bytes Extensible(uint16_t channels, uint32_t rate, uint16_t bits, bool pcm) {
  Bytes b = Fmt(0xFFFE, channels, rate, bits);
  Put16(b, 22);    // extra bytes
  Put16(b, bits);  // valid bits
  Put32(b, 0);     // channel mask
  const uint8_t pcmGuid[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                               0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  b.insert(b.end(), pcmGuid, pcmGuid + 16);
  // Size 40 minus 16 is offset 24, the first byte of the sub-format; the other 15 stay equal, so
  // the parser has to compare that byte too.
  if (!pcm) b[b.size() - 16] = 0x03;  // IEEE float sub-format
  return b;
}

// "WAVE" belongs to the RIFF body, so the first chunk starts at 8 + 4 = 12. With a 16-byte format
// chunk first, samples begin at 12 + 24 + 8 = 44.
Bytes Riff(std::initializer_list<Bytes> chunks) {
  Bytes body{'W', 'A', 'V', 'E'};
  for (const auto& c : chunks) body.insert(body.end(), c.begin(), c.end());
  return Chunk("RIFF", body);
}

// The parser does not look at sample values; only the length matters here.
Bytes Samples(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7);
  return b;
}

TEST(WaveReader, AcceptsPcmLayouts) {
  struct Row {
    const char* what;
    Bytes file;
    uint16_t channels, bits;
    uint32_t rate;
    size_t offset, size;
    int alFormat;
  };
  const Bytes pad1{0x55};  // odd-sized chunk: one pad byte follows
  // Offsets count from the start of the file. In the row with skipped chunks, 14 is LIST (8 + 6),
  // 10 is junk with its body and pad byte, 24 the format chunk, 12 fact and 8 the data header: 80
  // in all. Sizes are what remains after clamping and rounding down: 9 bytes of 4-byte frames give
  // 8.
  const std::vector<Row> rows = {
      {"mono 16-bit", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", Samples(100))}), 1, 16, 22050,
       44, 100, AL_FORMAT_MONO16},
      {"stereo 8-bit", Riff({Chunk("fmt ", Fmt(1, 2, 8000, 8)), Chunk("data", Samples(10))}), 2, 8, 8000, 44,
       10, AL_FORMAT_STEREO8},
      {"mono 8-bit", Riff({Chunk("fmt ", Fmt(1, 1, 11025, 8)), Chunk("data", Samples(3))}), 1, 8, 11025, 44,
       3, AL_FORMAT_MONO8},
      {"stereo 16-bit", Riff({Chunk("fmt ", Fmt(1, 2, 44100, 16)), Chunk("data", Samples(8))}), 2, 16, 44100,
       44, 8, AL_FORMAT_STEREO16},
      {"unknown chunks skipped, odd one padded",
       Riff({Chunk("LIST", Samples(6)), Chunk("junk", pad1), Bytes{0}, Chunk("fmt ", Fmt(1, 1, 22050, 16)),
             Chunk("fact", Samples(4)), Chunk("data", Samples(20))}),
       1, 16, 22050, 12 + 14 + 10 + 24 + 12 + 8, 20, AL_FORMAT_MONO16},
      {"longer format chunk (18 bytes)",
       Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16, 18)), Chunk("data", Samples(4))}), 1, 16, 22050, 12 + 26 + 8,
       4, AL_FORMAT_MONO16},
      {"data before format", Riff({Chunk("data", Samples(4)), Chunk("fmt ", Fmt(1, 1, 22050, 16))}), 1, 16,
       22050, 20, 4, AL_FORMAT_MONO16},
      {"extensible PCM", Riff({Chunk("fmt ", Extensible(2, 48000, 16, true)), Chunk("data", Samples(16))}), 2,
       16, 48000, 12 + 48 + 8, 16, AL_FORMAT_STEREO16},
      {"data size beyond the file is clamped",
       Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", Samples(50), 1000)}), 1, 16, 22050, 44, 50,
       AL_FORMAT_MONO16},
      {"streamed data size 0xFFFFFFFF",
       Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", Samples(6), 0xFFFFFFFF)}), 1, 16, 22050, 44,
       6, AL_FORMAT_MONO16},
      {"partial last frame dropped", Riff({Chunk("fmt ", Fmt(1, 2, 22050, 16)), Chunk("data", Samples(7))}),
       2, 16, 22050, 44, 4, AL_FORMAT_STEREO16},
      {"truncated after data header",
       Riff({Chunk("fmt ", Fmt(1, 2, 22050, 16)), Chunk("data", Samples(9), 4000)}), 2, 16, 22050, 44, 8,
       AL_FORMAT_STEREO16},
      {"second data chunk ignored",
       Riff({Chunk("fmt ", Fmt(1, 1, 22050, 8)), Chunk("data", Samples(2)), Chunk("data", Samples(10))}), 1,
       8, 22050, 44, 2, AL_FORMAT_MONO8},
  };
  for (const auto& r : rows) {
    WaveInfo info;
    std::string why;
    // ASSERT ends the test at the first refused row, since the fields compared below hold a result
    // only after success.
    ASSERT_TRUE(ParseWave(r.file.data(), r.file.size(), info, &why)) << r.what << ": " << why;
    EXPECT_EQ(info.channels, r.channels) << r.what;
    EXPECT_EQ(info.bits, r.bits) << r.what;
    EXPECT_EQ(info.rate, r.rate) << r.what;
    EXPECT_EQ(info.dataOffset, r.offset) << r.what;
    EXPECT_EQ(info.dataSize, r.size) << r.what;
    EXPECT_LE(info.dataOffset + info.dataSize, r.file.size()) << r.what;
    EXPECT_EQ(WaveAlFormat(info), r.alFormat) << r.what;
  }
}

TEST(WaveReader, RejectsDamagedAndUnsupportedFiles) {
  const Bytes good = Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", Samples(8))});
  Bytes notWave = good;
  std::copy_n("AVI ", 4, notWave.begin() + 8);
  Bytes rifx = good;
  rifx[3] = 'X';
  // Keeps the RIFF header, the chunk header and 10 of the 16 format bytes. The declared size still
  // says 16, so only the check against the bytes present can refuse it.
  const Bytes truncatedFmt = Bytes(good.begin(), good.begin() + 12 + 8 + 10);
  struct Row {
    const char* what;
    Bytes file;
  };
  // The unsupported channel counts and 24-bit samples come with 12 data bytes, enough for whole
  // frames of 6 or 3. With no channels the frame size would be 0, so the parser must refuse the
  // count before it divides by that size. The last row declares a LIST size past the end, which
  // stops the walk before the intact chunks behind it.
  const std::vector<Row> rows = {
      {"empty file", {}},
      {"eleven bytes", Bytes(good.begin(), good.begin() + 11)},
      {"RIFF header only", Bytes(good.begin(), good.begin() + 12)},
      {"not WAVE", notWave},
      {"big-endian RIFX", rifx},
      {"format chunk cut by the file end", truncatedFmt},
      {"no format chunk", Riff({Chunk("data", Samples(8))})},
      {"no data chunk", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16))})},
      {"format chunk of 14 bytes",
       Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16, 14)), Chunk("data", Samples(8))})},
      {"IEEE float", Riff({Chunk("fmt ", Fmt(3, 1, 22050, 32)), Chunk("data", Samples(8))})},
      {"ADPCM", Riff({Chunk("fmt ", Fmt(2, 1, 22050, 4)), Chunk("data", Samples(8))})},
      {"extensible float", Riff({Chunk("fmt ", Extensible(2, 48000, 32, false)), Chunk("data", Samples(8))})},
      {"extensible header cut short",
       Riff({Chunk("fmt ", Fmt(0xFFFE, 1, 22050, 16, 18)), Chunk("data", Samples(8))})},
      {"three channels", Riff({Chunk("fmt ", Fmt(1, 3, 22050, 16)), Chunk("data", Samples(12))})},
      {"no channels", Riff({Chunk("fmt ", Fmt(1, 0, 22050, 16)), Chunk("data", Samples(12))})},
      {"24-bit", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 24)), Chunk("data", Samples(12))})},
      {"rate 0", Riff({Chunk("fmt ", Fmt(1, 1, 0, 16)), Chunk("data", Samples(8))})},
      {"rate beyond 31 bits", Riff({Chunk("fmt ", Fmt(1, 1, 0x80000000u, 16)), Chunk("data", Samples(8))})},
      {"empty data", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", {})})},
      {"less than one frame", Riff({Chunk("fmt ", Fmt(1, 2, 22050, 16)), Chunk("data", Samples(3))})},
      {"chunk size past the end hides the rest",
       Riff({Chunk("LIST", Samples(4), 0x7FFFFFF0), Chunk("fmt ", Fmt(1, 1, 22050, 16)),
             Chunk("data", Samples(8))})},
  };
  for (const auto& r : rows) {
    WaveInfo info;
    std::string why;
    EXPECT_FALSE(ParseWave(r.file.data(), r.file.size(), info, &why)) << r.what;
    // Only the presence of a reason is checked, so the messages can be reworded freely.
    EXPECT_FALSE(why.empty()) << r.what;
  }
  WaveInfo info;
  // The non-zero size makes the null check itself do the refusing, and leaving out the reason
  // argument covers failure with nowhere to write one.
  EXPECT_FALSE(ParseWave(nullptr, 100, info)) << "null data";
}

}  // namespace
