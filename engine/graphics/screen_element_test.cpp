/*
 * Checks where an element draws, which alpha its lamp yields and when an attachment gives way to
 * the sprite. Each test gets a fresh sprite table holding one white 100 by 80 sprite, while the
 * engine is started once and shared. Placement is read back from screen pixels after a test frame.
 * The lamp and attachment tests call Draw directly and then inspect the alpha and scale it left on
 * the shared sprite, so they need no pixels.
 */
#include "engine/graphics/screen_element.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/frame.h"
#include "engine/graphics/image_loaders.h"
#include "engine/graphics/sprite_anim.h"
#include "engine/graphics/sprites.h"
#include "engine/render/render_target.h"
#include "engine/testing/standin/test_game.h"
#include "engine/testing/test_engine.h"
#include "engine/video/video_player.h"

namespace {

constexpr int kCell = 12;

// One engine for every test of this program: starting it is the slow part.
bool SharedEngine() {
  // Built on the first call and kept until the program exits; later calls only report whether that
  // start succeeded.
  static ScopedTestEngine* engine = new ScopedTestEngine(1);
  return engine->ok();
}

class ScreenElementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SharedEngine());
    SelectRenderTarget(0);
    ASSERT_EQ(InitSprites(nullptr, 0, 202), 0);
    // 100 x 80 screen pixels.
    ASSERT_EQ(CreateSprite(kCell, 1, 141, 113, 0, 0, 0, 0, 1.0f, 1.0f), 1);
    // The expected positions below rest on this size: a cell centred on (400, 300) starts at 400 -
    // 50 = 350 and 300 - 40 = 260.
    ASSERT_EQ(GetSpriteWidth(kCell), 100);
    ASSERT_EQ(GetSpriteHeight(kCell), 80);
    const uint8_t white[4] = {255, 255, 255, 255};
    Sprite* s = GetSprite(kCell);
    // A single white texel makes any covered pixel bright, so reading the red channel is enough to
    // tell sprite from background.
    s->textures[0] = UploadTexture(white, 1, 1, GL_RGBA, GL_RGBA, GL_NEAREST, GL_NEAREST);
    s->loaded = 1;
    s->ownsTextures = 1;
  }
  void TearDown() override {
    // The callback may hold a reference to an element local to the test. Clearing it here also
    // covers a test that an ASSERT ended early.
    TestGame.onDraw = nullptr;
    FreeSprites();
  }
};

TEST_F(ScreenElementTest, ACentredCellSitsOnItsHome) {
  SpriteElement e(400, 300, 1, 1);
  EXPECT_EQ(e.reel, 1);
  EXPECT_EQ(e.lamp, LAMP_ON);
  e.SetSprite(kCell);
  EXPECT_FLOAT_EQ(e.drawX, 350.0f);
  EXPECT_FLOAT_EQ(e.drawY, 260.0f);
  e.offsetX = 5;
  e.offsetY = -3;
  TestGame.onDraw = [&e] { e.Draw(1.0f); };
  RunTestFrames(1);
  // The offsets move the corner from (350, 260) to (355, 257), and the far edges to x 455 and y
  // 337. The probes lie a pixel or two on either side of these edges.
  EXPECT_GT(ReadScreenPixel(0, 356, 258).r, 200) << "top-left corner at (355, 257)";
  EXPECT_LT(ReadScreenPixel(0, 353, 258).r, 50);
  EXPECT_LT(ReadScreenPixel(0, 356, 255).r, 50);
  EXPECT_GT(ReadScreenPixel(0, 454, 336).r, 200);
  EXPECT_LT(ReadScreenPixel(0, 456, 336).r, 50);
  TestGame.onDraw = nullptr;

  SpriteElement corner(400, 300, 0, 0);
  corner.SetSprite(kCell);
  EXPECT_FLOAT_EQ(corner.drawX, 400.0f) << "not centred: the home is the corner";
  EXPECT_FLOAT_EQ(corner.drawY, 300.0f);
}

