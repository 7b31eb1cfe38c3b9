// The loading screen on two engine windows under Xvfb, read back: the
// backgrounds, the progress image once loading has begun, the version text,
// the callback, and the teardown.
#include "engine/graphics/loading_screen.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/render_target.h"
#include "engine/testing/test_engine.h"

namespace {

namespace fs = std::filesystem;

// Kept at namespace scope because SetLoadingImages goes on referencing the list instead of copying
// it. With stretch 0 the width doesn't follow the progress, so the fixed box below holds for
// whatever percent a test sets.
const LoadingImage kImages[] = {{416, 97, 427, 825, 0, "Graphics\\Loading\\loading_txt.png"}};
// The image's box on screen: trunc of 427, 825, 416 and 97 times 1024 / 1440.
constexpr int kBoxX = 303, kBoxY = 586, kBoxW = 295, kBoxH = 68;
// The version text's cells: bottom-left corner at (6, 760).
constexpr int kTextX0 = 6, kTextX1 = 100, kTextY0 = 736, kTextY1 = 761;

// Screen indexes the callback received, in call order. It is a global because LoadingCallback is a
// plain function pointer, so the lambda that fills it cannot capture the fixture.
std::vector<int> Calls;

struct Screen {
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  // Four bytes per pixel, rows w pixels apart: At(2, 1) on a 1024-pixel-wide screen is byte (1024
  // + 2) * 4 = 4104. There is no bounds check, so callers keep x below w and y below h.
  const uint8_t* At(int x, int y) const { return &px[(static_cast<size_t>(y) * w + x) * 4]; }
  // Near-black counts as black: each colour channel may reach 7. The fourth byte is ignored.
  bool Black(int x, int y) const { return At(x, y)[0] < 8 && At(x, y)[1] < 8 && At(x, y)[2] < 8; }
};

Screen Read(int screen) {
  Screen s;
  s.px = ReadScreen(screen, s.w, s.h);
  return s;
}

// Half-open: x1 and y1 lie outside, so a box is passed as start and start plus size, and 0, 0, 0,
// 0 holds no pixel at all.
bool InRect(int x, int y, int x0, int y0, int x1, int y1) { return x >= x0 && x < x1 && y >= y0 && y < y1; }

// Pixels that differ between two readings, inside and outside a rectangle.
struct Diff {
  int inside = 0, outside = 0;
};
// Walks a's size and reads b at the same positions, so both readings must have the same
// dimensions. A pixel differs when its three channel differences add up to more than 6: 2 in each
// channel is still equal, 3, 2 and 2 is not.
Diff Compare(const Screen& a, const Screen& b, int x0, int y0, int x1, int y1) {
  Diff d;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) {
      const uint8_t* p = a.At(x, y);
      const uint8_t* q = b.At(x, y);
      const bool differs = std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 6;
      if (differs) ++(InRect(x, y, x0, y0, x1, y1) ? d.inside : d.outside);
    }
  return d;
}

class LoadingScreenTest : public ::testing::Test {
 protected:
  // The picture paths in the tests are relative, so the working directory moves to the folder
  // named by GAME_DATA_DIR, which must be set. Percent and progress are globals that outlive a
  // test; at percent 0 no progress image is drawn until a test raises it.
  void SetUp() override {
    ASSERT_TRUE(engine_.ok());
    old_ = fs::current_path();
    fs::current_path(std::getenv("GAME_DATA_DIR"));
    Calls.clear();
    SetLoadingCallback([](int screen) { Calls.push_back(screen); });
    LoadingPercent = 0;
    LoadingProgress = 0.0f;
  }
  // Runs while engine_ still exists, so the textures and font are freed before the engine goes. It
  // also runs after tests that have already ended the loading screen, so ending twice has to work.
  void TearDown() override {
    EndLoadingScreen();
    SetLoadingCallback(nullptr);
    LoadingPercent = 0;
    fs::current_path(old_);
  }

