// The draw record as the sprites report to it: the on-window box of a picture's opaque texels
// through flips, scale and alpha, the alpha at a window pixel, and nothing kept while it is off.
#include "engine/render/draw_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/graphics/image_loaders.h"
#include "engine/graphics/sprites.h"
#include "engine/render/render_target.h"
#include "engine/testing/test_engine.h"

namespace {

// 8 x 8 texels, opaque in columns 1 to 3 of rows 1 to 3 only (row 0 at texture v = 0).
GLuint CornerTexture() {
  std::vector<uint8_t> px(8 * 8 * 4, 0);
  for (int y = 1; y <= 3; ++y)
    for (int x = 1; x <= 3; ++x) {
      uint8_t* p = &px[static_cast<size_t>(y * 8 + x) * 4];
      p[0] = p[1] = p[2] = p[3] = 255;
    }
  return UploadTexture(px.data(), 8, 8, GL_RGBA, GL_RGBA, GL_NEAREST, GL_NEAREST);
}

class DrawRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine.ok());
    SelectRenderTarget(0);
    ASSERT_EQ(InitSprites(nullptr, 0, 4), 0);
    ASSERT_EQ(CreateSprite(1, 1, 180, 180, 0, 0, 0, 0, 1.0f, 1.0f), 1);
    Sprite* s = GetSprite(1);
    s->textures[0] = CornerTexture();
    s->loaded = 1;
    s->ownsTextures = 1;
    SetSpritePosition(1, 100, 200);
  }
  void TearDown() override { FreeSprites(); }
  ScopedTestEngine engine{1};
};

TEST_F(DrawRecordTest, APicturesBoxIsWhereItsOpaqueTexelsLand) {
  const int w = GetSpriteWidth(1), h = GetSpriteHeight(1);
  ASSERT_GT(w, 100);
  // Texture v runs up the quad: texel rows 1 to 3 are the lower part of the picture.
  const float left = 100, top = 200, fw = static_cast<float>(w), fh = static_cast<float>(h);
  struct Row {
    const char* name;
    bool flip;
    float scale, alpha;
    float x0, y0, x1, y1;  // the expected box
  } rows[] = {
      {"as it is", false, 1, 1, left + fw / 8, top + fh / 2, left + fw / 2, top + fh * 7 / 8},
      {"flipped", true, 1, 1, left + fw / 2, top + fh / 2, left + fw * 7 / 8, top + fh * 7 / 8},
      {"doubled about its centre", false, 2, 1, left - fw / 4, top + fh / 2, left + fw / 2, top + fh * 5 / 4},
      {"faint: nothing shows", false, 1, 0.05f, 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    Sprite* s = GetSprite(1);
    s->flipU = r.flip ? 1 : 0;
    SetSpriteScale(1, r.scale, r.scale);
    SetSpriteAlpha(1, r.alpha);
    StartDrawRecord();
    DrawSpriteHome(1);
    const std::vector<DrawnItem> drawn = StopDrawRecord();
    ASSERT_EQ(drawn.size(), 1u) << r.name;
    EXPECT_EQ(drawn[0].kind, DrawnKind::Picture) << r.name;
    EXPECT_EQ(drawn[0].sprite, 1) << r.name;
    EXPECT_EQ(drawn[0].screen, 0) << r.name;
    const DrawnBox& b = drawn[0].box;
    EXPECT_NEAR(b.x0, r.x0, 1.5) << r.name;
    EXPECT_NEAR(b.y0, r.y0, 1.5) << r.name;
    EXPECT_NEAR(b.x1, r.x1, 1.5) << r.name;
    EXPECT_NEAR(b.y1, r.y1, 1.5) << r.name;
    if (r.alpha < 1) continue;
    const float cx = (r.x0 + r.x1) / 2, cy = (r.y0 + r.y1) / 2;
    EXPECT_EQ(DrawnAlphaAt(drawn[0], cx, cy), 255) << r.name << ": inside the opaque texels";
    EXPECT_EQ(DrawnAlphaAt(drawn[0], r.x1 + 4, cy), 0) << r.name << ": a clear texel beside them";
    EXPECT_EQ(DrawnAlphaAt(drawn[0], 5, 5), 0) << r.name << ": outside the picture";
  }
}

TEST_F(DrawRecordTest, ItKeepsNothingWhileOffAndHonoursAClip) {
  DrawSpriteHome(1);
  EXPECT_TRUE(StopDrawRecord().empty()) << "drawn before any record started";
  StartDrawRecord();
  SetDrawnClip({0, 0, 1024, 300});
  DrawSpriteHome(1);
  ClearDrawnClip();
  const std::vector<DrawnItem> drawn = StopDrawRecord();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].box.y1, 300) << "cut where the stencil cuts it";
  DrawSpriteHome(1);
  EXPECT_TRUE(StopDrawRecord().empty()) << "drawn after the record stopped";
}

}  // namespace
