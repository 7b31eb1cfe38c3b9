/*
 * Opens clips through OpenVideoDecoder and checks what comes back: size, rate and buffer size,
 * then the pictures in order, the end of the stream and the rewind. The marker clips paint the
 * picture's number as a colour in the top-left corner, so MarkerOf reads from the pixels which
 * picture was decoded. Damaged and foreign files are written to a ScratchDir and must give a null
 * decoder or a stream that ends. GAME_DATA_DIR has to be set, since the clips are read from below
 * it.
 */
#include "engine/video/video_decoder.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/pixfmt.h>
}

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/datagen/clip_table.h"

namespace {

namespace fs = std::filesystem;

const datagen::ClipSpec& Clip(const char* name) {
  for (const auto& c : datagen::kClips)
    if (std::string(c.name) == name) return c;
  std::abort();
}

std::string DataFile(const char* gameName) {
  std::string p = gameName;
  for (auto& ch : p)
    if (ch == '\\') ch = '/';
  return std::string(std::getenv("GAME_DATA_DIR")) + "/" + p;
}

// The marker block's colour tells the picture number (see clip_table.h).
int MarkerOf(const uint8_t* picture, int bytesPerPixel) {
  // Both output formats store blue, green, red in that order, so the same three offsets serve 3
  // and 4 bytes a pixel. Red divided by kMarkerStep is the number and green makes up the rest to
  // 255: red 0 with green 255 is picture 0.
  const uint8_t b = picture[0], g = picture[1], r = picture[2];
  EXPECT_EQ(b, 0);
  EXPECT_EQ(r + g, 255) << "marker colour damaged";
  (void)bytesPerPixel;
  return r / datagen::kMarkerStep;
}

class ScratchDir {
 public:
  ScratchDir() {
    // mkdtemp writes the unique suffix over the X's, so the template has to be a writable array.
    char tmpl[] = "/tmp/video_decoder_test.XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string File(const char* name, const std::vector<char>& bytes) const {
    const std::string p = path_ + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before the decoder opens it.
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
  }

 private:
  std::string path_;
};

// A file that cannot be read gives an empty vector, which is why the tests check the size or
// search the bytes first.
std::vector<char> ReadAll(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(f), {});
}

TEST(VideoDecoder, DecodesEveryPictureInOrderAndRewinds) {
  const auto& c = Clip("Graphics\\Video\\Test\\Marker40.bik");
  VideoDecoder* d = OpenVideoDecoder(DataFile(c.name).c_str(), AV_PIX_FMT_BGRA);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->width, c.width);
  EXPECT_EQ(d->height, c.height);
  EXPECT_DOUBLE_EQ(d->framesPerSecond, datagen::kClipRate);
  EXPECT_EQ(d->bufferSize, c.width * c.height * 4);
  EXPECT_EQ(d->lastError, 0);

  for (int n = 0; n < c.frames; ++n) {
    const uint8_t* p = d->NextFrame();
    ASSERT_NE(p, nullptr) << "picture " << n;
    EXPECT_EQ(MarkerOf(p, 4), n) << "picture " << n;
    // The right eighth is transparent, the rest opaque.
    EXPECT_EQ(p[3], 255) << "picture " << n;
    EXPECT_EQ(p[(c.width - 1) * 4 + 3], 0) << "picture " << n;
  }
  EXPECT_EQ(d->NextFrame(), nullptr);
  EXPECT_EQ(d->lastError, AVERROR_EOF);
  EXPECT_EQ(d->NextFrame(), nullptr) << "stays at the end";

  // Round 0 rewinds from the end of the stream and has to clear lastError; round 1 rewinds from
  // two pictures into the clip.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(d->Rewind());
    EXPECT_EQ(d->lastError, 0);
    const uint8_t* p = d->NextFrame();
    ASSERT_NE(p, nullptr) << "round " << round;
    EXPECT_EQ(MarkerOf(p, 4), 0) << "round " << round;
    p = d->NextFrame();
    ASSERT_NE(p, nullptr) << "round " << round;
    EXPECT_EQ(MarkerOf(p, 4), 1) << "round " << round;
  }
  delete d;
}

TEST(VideoDecoder, ConvertsToPackedBgrWithoutAlpha) {
  const auto& c = Clip("Graphics\\Video\\Test\\Marker.bik");
  VideoDecoder* d = OpenVideoDecoder(DataFile(c.name).c_str(), AV_PIX_FMT_BGR24);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->bufferSize, c.width * c.height * 3);
  const uint8_t* p = d->NextFrame();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(MarkerOf(p, 3), 0);
  // Row 1 starts right after row 0: packed without gaps.
  const uint8_t* row1 = p + c.width * 3;
  EXPECT_EQ(row1[2] + row1[1], 255);
  delete d;
}

TEST(VideoDecoder, GamePathsUseBackslashes) {
  // The decoder maps the game's path itself: run from the data folder.
  const fs::path before = fs::current_path();
  fs::current_path(std::getenv("GAME_DATA_DIR"));
  VideoDecoder* d = OpenVideoDecoder("Graphics\\Video\\BigWin\\bigwin_in.bik", AV_PIX_FMT_BGRA);
  // Restored before the assertion, which returns from the test when it fails and would leave later
  // tests in the data folder.
  fs::current_path(before);
  ASSERT_NE(d, nullptr);
  delete d;
}

