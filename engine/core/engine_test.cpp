// Start-up, windows, contexts, the frame loop and shutdown through the real
// X11/GLX layer on a private X server.
#include "engine/core/engine.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/frame.h"
#include "engine/render/render_target.h"
#include "engine/testing/standin/test_game.h"
#include "engine/testing/test_engine.h"

namespace {

// Two screens must get a window and a context each, the second window starting 1024 pixels to the
// right, one window width on. The aspect of 0.75 is 768 / 1024.
TEST(StartEngine, TwoScreensOpenSideBySideWithTheirOwnContexts) {
  ScopedTestEngine engine(2);
  ASSERT_TRUE(engine.ok());
  ASSERT_EQ(GetScreenCount(), 2);
  ASSERT_NE(FirstWindow, 0u);
  EXPECT_EQ(GetRenderTargetWindow(0), FirstWindow);
  struct Row {
    int screen, x, y;
  } rows[] = {{0, 0, 0}, {1, 1024, 0}};
  for (const Row& r : rows) {
    int x, y, w, h, border;
    ASSERT_TRUE(PlatformGetWindowGeometry(GetRenderTargetWindow(r.screen), x, y, w, h, border)) << r.screen;
    EXPECT_EQ(x, r.x) << "screen " << r.screen;
    EXPECT_EQ(y, r.y) << "screen " << r.screen;
    EXPECT_EQ(w, 1024) << "screen " << r.screen;
    EXPECT_EQ(h, 768) << "screen " << r.screen;
    EXPECT_EQ(border, 1) << "screen " << r.screen;
    EXPECT_NE(RenderTargets[r.screen].context, nullptr) << r.screen;
    EXPECT_EQ(RenderTargets[r.screen].index, r.screen);
    EXPECT_FLOAT_EQ(RenderTargets[r.screen].aspect, 0.75f);
  }
  EXPECT_NE(RenderTargets[0].context, RenderTargets[1].context);
  EXPECT_TRUE(LoaderContextCreated);
  EXPECT_NE(LoaderContext, nullptr);
  EXPECT_EQ(CurrentTarget, 0);
  EXPECT_EQ(GameState.current, 0);
}

// Window and design have the same 4:3 shape, so both scale factors come to about 0.711. Scaling is
// still on, because it depends on the sizes and not on the shape.
TEST(StartEngine, ScreenMetricsOfTheFixedParameters) {
  ScopedTestEngine engine(1);
  ASSERT_TRUE(engine.ok());
  EXPECT_EQ(ScreenMetrics.windowWidth, 1024);
  EXPECT_EQ(ScreenMetrics.windowHeight, 768);
  EXPECT_EQ(ScreenMetrics.designWidth, 1440);
  EXPECT_EQ(ScreenMetrics.designHeight, 1080);
  EXPECT_FLOAT_EQ(ScreenMetrics.aspect, 0.75f);
  EXPECT_FLOAT_EQ(ScreenMetrics.scaleX, 1024.0f / 1440.0f);
  EXPECT_FLOAT_EQ(ScreenMetrics.scaleY, 768.0f / 1080.0f);
  EXPECT_FLOAT_EQ(ScreenMetrics.pixelToViewX, 2.0f / 1024.0f);
  // 2 * 0.75 / 768 comes to the same as 2 / 1024.
  EXPECT_FLOAT_EQ(ScreenMetrics.pixelToViewY, 2.0f / 1024.0f);
  EXPECT_TRUE(ScreenMetrics.scaling);
}

// Paints part of screen 0 red and of screen 1 green, then reads one pixel inside and one outside
// the painted area of each. The colours show that the drawing reached its own screen, the black
// pixels that the rest was cleared.
TEST(RenderFrame, ClearsAndSwapsEveryScreen) {
  ScopedTestEngine engine(2);
  ASSERT_TRUE(engine.ok());
  // Draw a different colour on each screen through the game's draw hook.
  TestGame.onDraw = [] {
    for (int s = 0; s < 2; ++s) {
      SelectRenderTarget(s);
      // With texturing off, the colour set by glColor4f alone decides the pixels.
      glDisable(GL_TEXTURE_2D);
      glColor4f(s == 0 ? 1.0f : 0.0f, s == 1 ? 1.0f : 0.0f, 0.0f, 1.0f);
      // The quad runs from x -1 to 0 in a view 2 units wide, so column 100 of 1024 lies inside it
      // and column 900 outside.
      glBegin(GL_QUADS);
      glVertex3f(-1.0f, 0.0f, 1.0f);
      glVertex3f(0.0f, 0.0f, 1.0f);
      glVertex3f(0.0f, 0.75f, 1.0f);
      glVertex3f(-1.0f, 0.75f, 1.0f);
      glEnd();
      glEnable(GL_TEXTURE_2D);
    }
    SelectRenderTarget(0);
  };
  ASSERT_EQ(RunTestFrames(2), 2);
  TestPixel red = ReadScreenPixel(0, 100, 100);
  TestPixel black0 = ReadScreenPixel(0, 900, 700);
  TestPixel green = ReadScreenPixel(1, 100, 100);
  TestPixel black1 = ReadScreenPixel(1, 900, 700);
  EXPECT_EQ(red.r, 255);
  EXPECT_EQ(red.g, 0);
  EXPECT_EQ(green.g, 255);
  EXPECT_EQ(green.r, 0);
  EXPECT_EQ(black0.r + black0.g + black0.b, 0);
  EXPECT_EQ(black1.r + black1.g + black1.b, 0);
  // The draw hook runs once a frame, not once a screen: two frames give two draws although each
  // painted both screens.
  EXPECT_EQ(TestGame.draws, 2);
  ASSERT_EQ(TestGame.reelModes.size(), 2u);
  EXPECT_EQ(TestGame.reelModes[0], 0);
}

// Options are read at start-up, so each row starts an engine and stops it before the next. Two
// rotation bits together match no orientation and give 0. With ENGINE_DESIGNSIZE the design takes
// the window's 1024, which leaves nothing to scale.
TEST(StartEngine, OptionBitsForOrientationAndDesignSize) {
  struct Row {
    const char* name;
    std::uint32_t options;
    int orientation;
    int designWidth;
    bool scaling;
  } rows[] = {
      {"no bits", 0, 0, 1440, true},
      {"rotate 90", ENGINE_ROTATE90, 1, 1440, true},
      {"rotate 180", ENGINE_ROTATE180, 2, 1440, true},
      {"rotate 270", ENGINE_ROTATE270, 3, 1440, true},
      {"two rotations at once are unknown", ENGINE_ROTATE90 | ENGINE_ROTATE180, 0, 1440, true},
      {"design size is the window size", ENGINE_DESIGNSIZE, 0, 1024, false},
  };
  for (const Row& r : rows) {
    ASSERT_TRUE(StartTestEngine(1, r.options)) << r.name;
    EXPECT_EQ(EngineOrientation, r.orientation) << r.name;
    EXPECT_EQ(ScreenMetrics.designWidth, r.designWidth) << r.name;
    EXPECT_EQ(ScreenMetrics.scaling, r.scaling) << r.name;
    StopTestEngine();
  }
}

// The options stay 0, so two screens take the spanning path: screen 1 has no window and borrows
// screen 0's context.
TEST(StartEngine, WithoutMultiwindowTheScreensShareOneTallWindow) {
  ASSERT_TRUE(UsePrivateDisplay());
  ASSERT_TRUE(SetTestMonitors(1));
  EngineInitParams p;
  p.className = "Velmorant";
  p.title = "Velmorant";
  p.screens = 2;
  ASSERT_NE(StartEngine(p), 0u);
  EndLoading();
  EXPECT_EQ(EngineWindowCount, 1);
  EXPECT_EQ(RenderTargets[1].window, 0u);
  EXPECT_EQ(RenderTargets[1].context, RenderTargets[0].context);
  int x, y, w, h, b;
  ASSERT_TRUE(PlatformGetWindowGeometry(FirstWindow, x, y, w, h, b));
  // Two screens of the default height: 2 * 768.
  EXPECT_EQ(h, 1536);
  SelectRenderTarget(1);
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  // OpenGL counts viewport rows from the bottom of the window, so a start of 768 is the upper
  // half.
  EXPECT_EQ(vp[1], 768) << "screen 1 is the window's upper half";
  // The spanning window shows screen 0 below screen 1: a press in the lower
  // half is screen 0's row 10.
  ResetTestGame();
  EngineWndProc(FirstWindow, WM_LBUTTONDOWN, 0, MakeMouseLParam(5, 768 + 10));
  ASSERT_EQ(TestGame.clicks.size(), 1u);
  EXPECT_EQ(TestGame.clicks[0].y, 10);
  // Lets the button go at the same point, 768 + 10 = 778, so that the press does not stay open for
  // the frame that follows.
  EngineWndProc(FirstWindow, WM_LBUTTONUP, 0, MakeMouseLParam(5, 778));
  SelectRenderTarget(0);
  RunTestFrames(1);
  ShutdownEngine();
  // Shutdown has to close the one shared window as well, bringing the count back to 0.
  EXPECT_EQ(EngineWindowCount, 0);
}

}  // namespace