  // Built before SetUp and destroyed after TearDown, with two screens to match the two
  // backgrounds.
  ScopedTestEngine engine_{2};
  fs::path old_;
};

TEST_F(LoadingScreenTest, BackgroundsImageAndVersionText) {
  SetLoadingImages(kImages, 1);
  EXPECT_TRUE(LoadingActive);
  AddLoadingBackground("Graphics\\Loading\\Loading.png");
  AddLoadingBackground("Graphics\\Loading\\Loading.png");
  DrawLoadingScreen();
  // Baseline readings with neither text nor progress image, against which the later ones are
  // compared.
  const Screen plain0 = Read(0), plain1 = Read(1);
  EXPECT_EQ(Calls, (std::vector<int>{0, 1})) << "the callback runs once per screen";
  // The 1440 x 1080 background fills each 1024 x 768 window.
  for (const Screen* s : {&plain0, &plain1})
    for (auto [x, y] : {std::pair{2, 2}, {1021, 2}, {512, 384}, {2, 765}, {1021, 765}})
      EXPECT_FALSE(s->Black(x, y)) << "background at " << x << "," << y;

  SetLoadingText("1.0.15", 6, 760);
  DrawLoadingScreen();
  const Screen text0 = Read(0);
  const Diff text = Compare(text0, plain0, kTextX0, kTextY0, kTextX1, kTextY1);
  EXPECT_GT(text.inside, 40) << "the version text at the bottom-left corner";
  EXPECT_EQ(text.outside, 0) << "and nothing else changed";
  // The empty rectangle makes every differing pixel count as outside, so zero means that screen 1
  // is unchanged.
  const Diff none = Compare(Read(1), plain1, 0, 0, 0, 0);
  EXPECT_EQ(none.outside, 0) << "the text is on screen 0 only";

  // With the percent at 0 the image is not drawn; from 1 on it is, in its box.
  LoadingPercent = 1;
  LoadingProgress = 0.01f;
  DrawLoadingScreen();
  // Compared with text0 and not plain0, because the version text is already on screen and would
  // otherwise count as a change outside the box.
  const Diff image = Compare(Read(0), text0, kBoxX, kBoxY, kBoxX + kBoxW, kBoxY + kBoxH);
  // The box has 295 * 68 = 20060 pixels, and more than 10030 must change. The rest may be pixels
  // that happen to match the background.
  EXPECT_GT(image.inside, kBoxW * kBoxH / 2) << "the progress image fills its box";
  EXPECT_EQ(image.outside, 0) << "and stays in it";
}

TEST_F(LoadingScreenTest, MissingBackgroundKeepsImageAndText) {
  SetLoadingImages(kImages, 1);
  // The failed picture still takes the place of screen 0, so the next one goes to screen 1 and
  // doesn't move up.
  AddLoadingBackground("Graphics\\Loading\\Missing.png");
  AddLoadingBackground("Graphics\\Loading\\Loading.png");
  SetLoadingText("1.0.15", 6, 760);
  LoadingPercent = 5;
  DrawLoadingScreen();
  const Screen s0 = Read(0), s1 = Read(1);
  // The point (512, 100) is clear of both the image box, which starts at y 586, and the text, so
  // only a background could light it.
  EXPECT_TRUE(s0.Black(512, 100)) << "no background on screen 0";
  EXPECT_FALSE(s1.Black(512, 100)) << "screen 1 has its own";
  int lit = 0, litText = 0;
  // Without a background, any lit pixel here comes from the image. Leaving out 4 pixels on each
  // side keeps the edges out of the count: 287 * 60 = 17220 pixels, of which over 8610 must be
  // lit.
  for (int y = kBoxY + 4; y < kBoxY + kBoxH - 4; ++y)
    for (int x = kBoxX + 4; x < kBoxX + kBoxW - 4; ++x) lit += s0.Black(x, y) ? 0 : 1;
  for (int y = kTextY0; y < kTextY1; ++y)
    for (int x = kTextX0; x < kTextX1; ++x) litText += s0.Black(x, y) ? 0 : 1;
  EXPECT_GT(lit, (kBoxW - 8) * (kBoxH - 8) / 2) << "the image is drawn all the same";
  EXPECT_GT(litText, 40) << "so is the text";
  EXPECT_EQ(Calls, (std::vector<int>{0, 1}))
      << "the callback runs for the screen whose background failed too";
}