TEST(VideoDecoder, DamagedClipsFailOrEndCleanly) {
  ScratchDir dir;
  const std::vector<char> good = ReadAll(DataFile(Clip("Graphics\\Video\\K_0000.bik").name));
  ASSERT_GT(good.size(), 1000u);
  std::vector<char> flipped = good;
  // The first third stays intact. After it every 97th byte is changed; XOR with a nonzero value
  // alters each byte it touches.
  for (size_t i = good.size() / 3; i < good.size(); i += 97)
    flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
  struct Row {
    const char* what;
    std::vector<char> bytes;
    // False demands a null decoder; true accepts either outcome, as long as decoding ends.
    bool mayOpen;
  };
  const std::vector<Row> rows = {
      {"empty file", {}, false},
      {"text file", std::vector<char>(200, 'x'), false},
      {"header only", std::vector<char>(good.begin(), good.begin() + 64), false},
      {"cut in half", std::vector<char>(good.begin(), good.begin() + static_cast<long>(good.size() / 2)),
       true},
      {"bytes flipped in the pictures", flipped, true},
  };
  for (const auto& r : rows) {
    const std::string p = dir.File("clip.bik", r.bytes);
    VideoDecoder* d = OpenVideoDecoder(p.c_str(), AV_PIX_FMT_BGRA);
    if (!r.mayOpen) {
      EXPECT_EQ(d, nullptr) << r.what;
      delete d;
      continue;
    }
    if (!d) continue;
    // One count runs through both passes, so the limit of 1000 covers them together and stops a
    // decoder that keeps handing out pictures. Rewind's result is not checked, since a damaged
    // clip may refuse to seek.
    int pictures = 0;
    while (d->NextFrame() && pictures < 1000) ++pictures;
    EXPECT_LE(pictures, 25) << r.what;
    d->Rewind();
    while (d->NextFrame() && pictures < 1000) ++pictures;
    delete d;
  }
  EXPECT_EQ(
      OpenVideoDecoder((std::string(std::getenv("GAME_DATA_DIR")) + "/no/such.bik").c_str(), AV_PIX_FMT_BGRA),
      nullptr);
  EXPECT_EQ(OpenVideoDecoder(nullptr, AV_PIX_FMT_BGRA), nullptr);
}

// Only the clips this game plays open: a file FFmpeg could read as something
// else fails as a missing clip does, before any decoder of another kind sees
// it. The first row crashed inside the JPEG XL decoder (found by the fuzz
// target, which keeps it as a seed).
TEST(VideoDecoder, FilesOfOtherKindsAreRefused) {
  ScratchDir dir;
  const std::vector<char> jpegXl = {'\xff', '\x0a', '\xff', '\x41', '\x4c', '\x6c', '\x0a', '\x00',
                                    '\x00', '\x64', '\x78', '\x6d', '\x70', '\x5f', '\x65', '\x78',
                                    '\x74', '\x72', '\x41', '\xb5', '\x33', '\x41'};
  // The generator's Matroska names its pictures' codec by a FourCC; another
  // one there hands the same file to another decoder.
  std::vector<char> otherCodec = ReadAll(DataFile(Clip("Graphics\\Video\\K_0000.bik").name));
  const std::string fourCc = "MPNG";
  const auto at = std::search(otherCodec.begin(), otherCodec.end(), fourCc.begin(), fourCc.end());
  ASSERT_NE(at, otherCodec.end()) << "the generated clip names no MPNG FourCC";
  // Same length and written in place, so no byte after the name moves and the codec name is the
  // one thing that differs.
  std::copy_n("MJPG", 4, at);
  struct Row {
    const char* what;
    std::vector<char> bytes;
  };
  const std::vector<Row> rows = {
      {"a JPEG XL codestream", jpegXl},
      {"a PNG picture", ReadAll(DataFile("Graphics\\Loading\\Loading.png"))},
      {"a Matroska clip of Motion JPEG", otherCodec},
  };
  for (const auto& r : rows) {
    // A source file that could not be read would be refused for being empty and prove nothing. The
    // JPEG XL row has 22 bytes.
    ASSERT_GT(r.bytes.size(), 20u) << r.what;
    const std::string p = dir.File("clip.bik", r.bytes);
    for (int format : {AV_PIX_FMT_BGRA, AV_PIX_FMT_BGR24}) {
      VideoDecoder* d = OpenVideoDecoder(p.c_str(), format);
      EXPECT_EQ(d, nullptr) << r.what;
      if (d) d->NextFrame();
      delete d;
    }
  }
}

TEST(VideoDecoder, FileWithoutVideoStreamIsRefused) {
  const char* ogg = "Sounds/Ogg/ToneMono.ogg";
  EXPECT_EQ(
      OpenVideoDecoder((std::string(std::getenv("GAME_DATA_DIR")) + "/" + ogg).c_str(), AV_PIX_FMT_BGRA),
      nullptr);
}

}  // namespace