TEST_F(ScreenElementTest, TheLampChoosesTheAlpha) {
  SpriteElement e(400, 300, 0, 1);
  e.SetSprite(kCell);
  // Each row sets the lamp, the dim level and the phase of blink channel 2, then compares the
  // alpha Draw leaves on the sprite with the one wanted. The given alphas differ from 0.4, so a
  // result of 0.4 can only come from the unlit level.
  const struct {
    const char* what;
    LampState lamp;
    float dim;
    uint8_t phaseA2;
    float given;
    float want;
  } rows[] = {
      {"on uses the alpha given", LAMP_ON, 1.0f, 0, 0.7f, 0.7f},
      {"off is 0.4 whatever is given", LAMP_OFF, 1.0f, 0, 1.0f, 0.4f},
      {"off is 0.4 also for a faint alpha", LAMP_OFF, 1.0f, 0, 0.1f, 0.4f},
      {"dim", LAMP_DIM, 0.2f, 0, 1.0f, 0.2f},
      {"blink, phase on", LAMP_BLINK | 2, 1.0f, 1, 0.9f, 0.9f},
      {"blink, phase off", LAMP_BLINK | 2, 1.0f, 0, 0.9f, 0.4f},
      {"inverted blink, phase on", LAMP_BLINK | LAMP_INVERT | 2, 1.0f, 1, 0.9f, 0.4f},
      {"inverted blink, phase off", LAMP_BLINK | LAMP_INVERT | 2, 1.0f, 0, 0.9f, 0.9f},
      {"blink wins over dim", LAMP_BLINK | LAMP_DIM | 2, 0.2f, 1, 0.9f, 0.9f},
      {"no timer behind channel 7", LAMP_BLINK | 7, 1.0f, 0, 0.6f, 0.6f},
  };
  for (const auto& r : rows) {
    // Index 2 is the channel number in the blink rows' lamp words. The phase is set by hand, so no
    // time has to pass.
    BlinkPhase.a[2] = r.phaseA2;
    e.lamp = r.lamp;
    e.dimAlpha = r.dim;
    e.Draw(r.given);
    EXPECT_FLOAT_EQ(GetSprite(kCell)->alpha, r.want) << r.what;
  }

  // A fade on channel 2 halfway up: 0.4 + 0.6 x 0.5.
  BlinkPhase.b[2] = 1;
  BlinkPhase.timerB[2].elapsed = BlinkPhase.timerB[2].duration * 0.5f;
  e.SetLampFade(2);
  EXPECT_EQ(e.lamp, 0x202u);
  e.Draw(1.0f);
  EXPECT_NEAR(GetSprite(kCell)->alpha, 0.7f, 1e-5f);

  // The setter replaces the whole lamp word. Were the fade bit left in, the fade would win over
  // the dim level.
  e.SetLampDim(0.2f);
  e.Draw(1.0f);
  EXPECT_FLOAT_EQ(GetSprite(kCell)->alpha, 0.2f);
  e.SetLampOn();
  e.Draw(0.5f);
  EXPECT_FLOAT_EQ(GetSprite(kCell)->alpha, 0.5f);

  // The element's scale reaches the sprite only while a scale flag is set.
  e.scale = 1.5f;
  // The scale is 1.5 but both flags are still 0, so Draw writes 1.0.
  e.Draw(1.0f);
  EXPECT_FLOAT_EQ(GetSprite(kCell)->scaleX, 1.0f);
  e.scaleFlagB = 1;
  e.Draw(1.0f);
  EXPECT_FLOAT_EQ(GetSprite(kCell)->scaleX, 1.5f);
  EXPECT_FLOAT_EQ(GetSprite(kCell)->scaleY, 1.5f);
}

