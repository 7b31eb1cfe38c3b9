/*
 * Runs short drawing recipes on a white screen and samples one pixel in each of three places: the
 * left rectangle, the right one and outside both. Comparing the three with the expected colours
 * shows where a fill or a mask took effect. The helpers take screen pixels and convert them to GL
 * units just before calling the shapes.
 */
#include "engine/graphics/shapes.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "engine/core/frame.h"
#include "engine/graphics/sprites.h"
#include "engine/render/render_target.h"
#include "engine/testing/standin/test_game.h"
#include "engine/testing/test_engine.h"

namespace {

// The engine is started by the first caller and stays up until the program exits.
bool SharedEngine() {
  static ScopedTestEngine* engine = new ScopedTestEngine(1);
  return engine->ok();
}

struct Rgb {
  int r, g, b;
};

// Three steps per channel are allowed for rounding in blending and readback.
bool Near(const TestPixel& p, const Rgb& want) {
  return std::abs(p.r - want.r) <= 3 && std::abs(p.g - want.g) <= 3 && std::abs(p.b - want.b) <= 3;
}

// A rectangle in screen pixels, as the shapes take it in GL units.
struct Rect {
  float x0, y0, x1, y1;
  void ToGL() {
    ScreenToGL(x0, y0);
    ScreenToGL(x1, y1);
  }
};

// The rectangle is passed by value, so converting it leaves the shared constants in pixels.
void Fill(Rect r, float red, float green, float blue, float alpha) {
  r.ToGL();
  DrawFilledRect(r.x0, r.y0, r.x1, r.y1, red, green, blue, alpha);
}

void Mask(int32_t reference, Rect r) {
  r.ToGL();
  // The mask takes top and bottom before left and right, hence the y values first.
  BeginStencilMask(reference, r.y0, r.y1, r.x0, r.x1);
}

constexpr Rect kWhole{0, 0, 1024, 768};
constexpr Rect kLeft{100, 100, 300, 300};
constexpr Rect kRight{600, 100, 800, 300};
// Inside kLeft, inside kRight, and in neither.
constexpr int kInLeft[2] = {200, 200}, kInRight[2] = {700, 200}, kOutside[2] = {450, 500};

TEST(Shapes, FillsAndMasksWhereTheyAreTold) {
  ASSERT_TRUE(SharedEngine());
  SelectRenderTarget(0);
  // The darkened grey is white under black at 0.75: 255 x 0.25 = 63.75, rounded to 64.
  const Rgb white{255, 255, 255}, red{255, 0, 0}, green{0, 255, 0}, darkened{64, 64, 64};
  const struct {
    const char* what;
    std::function<void()> draw;
    Rgb left, right, outside;
  } rows[] = {
      {"a filled rectangle covers its own area only", [] { Fill(kLeft, 1, 0, 0, 1); }, red, white, white},
      {"the dim overlay's black at three quarters darkens what is under it",
       [] { Fill(kWhole, 0, 0, 0, 0.75f); }, darkened, darkened, darkened},
      {"inside a mask drawing shows only in the mask",
       [] {
         Mask(1, kLeft);
         Fill(kWhole, 1, 0, 0, 1);
         EndStencilMask();
       },
       red, white, white},
      {"after the mask's end drawing shows everywhere again",
       [] {
         Mask(1, kLeft);
         EndStencilMask();
         Fill(kWhole, 0, 1, 0, 1);
       },
       green, green, green},
      {"a paused mask lets drawing through until the next mask begins",
       [] {
         // The two masks use different references, so the area marked 2 fails the test for 4 and
         // stays white.
         Mask(2, kLeft);
         PauseStencilMask();
         Fill(kRight, 0, 1, 0, 1);
         Mask(4, kRight);
         Fill(kWhole, 1, 0, 0, 1);
         EndStencilMask();
       },
       white, red, white},
      {"the mask's rectangle itself draws nothing",
       [] {
         Mask(1, kWhole);
         EndStencilMask();
       },
       white, white, white},
  };
  for (const auto& row : rows) {
    TestGame.onDraw = [&row] {
      glClearStencil(0);
      // The stencil is cleared each time because marks from an earlier row would otherwise
      // survive: ending a mask does not erase them.
      glClear(GL_STENCIL_BUFFER_BIT);
      Fill(kWhole, 1, 1, 1, 1);
      row.draw();
    };
    // Drawing happens only inside the frame, so the pixels are read after it has run.
    RunTestFrames(1);
    const TestPixel left = ReadScreenPixel(0, kInLeft[0], kInLeft[1]);
    const TestPixel right = ReadScreenPixel(0, kInRight[0], kInRight[1]);
    const TestPixel outside = ReadScreenPixel(0, kOutside[0], kOutside[1]);
    EXPECT_TRUE(Near(left, row.left)) << row.what << ": left " << left.r << "," << left.g << "," << left.b;
    EXPECT_TRUE(Near(right, row.right))
        << row.what << ": right " << right.r << "," << right.g << "," << right.b;
    EXPECT_TRUE(Near(outside, row.outside))
        << row.what << ": outside " << outside.r << "," << outside.g << "," << outside.b;
  }
  // The callback refers to a row of this function's table and must not outlive it.
  TestGame.onDraw = nullptr;
}

}  // namespace