TEST_F(LoadingScreenTest, ThirdBackgroundIsRefusedAndNeverDrawn) {
  SetLoadingImages(kImages, 1);
  for (int i = 0; i < 3; ++i) AddLoadingBackground("Graphics\\Loading\\Loading.png");
  DrawLoadingScreen();
  // Two calls, not three: the refused picture adds no screen to the drawing.
  EXPECT_EQ(Calls, (std::vector<int>{0, 1}));
}

TEST_F(LoadingScreenTest, CentredText) {
  // A count of 0 still makes the loading screen active. With no images and no backgrounds, only
  // the text can light a pixel.
  SetLoadingImages(kImages, 0);
  SetLoadingText("1.0.15", 6, 400);
  DrawLoadingScreen();
  const Screen left = Read(0);
  SetLoadingText("1.0.15", -1, 400);
  DrawLoadingScreen();
  const Screen centred = Read(0);
  // Starting values that any lit pixel replaces. If none is found maxX stays -1, which the
  // assertion after the loop catches before the midpoint is used.
  int minX = 1024, maxX = -1;
  for (int y = 380; y < 400; ++y)
    for (int x = 0; x < 1024; ++x)
      if (!centred.Black(x, y)) minX = std::min(minX, x), maxX = std::max(maxX, x);
  ASSERT_GE(maxX, 0) << "text drawn";
  EXPECT_NEAR((minX + maxX) / 2, 512, 12) << "centred on the window";
  // The same text placed at x 6 doesn't reach the middle, so the centring above comes from the
  // negative x.
  EXPECT_TRUE(left.Black(512, 392));
}

TEST_F(LoadingScreenTest, EndFreesEverythingAndCallsBackOnce) {
  SetLoadingImages(kImages, 1);
  AddLoadingBackground("Graphics\\Loading\\Loading.png");
  SetLoadingText("1.0.15", 6, 760);
  DrawLoadingScreen();
  // Drops the 0 and 1 of the drawing, so that only the call made by the ending is left to compare.
  Calls.clear();
  EndLoadingScreen();
  EXPECT_FALSE(LoadingActive);
  EXPECT_EQ(Calls, (std::vector<int>{-1}));
  Calls.clear();
  // The callback runs for each screen that is drawn, so an empty list shows that the call returned
  // without drawing.
  DrawLoadingScreen();
  EXPECT_TRUE(Calls.empty()) << "an ended loading screen draws nothing";
}

TEST_F(LoadingScreenTest, EntryPointShowsItWhileTheGameOpens) {
  // The engine's own start-up path: WinMain's set-up of the loading screen
  // is what players see before the game's first frame. Here it is run the
  // way WinMain runs it, then the game's opening ends it.
  SetLoadingImages(kImages, 1);
  for (int i = 0; i < GetScreenCount(); ++i) AddLoadingBackground("Graphics\\Loading\\Loading.png");
  DrawLoadingScreen();
  // The text is set after the first drawing, so it takes the second one to show it.
  SetLoadingText("1.0.15", 6, 760);
  DrawLoadingScreen();
  EXPECT_FALSE(Read(0).Black(512, 384));
  Calls.clear();
  // The engine's full ending, of which EndLoadingScreen is a part; the single -1 shows that it
  // reaches that part once.
  EndLoading();
  EXPECT_TRUE(EngineRunning);
  EXPECT_EQ(Calls, (std::vector<int>{-1}));
}

}  // namespace