// Values are moved off their defaults first, so that Reset has something to undo. Centring is lost
// as well: after Reset the element treats its home, now (0, 0), as a corner.
TEST_F(ScreenElementTest, AResetKeepsTheSymbolAndTheSprite) {
  SpriteElement e(400, 300, 2, 1);
  e.SetSprite(kCell);
  e.SetSymbol(5);
  e.SetLampDim(0.2f);
  e.offsetX = 3;
  e.Reset();
  EXPECT_EQ(e.GetSymbol(), 5);
  EXPECT_EQ(e.sprite, kCell);
  EXPECT_EQ(e.lamp, LAMP_ON);
  EXPECT_FLOAT_EQ(e.dimAlpha, 1.0f);
  EXPECT_FLOAT_EQ(e.fadeMinimum, 0.4f);
  EXPECT_EQ(e.centred, 0);
  EXPECT_EQ(e.reel, 0);
  EXPECT_FLOAT_EQ(e.offsetX, 0.0f);
  EXPECT_EQ(e.GetAttachment(), nullptr);
}

TEST_F(ScreenElementTest, AFinishedAnimationIsDetachedAndTheSpriteDrawnInTheSameCall) {
  ASSERT_EQ(CreateSprite(40, 1, 71, 71, 0, 0, 0, 0, 1.0f, 1.0f), 1);  // 50 x 50
  SpriteAnim anim(40, 1, 0.04f, ANIM_VISIBLE | ANIM_RUNNING, 0);
  SpriteElement e(400, 300, 0, 1);
  e.SetSprite(kCell);
  e.SetAnim(&anim);
  EXPECT_EQ(e.GetAttachment(), &anim);
  // The frame is 50 wide, so the corner is 400 - 25 = 375, against 350 for the cell's own sprite.
  EXPECT_FLOAT_EQ(e.drawX, 375.0f) << "centred on the animation's frame";
  // Zero is a marker: Draw would overwrite it with 0.8 if it reached the sprite.
  GetSprite(kCell)->alpha = 0.0f;
  e.Draw(0.8f);
  EXPECT_EQ(e.GetAttachment(), &anim);
  EXPECT_FLOAT_EQ(GetSprite(kCell)->alpha, 0.0f) << "the cell's own sprite is not drawn meanwhile";
  // The flag is set by hand in place of running the animation to its end.
  anim.SetFlags(anim.GetFlags() | ANIM_FINISHED);
  e.Draw(0.8f);
  EXPECT_EQ(e.GetAttachment(), nullptr);
  EXPECT_FLOAT_EQ(e.drawX, 350.0f) << "recentred on its sprite";
  EXPECT_FLOAT_EQ(GetSprite(kCell)->alpha, 0.8f);
}

// Needs GAME_DATA_DIR to point at the game data, and fails without it, because a real clip is
// opened.
TEST_F(ScreenElementTest, AClipShowsWhilePlayingAndDropsOutWhenItStops) {
  const char* dir = std::getenv("GAME_DATA_DIR");
  ASSERT_NE(dir, nullptr);
  FFMPegPlayer player;
  ASSERT_EQ(player.Open((std::string(dir) + "/Graphics/Video/Q_0000.bik").c_str()), 0);
  player.Play(0);
  ASSERT_TRUE(player.IsPlaying());
  SpriteElement e(400, 300, 0, 1);
  e.SetSprite(kCell);
  e.SetVideo(&player);
  EXPECT_EQ(e.GetAttachment(), &player);
  EXPECT_FLOAT_EQ(e.drawX, 400.0f - static_cast<float>(player.GetWidth() / 2));
  e.Draw(0.5f);
  EXPECT_FLOAT_EQ(player.alpha, 0.5f) << "the clip gets the element's alpha";
  EXPECT_EQ(e.GetAttachment(), &player);
  // Draw asks only whether the clip is playing, so a pause detaches it just as its end would.
  player.Pause();
  e.Draw(0.5f);
  EXPECT_EQ(e.GetAttachment(), nullptr);
  EXPECT_FLOAT_EQ(e.drawX, 350.0f);

  // Dropping an animation drops a clip too.
  player.Play(0);
  e.SetVideo(&player);
  e.SetAnim(nullptr);
  EXPECT_EQ(e.GetAttachment(), nullptr);
  e.SetVideo(&player);
  e.ClearAttachments();
  EXPECT_EQ(e.GetAttachment(), nullptr);
}

}  // namespace
