// Animation timing and drawing: whole frame times per step with the rest carried, the three
// ways an animation ends, and mirrored drawing that leaves the shared sprite as it was.
#include "engine/graphics/sprite_anim.h"

#include <gtest/gtest.h>

#include "engine/graphics/image_loaders.h"
#include "engine/graphics/sprites.h"
#include "engine/render/render_target.h"
#include "engine/testing/standin/test_game.h"
#include "engine/testing/test_engine.h"

namespace {

// Every case plays 22 frames of 0.04 s. The large step of 0.98 s is 24 frames and 0.02 s over; 24
// frames in a loop of 22 end on frame 2. No sprites or engine are needed, since advancing touches
// only the timer, the frame and the flags.
TEST(SpriteAnimTiming, StepsWholeFramesAndCarriesTheRest) {
  const struct {
    const char* name;
    uint16_t flags;
    float step;
    int steps;
    int frame;
    uint16_t flagsAfter;
    float carried;
  } cases[] = {
      {"0.1 s from frame 0", ANIM_VISIBLE | ANIM_RUNNING, 0.1f, 1, 2, ANIM_VISIBLE | ANIM_RUNNING, 0.02f},
      {"exactly one frame time", ANIM_VISIBLE | ANIM_RUNNING, 0.04f, 1, 1, ANIM_VISIBLE | ANIM_RUNNING, 0.0f},
      {"ends hidden on frame 0", ANIM_VISIBLE | ANIM_RUNNING, 0.04f, 22, 0, ANIM_FINISHED, 0.0f},
      {"held on its last frame", ANIM_VISIBLE | ANIM_RUNNING | ANIM_HOLD, 0.04f, 22, 21,
       ANIM_VISIBLE | ANIM_HOLD | ANIM_FINISHED, 0.0f},
      {"loops without finishing", ANIM_VISIBLE | ANIM_RUNNING | ANIM_LOOP, 0.04f, 23, 1,
       ANIM_VISIBLE | ANIM_RUNNING | ANIM_LOOP, 0.0f},
      {"one large step past a loop's end", ANIM_VISIBLE | ANIM_RUNNING | ANIM_LOOP, 0.98f, 1, 2,
       ANIM_VISIBLE | ANIM_RUNNING | ANIM_LOOP, 0.02f},
      {"not running", ANIM_VISIBLE, 1.0f, 1, 0, ANIM_VISIBLE, 0.0f},
  };
  for (const auto& c : cases) {
    SpriteAnim a(38, 22, 0.04f, c.flags, 0);
    for (int i = 0; i < c.steps; ++i) a.Advance(c.step);
    EXPECT_EQ(a.currentFrame, c.frame) << c.name;
    EXPECT_EQ(a.GetFlags(), c.flagsAfter) << c.name;
    // The tolerance absorbs the rounding that subtracting frame times builds up.
    EXPECT_NEAR(a.frameTimer.elapsed, c.carried, 1e-3) << c.name;
  }
}

// Three steps end the three-frame animation and clear ANIM_RUNNING, so the further 0.5 s changes
// nothing. Putting the running flag back is enough to play it again.
TEST(SpriteAnimTiming, FinishedAnimationsStayFinished) {
  SpriteAnim a(38, 3, 0.04f, ANIM_VISIBLE | ANIM_RUNNING, 0);
  for (int i = 0; i < 3; ++i) a.Advance(0.04f);
  ASSERT_EQ(a.GetFlags(), ANIM_FINISHED);
  a.Advance(0.5f);
  EXPECT_EQ(a.currentFrame, 0);
  EXPECT_EQ(a.SetFlags(ANIM_VISIBLE | ANIM_RUNNING), ANIM_FINISHED);
  a.SetFrame(0);
  a.Advance(0.04f);
  EXPECT_EQ(a.currentFrame, 1);
}

TEST(SpriteAnimTiming, DefaultAnimationDoesNothing) {
  // The flags are set so that only the absent definition can stop Advance and Draw.
  SpriteAnim a;
  a.SetFlags(ANIM_VISIBLE | ANIM_RUNNING);
  a.Advance(1.0f);
  a.Draw();
  EXPECT_EQ(a.currentFrame, 0);
}

// Starts an engine for each test and fills two neighbouring slots, so that frame 1 of an animation
// from sprite 2 is sprite 3.
class SpriteAnimDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine.ok());
    SelectRenderTarget(0);
    ASSERT_EQ(InitSprites(nullptr, 0, 8), 0);
    // Frame sprites 2 and 3: 100 x 60 screen pixels, left half red, right half blue.
    const uint8_t px[] = {255, 0, 0, 255, 0, 0, 255, 255};
    // Both sprites share one texture of two texels; its unlike halves reveal a horizontal flip.
    const GLuint tex = UploadTexture(px, 2, 1, GL_RGBA, GL_RGBA, GL_NEAREST, GL_NEAREST);
    for (int id : {2, 3}) {
      ASSERT_EQ(CreateSprite(id, 1, 141, 85, 0, 0, 0, 0, 1, 1), 1);
      GetSprite(id)->textures[0] = tex;
      GetSprite(id)->loaded = 1;
    }
  }
  // This runs before the engine member is destroyed, so the sprites are freed while the engine is
  // still up.
  void TearDown() override { FreeSprites(); }
  ScopedTestEngine engine{1};
};

