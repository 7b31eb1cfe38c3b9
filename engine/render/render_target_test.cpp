// Render targets: the GL state every context starts with, sharing, the
// monitor table and its searches, window placement and the failure path.
#include "engine/render/render_target.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/frame.h"
#include "engine/testing/test_engine.h"

namespace {

TEST(InitOpenGL, EveryScreenStartsWithTheEngineState) {
  ScopedTestEngine engine(2);
  ASSERT_TRUE(engine.ok());
  for (int s = 0; s < 2; ++s) {
    // GL state belongs to a context, so each screen is queried with its own context current.
    // Selecting also sets the viewport and model-view matrix again, while the other values checked
    // below stay as InitOpenGL left them.
    SelectRenderTarget(s);
    ASSERT_EQ(CurrentTarget, s);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 0.0f) << s;
    EXPECT_EQ(clear[3], 0.5f) << s;
    GLfloat depthClear = 0;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depthClear);
    EXPECT_EQ(depthClear, 1.0f) << s;
    GLint v = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &v);
    EXPECT_EQ(v, GL_LEQUAL) << s;
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)) << s;
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << s;
    EXPECT_TRUE(glIsEnabled(GL_BLEND)) << s;
    glGetIntegerv(GL_SHADE_MODEL, &v);
    EXPECT_EQ(v, GL_SMOOTH) << s;
    glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &v);
    EXPECT_EQ(v, GL_NICEST) << s;
    glGetIntegerv(GL_BLEND_SRC, &v);
    EXPECT_EQ(v, GL_SRC_ALPHA) << s;
    glGetIntegerv(GL_BLEND_DST, &v);
    EXPECT_EQ(v, GL_ONE_MINUS_SRC_ALPHA) << s;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &v);
    EXPECT_EQ(v, 0) << s;
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], 0);
    EXPECT_EQ(vp[1], 0);
    EXPECT_EQ(vp[2], 1024);
    EXPECT_EQ(vp[3], 768);
    GLfloat m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_FLOAT_EQ(m[0], 1.0f) << "x from -1 to 1";
    // The y scale is 2 divided by the height of the range: 2 / (0.75 + 0.75) = 1.333. The range is
    // symmetric, so the y translation in m[13] is 0.
    EXPECT_FLOAT_EQ(m[5], 1.0f / 0.75f) << "y from -aspect to aspect";
    EXPECT_FLOAT_EQ(m[13], 0.0f);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // In a 4 by 4 matrix stored as 16 values the diagonal sits at 0, 5, 10 and 15, the multiples
    // of 5.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f) << "model-view " << i;
    GLint depthBits = 0, stencilBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    // Lower bounds, since the chosen visual may offer more bits than needed.
    EXPECT_GE(depthBits, 16);
    EXPECT_GE(stencilBits, 8);
    GLint doubleBuffer = 0;
    glGetIntegerv(GL_DOUBLEBUFFER, &doubleBuffer);
    EXPECT_TRUE(doubleBuffer);
  }
  SelectRenderTarget(0);
}

