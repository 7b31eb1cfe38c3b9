// The video player in a real engine window under Xvfb: decoding at the
// clip's rate, looping, rewinding, seeking, and drawing with alpha, flip and
// scale, read back from the screen.
#include "engine/video/video_player.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/files/trace.h"
#include "engine/render/render_target.h"
#include "engine/testing/standin/test_game.h"
#include "engine/testing/test_engine.h"
#include "engine/video/video_decoder.h"
#include "tools/datagen/clip_table.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kMarker = "Graphics\\Video\\Test\\Marker.bik";
constexpr const char* kMarker40 = "Graphics\\Video\\Test\\Marker40.bik";

const datagen::ClipSpec& ClipOf(const char* name) {
  for (const auto& c : datagen::kClips)
    if (std::string(c.name) == name) return c;
  std::abort();
}

// The picture number the player's texture holds now, from its marker block.
int TextureMarker(VideoPlayer& p) {
  // glGetTexImage writes the whole level, so the buffer has to hold the largest clip under test:
  // up to 512 by 512 at 4 bytes a pixel. The first texel is the picture's top-left pixel, since
  // row 0 is uploaded first.
  std::vector<uint8_t> px(static_cast<size_t>(4) * 512 * 512);
  glBindTexture(GL_TEXTURE_2D, p.texture);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, px.data());
  // BGRA order. Red divided by kMarkerStep is the picture's number counted from 0, so GetFrame is
  // one higher when both refer to the same picture.
  const uint8_t g = px[1], r = px[2];
  EXPECT_EQ(r + g, 255) << "not a marker colour";
  return r / datagen::kMarkerStep;
}

bool Near(const TestPixel& p, int r, int g, int b, int tolerance = 3) {
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

std::string Describe(const TestPixel& p) {
  return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ")";
}

class VideoPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.ok());
    old_ = fs::current_path();
    fs::current_path(std::getenv("GAME_DATA_DIR"));
    SelectRenderTarget(0);
  }
  void TearDown() override {
    // A handler holds a reference to the test's player, which is gone by now.
    TestGame.onDraw = nullptr;
    fs::current_path(old_);
  }
  // One frame in which the test draws `player` (with target 0 current).
  static void DrawFrameWith(VideoPlayer& player) {
    TestGame.onDraw = [&player] { player.Draw(); };
    RunTestFrames(1);
    TestGame.onDraw = nullptr;
    SelectRenderTarget(0);
  }

  // Built before SetUp and destroyed after TearDown, so a player local to a test body deletes its
  // texture while the engine still stands.
  ScopedTestEngine engine_{1};
  fs::path old_;
};

TEST_F(VideoPlayerTest, OpensOnThePictureOneAndAdvancesAtItsRate) {
  FFMPegPlayer p;
  ASSERT_EQ(p.Open(kMarker), 0);
  EXPECT_TRUE(p.alphaMode) << "every .bik clip plays with alpha";
  EXPECT_EQ(p.internalFormat, static_cast<unsigned>(GL_RGBA));
  EXPECT_EQ(p.pixelFormat, static_cast<unsigned>(GL_BGRA));
  EXPECT_FALSE(p.IsPlaying()) << "the caller resumes it";
  EXPECT_EQ(p.GetWidth(), ClipOf(kMarker).width) << "its own size";
  EXPECT_EQ(p.GetHeight(), ClipOf(kMarker).height);
  EXPECT_FLOAT_EQ(p.frameTimer.duration, 0.04f);
  EXPECT_EQ(p.GetFrame(), 1);
  EXPECT_EQ(TextureMarker(p), 0);

  p.Resume();
  p.Update(0.02f);
  EXPECT_EQ(p.GetFrame(), 1) << "half a frame time shows nothing new";
  // Twice 0.02f is exactly 0.04f, and Update returns early only while elapsed is below the
  // duration, so an equal value counts as due.
  p.Update(0.02f);
  EXPECT_EQ(p.GetFrame(), 2);
  EXPECT_EQ(TextureMarker(p), 1);
  // 0.1 s covers two and a half frame times, yet one picture is shown and 0.1 - 0.04 = 0.06 s is
  // carried over.
  p.Update(0.1f);
  EXPECT_EQ(p.GetFrame(), 3) << "one picture per update at most";
  EXPECT_NEAR(p.frameTimer.elapsed, 0.06f, 1e-5f) << "the rest stays in the timer";
  EXPECT_EQ(TextureMarker(p), 2);
  p.Pause();
  p.Close();
}

