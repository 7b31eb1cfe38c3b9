// Pixels on demand: frames drawn with their pixels discarded, and a look at
// the screen that shows what the last frame would have shown.
#include "engine/testing/test_engine.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/render_target.h"
#include "engine/testing/standin/test_game.h"

namespace {

// What the window holds, without the look's repaint.
int WindowRed(int screen) {
  std::vector<std::uint8_t> rgba;
  int w = 0, h = 0;
  PlatformSync();
  if (!PlatformReadWindowPixels(GetRenderTargetWindow(screen), rgba, w, h) || rgba.empty()) return -1;
  return rgba[(static_cast<size_t>(h / 2) * static_cast<size_t>(w) + static_cast<size_t>(w / 2)) * 4];
}

}  // namespace

TEST(TestPixelsOnDemand, ALookShowsTheLastFrameDrawnAndOnlyThenPaintsAgain) {
  ScopedTestEngine engine(2);
  ASSERT_TRUE(engine.ok());
  ResetTestGame();
  // Each frame fills both screens with its own number (red) and the
  // screen's (green), from what its update counted.
  int frame = 0;
  TestGame.onUpdate = [&](WindowHandle, float, float) { ++frame; };
  TestGame.onDraw = [&] {
    for (int s = 0; s < 2; ++s) {
      SelectRenderTarget(s);
      glClearColor(static_cast<float>(frame * 10) / 255.0f, static_cast<float>(s), 0.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    SelectRenderTarget(0);
  };

  SetTestPixelsOnDemand(true);
  ASSERT_EQ(RunTestFrames(5), 5);
  EXPECT_EQ(TestGame.draws, 5);
  EXPECT_NE(WindowRed(0), 50) << "the frames' pixels are discarded";
  const TestPixel first = ReadScreenPixel(0, 512, 384);
  const TestPixel second = ReadScreenPixel(1, 512, 384);
  EXPECT_EQ(first.r, 50);
  EXPECT_EQ(first.g, 0);
  EXPECT_EQ(second.r, 50);
  EXPECT_EQ(second.g, 255);
  EXPECT_EQ(TestGame.draws, 6) << "painted once more for the first look, and not for the second";
  EXPECT_EQ(frame, 5) << "the repaint runs no update";

  ASSERT_EQ(RunTestFrames(3), 3);
  EXPECT_NE(WindowRed(0), 80) << "nor are the next frames' pixels written";
  EXPECT_EQ(ReadScreenPixel(0, 512, 384).r, 80);

  SetTestPixelsOnDemand(false);
  ASSERT_EQ(RunTestFrames(1), 1);
  const int draws = TestGame.draws;
  EXPECT_EQ(WindowRed(0), 90);
  EXPECT_EQ(ReadScreenPixel(0, 512, 384).r, 90);
  EXPECT_EQ(TestGame.draws, draws) << "frames drawn whole are looked at as they are";
}