TEST(RenderTarget, TexturesAreSharedWithScreen0AndTheLoader) {
  ScopedTestEngine engine(2);
  ASSERT_TRUE(engine.ok());
  SelectRenderTarget(0);
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  const std::uint8_t texel[4] = {255, 0, 0, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  // Completes the upload in this context before another one looks at the texture.
  glFinish();
  SelectRenderTarget(1);
  EXPECT_TRUE(glIsTexture(tex));
  // Switches context behind the back of SelectRenderTarget, leaving CurrentTarget at 1. The next
  // selection must therefore compare the real current context to get back to screen 0.
  ASSERT_TRUE(PlatformMakeCurrent(FirstDC, LoaderContext));
  EXPECT_TRUE(glIsTexture(tex));
  SelectRenderTarget(0);
  EXPECT_EQ(PlatformCurrentContext(), RenderTargets[0].context);
  glDeleteTextures(1, &tex);
}

TEST(RenderTarget, InvalidIndexesAreIgnored) {
  ScopedTestEngine engine(2);
  ASSERT_TRUE(engine.ok());
  // Starts from screen 1, so that an invalid index falling back to screen 0 would show. With two
  // screens, 2 is the first index past the end.
  SelectRenderTarget(1);
  for (int i : {-1, 2, 99}) {
    SelectRenderTarget(i);
    EXPECT_EQ(CurrentTarget, 1) << i;
    EXPECT_EQ(GetRenderTargetWindow(i), FirstWindow) << i;
  }
  SelectRenderTarget(0);
}

TEST(RenderTarget, SwapControlIsReportedOnlyWithAnEntryPoint) {
  ScopedTestEngine engine(2);
  ASSERT_TRUE(engine.ok());
  // Software GLX on Xvfb lists no swap-control extension for the screen
  // (its entry points still resolve to stubs): swap control is then off and
  // setting the interval must not call through anything.
  bool listed =
      PlatformGLExtensionListed("GLX_EXT_swap_control") || PlatformGLExtensionListed("GLX_MESA_swap_control");
  EXPECT_EQ(InitSwapControl(), listed);
  // Screen 1 is selected because the interval loop starts at screen 0; a missing restore would
  // leave another context current.
  SelectRenderTarget(1);
  SetSwapInterval(true);
  EXPECT_EQ(CurrentTarget, 1) << "the selected target stays selected";
  SetSwapInterval(false);
  SelectRenderTarget(0);
  // Draws and swaps after the changes, to show that frames still run.
  RunTestFrames(2);
}

TEST(StartEngine, HiddenCursorIsRestoredAtShutdown) {
  // The display count is a running total, so the test compares against its value at the start.
  // Each of the two targets hides the cursor once, which lowers it by 2, and each release raises
  // it by 1.
  int before = CursorDisplayCount();
  ASSERT_TRUE(StartTestEngine(2, ENGINE_HIDECURSOR));
  EXPECT_EQ(CursorDisplayCount(), before - 2);
  EXPECT_TRUE(RenderTargets[1].hideCursor);
  StopTestEngine();
  EXPECT_EQ(CursorDisplayCount(), before);
}

TEST(StartEngine, FullScreenCannotChangeTheModeAndStartUpGivesUp) {
  // No display mode is offered, so the search returns -1 and the first window is not created; the
  // checks below look for anything the failed start left behind.
  EXPECT_FALSE(StartTestEngine(2, ENGINE_FULLSCREEN));
  EXPECT_EQ(FirstWindow, 0u);
  EXPECT_EQ(RenderTargets, nullptr) << "the failed start was released";
  EXPECT_EQ(EngineWindowCount, 0);
  EXPECT_FALSE(LoaderContextCreated);
}

TEST(StartEngine, WindowPlacement) {
  // x0, y0 is the expected corner of screen 0's window and x1, y1 that of screen 1. Monitors are
  // 1024 by 768, so a step to the right adds 1024 and a step down adds 768. Placing up puts screen
  // 0 at 768 and screen 1 above it at 0.
  struct Row {
    const char* name;
    int monitors;
    std::uint32_t options;
    int x0, y0, x1, y1;
  } rows[] = {
      {"automatic, one monitor: both at its corner", 1, 0, 0, 0, 0, 0},
      {"automatic, two monitors: one each", 2, 0, 0, 0, 1024, 0},
      {"right", 2, ENGINE_PLACE_RIGHT, 0, 0, 1024, 0},
      {"down", 2, ENGINE_PLACE_DOWN, 0, 0, 0, 768},
      {"up", 2, ENGINE_PLACE_UP, 0, 768, 0, 0},
      {"start on monitor 1", 2, ENGINE_PLACE_RIGHT | ENGINE_STARTMON1, 1024, 0, 2048, 0},
      {"start on monitor 2 passes monitors 0 and 1", 2, ENGINE_PLACE_RIGHT | ENGINE_STARTMON2, 2048, 0, 3072,
       0},
      {"start on monitor 0 moves nowhere", 2, ENGINE_PLACE_RIGHT | ENGINE_STARTMON0, 0, 0, 1024, 0},
      {"down from monitor 1 moves by its height", 2, ENGINE_PLACE_DOWN | ENGINE_STARTMON1, 0, 768, 0, 1536},
  };
  for (const Row& r : rows) {
    // Each row gets its own display, so monitor arrangements do not carry over from the row
    // before.
    ASSERT_TRUE(UsePrivateDisplay());
    ASSERT_TRUE(StartTestEngine(2, r.options)) << r.name;
    if (r.monitors == 1) {
      // The engine must be stopped before the monitors are rearranged, since windows are placed at
      // start-up.
      StopTestEngine();
      SetTestMonitors(1);
      // StartTestEngine splits the display for two screens; this row wants
      // the single monitor, so start directly.
      EngineInitParams p;
      p.className = "Velmorant";
      p.title = "Velmorant";
      p.options = ENGINE_MULTIWINDOW | r.options;
      p.screens = 2;
      ASSERT_NE(StartEngine(p), 0u) << r.name;
    }
    int x, y, w, h, b;
    ASSERT_TRUE(PlatformGetWindowGeometry(GetRenderTargetWindow(0), x, y, w, h, b)) << r.name;
    EXPECT_EQ(x, r.x0) << r.name;
    EXPECT_EQ(y, r.y0) << r.name;
    ASSERT_TRUE(PlatformGetWindowGeometry(GetRenderTargetWindow(1), x, y, w, h, b)) << r.name;
    EXPECT_EQ(x, r.x1) << r.name;
    EXPECT_EQ(y, r.y1) << r.name;
    // Stopped inside the loop, so the next row starts with no engine running.
    StopTestEngine();
  }
}

// --- The monitor table without a display ---

class MonitorTableTest : public ::testing::Test {
 protected:
  // The table is global and also used by the engine, so it is emptied before each test and again
  // after it.
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  static void Clear() {
    for (auto& row : MonitorTable) row = MonitorRow{};
    HighestMonitorIndex = -1;
  }
  // Takes a size and builds the exclusive edges the platform reports, so the tests pass through
  // the same subtraction of 1 as real monitors do.
  static void Add(int index, int left, int top, int width, int height, const std::string& name = "M") {
    PlatformMonitor m;
    m.left = left;
    m.top = top;
    m.right = left + width;
    m.bottom = top + height;
    m.name = name;
    MonitorEnumProc(m, index);
  }
};

TEST_F(MonitorTableTest, FindScreen) {
  Add(0, 0, 0, 1024, 768);
  Add(1, 1024, 0, 1024, 768);
  Add(2, 0, 0, 2048, 768);  // overlaps both
  struct Row {
    int x, y, expected;
  } rows[] = {{0, 0, 0},    {1023, 767, 0}, {1024, 0, 1},    {2047, 767, 1},
              {2048, 0, 0}, {-1, 0, 0},     {5000, 5000, 0}, {100, 768, 0}};
  // (1024, 0) lies in monitors 1 and 2 and the lower index wins. (2048, 0) is one pixel past the
  // last column, 2047, and (100, 768) one row below the last, 767, so both get the fallback 0.
  for (const Row& r : rows) EXPECT_EQ(FindScreen(r.x, r.y), r.expected) << r.x << "," << r.y;
  EXPECT_EQ(HighestMonitorIndex, 2);
  EXPECT_EQ(MonitorTable[1].right, 2047) << "right is inclusive";
  EXPECT_EQ(MonitorWidth(1), 1024);
  EXPECT_EQ(MonitorHeight(1), 768);
}

TEST_F(MonitorTableTest, RowsNeverRecordedAreSkipped) {
  // A gap before the first real monitor holds zeros that would contain the
  // origin.
  Add(1, 0, 0, 1024, 768);
  EXPECT_FALSE(MonitorTable[0].valid);
  // The answer must be 1: row 0 is all zeros and would hold the point (0, 0) if its valid flag
  // were not tested.
  EXPECT_EQ(FindScreen(0, 0), 1);
  EXPECT_EQ(MonitorWidth(0), 0);
}

TEST_F(MonitorTableTest, DevicesPastTheThirdAndLongNamesAreBounded) {
  // Index 3 is the first outside a table of three, so the call must leave no trace; FindScreen
  // then gives its fallback 0.
  Add(3, 0, 0, 800, 600);
  EXPECT_EQ(HighestMonitorIndex, -1);
  EXPECT_EQ(FindScreen(0, 0), 0);
  std::string longName(100, 'N');
  Add(0, 0, 0, 800, 600, longName);
  // The field holds 32 characters including the closing zero, so 31 of the 100 remain.
  EXPECT_EQ(std::strlen(MonitorTable[0].deviceName), 31u);
  EXPECT_EQ(HighestMonitorIndex, 0);
}

TEST(ChooseFullscreenMode, SmallestPassingModeAndExactMatchEndsTheWalk) {
  using M = DisplayMode;
  // Expected is an index into modes, or -1. In the first row 1280 by 1024 is taken, then replaced
  // by the exact mode at index 1, where the walk stops before the equal one at index 2.
  struct Row {
    const char* name;
    std::vector<DisplayMode> modes;
    int expected;
  } rows[] = {
      {"larger then exact ends on the exact",
       {M{1280, 1024, 32, true}, M{1024, 768, 32, true}, M{1024, 768, 32, true}},
       1},
      {"too small and 16-bit modes are passed over",
       {M{800, 600, 32, true}, M{1024, 768, 16, true}, M{1152, 864, 32, true}},
       2},
      {"a mode that fails the test change is passed over",
       {M{1024, 768, 32, false}, M{1280, 800, 32, true}},
       1},
      {"smaller on one axis only does not replace", {M{1280, 1024, 32, true}, M{1600, 900, 32, true}}, 0},
      {"smaller on both axes replaces", {M{1600, 1200, 32, true}, M{1280, 1024, 32, true}}, 1},
      {"nothing passes", {M{640, 480, 32, true}}, -1},
      {"no modes at all", {}, -1},
  };
  // All rows ask for 1024 by 768, so 1152 by 864 counts as an excess of 128 and 96.
  for (const Row& r : rows) EXPECT_EQ(ChooseFullscreenMode(r.modes, 1024, 768), r.expected) << r.name;
}

}  // namespace