TEST_F(VideoPlayerTest, AlphaModeByNameOrByChoice) {
  const fs::path dir = fs::temp_directory_path() / ("video-test-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path mkv = dir / "clip.mkv";
  // The same clip under a name without .bik, so the name alone decides about alpha. The pid in the
  // folder's name keeps parallel runs apart.
  fs::copy_file("Graphics/Video/Test/Marker.bik", mkv, fs::copy_options::overwrite_existing);
  {
    FFMPegPlayer p;
    ASSERT_EQ(p.Open(mkv.c_str()), 0);
    EXPECT_FALSE(p.alphaMode);
    EXPECT_EQ(p.internalFormat, static_cast<unsigned>(GL_RGB));
    GLint internal = 0;
    glBindTexture(GL_TEXTURE_2D, p.texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &internal);
    EXPECT_EQ(internal, 0) << "an RGB texture";
    // Switching alpha on after the open must not make GL read a BGR picture as BGRA.
    p.SetAlphaMode(1);
    p.Resume();
    // A full frame time forces an upload after the switch; ShowPicture uses the layout fixed at
    // Open, not pixelFormat.
    p.Update(0.04f);
    EXPECT_EQ(p.GetFrame(), 2);
    p.Close();
  }
  {
    FFMPegPlayer p;
    // Open turns alpha on for .bik names but never off, so a choice made before it holds.
    p.SetAlphaMode(1);
    ASSERT_EQ(p.Open(mkv.c_str()), 0);
    EXPECT_EQ(p.internalFormat, static_cast<unsigned>(GL_RGBA));
    EXPECT_EQ(TextureMarker(p), 0);
    p.Close();
  }
  fs::remove_all(dir);
}

TEST_F(VideoPlayerTest, EndsOrLoopsAtTheEndOfTheStream) {
  const int frames = ClipOf(kMarker).frames;
  FFMPegPlayer p;
  ASSERT_EQ(p.Open(kMarker), 0);
  p.Resume();
  // Open has shown picture 1 already, so one update fewer than there are pictures reaches the
  // last.
  for (int i = 1; i < frames; ++i) p.Update(0.04f);
  EXPECT_EQ(p.GetFrame(), frames);
  EXPECT_TRUE(p.IsPlaying());
  p.Update(0.04f);
  EXPECT_FALSE(p.IsPlaying()) << "a clip that does not loop ends itself";
  EXPECT_EQ(p.GetFrame(), frames);
  EXPECT_EQ(TextureMarker(p), frames - 1) << "the last picture stays in the texture";

  // Rewind shows picture 1 again but leaves playing off, as the end of the clip set it, hence the
  // Resume below.
  p.Rewind();
  p.SetLoop(1);
  p.Resume();
  for (int i = 1; i < frames; ++i) p.Update(0.04f);
  // The wrap takes an update of its own: this one finds no picture and seeks back, the next shows
  // picture 1.
  p.Update(0.04f);
  EXPECT_TRUE(p.IsPlaying());
  EXPECT_EQ(p.GetFrame(), 0) << "back to the start";
  p.Update(0.04f);
  EXPECT_EQ(p.GetFrame(), 1);
  EXPECT_EQ(TextureMarker(p), 0);
  p.Close();
}

TEST_F(VideoPlayerTest, RewindAndSeek) {
  FFMPegPlayer p;
  ASSERT_EQ(p.Open(kMarker40), 0);
  p.Resume();
  p.Update(0.04f);
  EXPECT_EQ(p.GetFrame(), 2);
  struct Row {
    int target;
    int frame;  // frame number afterwards
    bool playing;
  };
  // The rows run in order on one player, each seek starting where the one before ended. Frame
  // numbers count from 1, markers from 0.
  const Row rows[] = {
      {5, 5, true},                   // decodes 3 to 5
      {5, 5, true},                   // already there
      {1, 1, true},                   // seeks back
      {30, 30, true},                 // beyond the shock wave's picture 26
      {2, 2, true},   {0, 0, false},  // seeks back and stops
  };
  for (const auto& r : rows) {
    p.SeekToFrame(r.target);
    EXPECT_EQ(p.GetFrame(), r.frame) << "seek to " << r.target;
    EXPECT_EQ(p.IsPlaying() != 0, r.playing) << "seek to " << r.target;
    // A seek to 0 uploads nothing, so the texture still holds the earlier picture and there is no
    // marker to compare.
    if (r.frame > 0) {
      EXPECT_EQ(TextureMarker(p), r.frame - 1) << "seek to " << r.target;
    }
    p.Resume();
  }
  p.SeekToFrame(200);
  EXPECT_FALSE(p.IsPlaying()) << "the stream ends before picture 200";

  p.Rewind();
  EXPECT_EQ(p.GetFrame(), 1);
  EXPECT_EQ(TextureMarker(p), 0);
  // From picture 1, ten full frame times lead to picture 11. The rewind is thus tried from
  // mid-clip as well as after the stream ran out.
  for (int i = 0; i < 10; ++i) p.Update(0.04f);
  EXPECT_EQ(p.GetFrame(), 11);
  p.Rewind();
  EXPECT_EQ(p.GetFrame(), 1);
  EXPECT_EQ(TextureMarker(p), 0);
  p.Close();
}

TEST_F(VideoPlayerTest, DrawsAtItsPlaceWithAlphaFlipAndScale) {
  const auto& q = ClipOf(kMarker);
  FFMPegPlayer p;
  ASSERT_EQ(p.Open(kMarker), 0);
  p.SetPosition(300, 200);
  DrawFrameWith(p);
  EXPECT_TRUE(Near(ReadScreenPixel(0, 330, 220), 0, 0, 0)) << "nothing drawn while not playing";

  p.Resume();
  DrawFrameWith(p);
  struct Row {
    const char* what;
    int x, y;
    int r, g, b;
  };
  // The band is the right eighth, so its middle lies a sixteenth from the edge: a clip 128 pixels
  // wide at 300 has it at 412 to 427 and is read at 420.
  const int bandX = 300 + q.width - q.width / 16;  // inside the transparent band
  const Row plain[] = {
      {"clip colour", 330, 220, q.r, q.g, q.b},
      {"marker of picture 1 at the top-left corner", 303, 203, 0, 255, 0},
      {"transparent band shows the background", bandX, 220, 0, 0, 0},
      {"left of the clip", 295, 220, 0, 0, 0},
      {"above the clip", 330, 195, 0, 0, 0},
      {"below the clip", 330, 200 + q.height + 3, 0, 0, 0},
  };
  for (const auto& r : plain) {
    const TestPixel px = ReadScreenPixel(0, r.x, r.y);
    EXPECT_TRUE(Near(px, r.r, r.g, r.b)) << r.what << ": " << Describe(px);
  }

  // Flip swaps the texture coordinates, not the quad: the clip keeps its place while marker and
  // band change sides.
  p.SetFlip(1);
  DrawFrameWith(p);
  EXPECT_TRUE(Near(ReadScreenPixel(0, 300 + q.width - 4, 203), 0, 255, 0))
      << "flipped: marker at the top-right";
  EXPECT_TRUE(Near(ReadScreenPixel(0, 300 + q.width / 16, 220), 0, 0, 0)) << "flipped: band at the left";
  p.SetFlip(0);

  p.SetAlpha(0.5f);
  DrawFrameWith(p);
  const TestPixel half = ReadScreenPixel(0, 330, 220);
  EXPECT_TRUE(Near(half, q.r / 2, q.g / 2, q.b / 2)) << "alpha 0.5 over black: " << Describe(half);
  p.SetAlpha(1.0f);

  // Twice as large about the quad's centre: the marker moves out by half a size.
  p.SetScale(2.0f, 2.0f);
  DrawFrameWith(p);
  // The centre stays put while the size doubles, so each edge moves out by half a side: with a
  // width of 128 the centre is at 364 and the left edge at 364 - 128 = 236.
  const int left = 300 - q.width / 2, top = 200 - q.height / 2;
  EXPECT_TRUE(Near(ReadScreenPixel(0, left + 20, top + 20), 0, 255, 0)) << "scaled marker is 24 pixels wide";
  // The band is now a quarter of the unscaled width, 32 pixels for 128: 8 from the right edge lies
  // inside it, 40 outside.
  EXPECT_TRUE(Near(ReadScreenPixel(0, left + 2 * q.width - 8, top + 40), 0, 0, 0)) << "scaled band";
  EXPECT_TRUE(Near(ReadScreenPixel(0, left + 2 * q.width - 40, top + 40), q.r, q.g, q.b)) << "scaled colour";
  p.Close();
}

TEST_F(VideoPlayerTest, WantedSizeSetsTheQuad) {
  const auto& q = ClipOf(kMarker);
  {
    FFMPegPlayer p;
    p.SetSize(256, 184);
    ASSERT_EQ(p.Open(kMarker), 0);
    EXPECT_EQ(p.GetWidth(), 256);
    p.SetPosition(100, 100);
    p.Resume();
    DrawFrameWith(p);
    EXPECT_TRUE(Near(ReadScreenPixel(0, 100 + 20, 100 + 20), 0, 255, 0)) << "marker drawn twice as large";
    EXPECT_TRUE(Near(ReadScreenPixel(0, 100 + 200, 100 + 150), q.r, q.g, q.b));
    EXPECT_TRUE(Near(ReadScreenPixel(0, 100 + 256 - 8, 100 + 20), 0, 0, 0)) << "band";
    p.Close();
  }
  {
    FFMPegPlayer p;
    // Open takes the clip's size only when neither side is positive, so the height of 0 stays and
    // flattens the quad.
    p.SetSize(200, 0);
    ASSERT_EQ(p.Open(kMarker), 0);
    EXPECT_EQ(p.GetWidth(), 200);
    EXPECT_EQ(p.GetHeight(), 0) << "one size at 0 keeps both";
    EXPECT_FLOAT_EQ(p.quadTop, 0.0f);
    p.Close();
  }
}

TEST_F(VideoPlayerTest, ClipThatCannotBeOpenedDrawsNothing) {
  // To standard output, where the test reads it, and standard error instead
  // of "Trace.txt": the test runs in the shared data folder.
  TraceFlags = TRACE_CONSOLE | TRACE_DEBUGGER;
  // Capturing starts before Open, since the message is printed during it; the flags go back to 0
  // once the output has been read.
  testing::internal::CaptureStdout();
  FFMPegPlayer p;
  EXPECT_EQ(p.Open("Graphics\\Video\\Missing.bik"), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  TraceFlags = 0;
  EXPECT_NE(out.find("Error - Failed to open \"Graphics\\Video\\Missing.bik\""), std::string::npos) << out;
  EXPECT_EQ(p.GetWidth(), 0);
  EXPECT_EQ(p.GetHeight(), 0);
  p.Resume();
  p.SetPosition(300, 200);
  DrawFrameWith(p);
  EXPECT_TRUE(Near(ReadScreenPixel(0, 310, 210), 0, 0, 0));
  p.Update(1.0f);
  EXPECT_FALSE(p.IsPlaying()) << "no decoder: playing goes off";
  // The plus turns each captureless lambda into a plain function pointer, giving the list one
  // element type. Resume sets playing first, so that each call has something to turn off.
  for (auto op : {+[](VideoPlayer& v) { v.Rewind(); }, +[](VideoPlayer& v) { v.SeekToFrame(3); }}) {
    p.Resume();
    op(p);
    EXPECT_FALSE(p.IsPlaying());
  }
  p.Close();
}

TEST_F(VideoPlayerTest, OpenAndCloseLeaveNoTextureBehind) {
  // Count live texture names before and after many players, as the win show
  // makes and destroys them around every game.
  auto liveTextures = [](unsigned upTo) {
    int n = 0;
    for (unsigned t = 1; t <= upTo; ++t) n += glIsTexture(t) ? 1 : 0;
    return n;
  };
  // The probe's texture name shows where names stand now. That texture goes with the probe's
  // destructor, before the first count is taken.
  unsigned highest = 0;
  {
    FFMPegPlayer probe;
    ASSERT_EQ(probe.Open(kMarker), 0);
    highest = probe.texture;
    probe.Close();
  }
  const int before = liveTextures(highest + 400);
  for (int i = 0; i < 100; ++i) {
    auto* p = new FFMPegPlayer;
    ASSERT_EQ(p->Open(kMarker), 0);
    p->Resume();
    p->Update(0.04f);
    highest = std::max(highest, p->texture);
    p->Pause();
    p->Close();
    delete p;
  }
  // One player reopened many times keeps one texture.
  FFMPegPlayer same;
  for (int i = 0; i < 20; ++i) {
    // Alternating clips redefine the one texture on each open; Close drops the decoder and keeps
    // the name.
    ASSERT_EQ(same.Open(i % 2 ? kMarker : kMarker40), 0);
    highest = std::max(highest, same.texture);
    same.Close();
  }
  // The reused player is still in scope and its texture outlives Close, which accounts for the one
  // above the earlier count.
  EXPECT_EQ(liveTextures(highest + 400), before + 1) << "only the reused player's texture is alive";
}

}  // namespace
