/*
 * Checks the decoder against generated tones of known pitch, length and format, then against
 * damaged copies of one of them. The tones come from the folder named by GAME_DATA_DIR, which must
 * be set; the path and damage tests write their own files through ScratchDir. Decoding from a file
 * and from memory must agree on each damaged stream.
 */
#include "engine/audio/ogg_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/files/test_support.h"
#include "engine/files/trace.h"
#include "tools/datagen/sound_table.h"

namespace {

std::string DataFile(const char* gameName) {
  std::string p = gameName;
  for (auto& ch : p)
    if (ch == '\\') ch = '/';
  return std::string(std::getenv("GAME_DATA_DIR")) + "/" + p;
}

// Pitch of a 16-bit channel from its rising zero crossings.
double Pitch(const OggPcm& pcm, int channel) {
  const size_t frames = pcm.bytes.size() / (2 * pcm.channels);
  auto sample = [&](size_t i) {
    // Channels are interleaved, two bytes a sample: in stereo, frame 3 of channel 1 starts at byte
    // (3 * 2 + 1) * 2 = 14, low byte first.
    const size_t at = (i * pcm.channels + channel) * 2;
    return static_cast<int16_t>(pcm.bytes[at] | (pcm.bytes[at + 1] << 8));
  };
  int rising = 0;
  for (size_t i = 1; i < frames; ++i)
    if (sample(i - 1) < 0 && sample(i) >= 0) ++rising;
  // A tone crosses zero upwards once a cycle, so 220 crossings in 22,050 frames at 44,100 Hz give
  // 440 Hz.
  return rising * static_cast<double>(pcm.rate) / static_cast<double>(frames);
}

TEST(OggReader, DecodesMonoAndStereoWhole) {
  struct Row {
    datagen::SoundTone tone;
    int channels;
    int rate;
  };
  const Row rows[] = {{datagen::kOggMono, 1, datagen::kOggMonoRate},
                      {datagen::kOggStereo, 2, datagen::kOggStereoRate}};
  for (const auto& r : rows) {
    OggPcm pcm;
    ASSERT_TRUE(DecodeOggFile(DataFile(r.tone.name).c_str(), pcm)) << r.tone.name;
    EXPECT_EQ(pcm.channels, r.channels) << r.tone.name;
    EXPECT_EQ(pcm.rate, r.rate) << r.tone.name;
    const size_t frames = static_cast<size_t>(r.rate * datagen::kOggSeconds);
    EXPECT_EQ(pcm.bytes.size(), frames * 2 * r.channels) << r.tone.name;
    for (int c = 0; c < r.channels; ++c)
      EXPECT_NEAR(Pitch(pcm, c), r.tone.hertz, 10.0) << r.tone.name << " channel " << c;
  }
}

TEST(OggReader, GamePathWithBackslashes) {
  ScratchDir dir;
  const std::string bytes = ScratchDir::Read(DataFile(datagen::kOggMono.name));
  ScratchDir::Write("Sounds/Ogg/x.ogg", bytes);
  OggPcm pcm;
  EXPECT_TRUE(DecodeOggFile("Sounds\\Ogg\\x.ogg", pcm));
}

TEST(OggReader, BadStreamsFailWithATraceLine) {
  ScratchDir dir;
  const std::string good = ScratchDir::Read(DataFile(datagen::kOggStereo.name));
  // Keeps `good.size() - 800` below from wrapping round, which would pass the whole stream off as
  // the cut one.
  ASSERT_GT(good.size(), 4000u);
  struct Row {
    const char* what;
    std::string bytes;
    bool mayDecode;  // a cut stream may still give the pictures before the cut
  };
  // The second page starts at byte 58, so the search from 59 passes its OggS mark and stops at the
  // third page, where the audio begins.
  const Row rows[] = {
      {"empty", "", false},
      {"not Ogg", std::string(500, 'z'), false},
      {"first page only", good.substr(0, 58), false},
      {"headers only", good.substr(0, good.find("OggS", 59)), false},
      {"cut in the audio", good.substr(0, good.size() - 800), true},
  };
  for (const auto& r : rows) {
    ScratchDir::Write("bad.ogg", r.bytes);
    // Tracing is on only for the file decode, and the old Trace.txt goes first, so a line from an
    // earlier row cannot satisfy the check.
    TraceFlags = TRACE_FILE;
    ResetTraceRun();
    std::filesystem::remove("Trace.txt");
    OggPcm pcm;
    const bool ok = DecodeOggFile("bad.ogg", pcm);
    TraceFlags = 0;
    if (!r.mayDecode) {
      EXPECT_FALSE(ok) << r.what;
      EXPECT_NE(ScratchDir::Read("Trace.txt").find("bad.ogg"), std::string::npos) << r.what;
    } else if (ok) {
      // Four bytes a frame, two channels of two bytes: a cut stream must come out shorter than the
      // whole.
      EXPECT_LT(pcm.bytes.size(), static_cast<size_t>(datagen::kOggStereoRate * datagen::kOggSeconds * 4))
          << r.what;
    }
    OggPcm mem;
    const bool memOk = DecodeOggMemory(reinterpret_cast<const uint8_t*>(r.bytes.data()), r.bytes.size(), mem);
    EXPECT_EQ(memOk, ok) << r.what << " (memory)";
  }
  TraceFlags = TRACE_FILE;
  OggPcm pcm;
  EXPECT_FALSE(DecodeOggFile("missing.ogg", pcm));
  TraceFlags = 0;
  EXPECT_NE(ScratchDir::Read("Trace.txt").find("Failed to open \"missing.ogg\""), std::string::npos);
  ResetTraceRun();
}

}  // namespace