// Half of 100 by 60 is taken off: 300 - 50 = 250 and 200 - 30 = 170. GetPosition still gives the
// centre that was set, not the corner.
TEST_F(SpriteAnimDraw, CentredPositionUsesTheFirstFrame) {
  SpriteAnim a(2, 2, 0.04f, ANIM_CENTRED, 0);
  a.SetPosition(300, 200);
  EXPECT_FLOAT_EQ(a.drawX, 250);
  EXPECT_FLOAT_EQ(a.drawY, 170);
  int x = 0, y = 0;
  a.GetPosition(x, y);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 200);
}

TEST_F(SpriteAnimDraw, MirroredDrawingShiftsAndRestores) {
  // Static, so that the lambdas below can reach the animation without capturing anything.
  static SpriteAnim* anim = nullptr;
  SpriteAnim a(2, 2, 0.04f, ANIM_VISIBLE | ANIM_MIRROR_X, 40);
  anim = &a;
  a.SetPosition(200, 100);
  a.SetFrame(1);
  TestGame.onDraw = [] { anim->Draw(); };
  RunTestFrames(1);
  // Drawn at x 160 to 260, mirrored: blue on the left, red on the right.
  const TestPixel left = ReadScreenPixel(0, 170, 120);
  const TestPixel right = ReadScreenPixel(0, 250, 120);
  EXPECT_EQ(left.b, 255);
  EXPECT_EQ(right.r, 255);
  // Without the shift the sprite would reach x 300 and this pixel would be red.
  EXPECT_EQ(ReadScreenPixel(0, 265, 120).r, 0);
  EXPECT_EQ(GetSprite(3)->flipU, 0);

  // Dropping the mirror flag puts the sprite back at x 200 to 300, with its centre at 250.
  a.SetFlags(ANIM_VISIBLE);
  a.scaleOverride = 1;
  a.scaleOverrideX = 0.5f;
  // A scale unlike both 1 and the override shows that the sprite's own value comes back after the
  // draw.
  GetSprite(3)->scaleX = 2.0f;
  TestGame.onDraw = [] { anim->DrawTinted(1, 1, 1, 1); };
  RunTestFrames(1);
  // Half as wide about the centre: 225 to 275.
  EXPECT_EQ(ReadScreenPixel(0, 230, 120).r, 255);
  // This pixel would be red at the sprite's full width, so black proves the override was used.
  EXPECT_EQ(ReadScreenPixel(0, 215, 120).r, 0);
  EXPECT_FLOAT_EQ(GetSprite(3)->scaleX, 2.0f);
  anim = nullptr;
}

}  // namespace
