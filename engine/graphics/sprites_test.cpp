// The sprite table on a running engine: sizes scaled from design pixels, quads read back from
// the window where they should be, flips, screens, enabling and the empty-slot rules.
#include "engine/graphics/sprites.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/graphics/image_loaders.h"
#include "engine/render/render_target.h"
#include "engine/testing/standin/test_game.h"
#include "engine/testing/test_engine.h"

namespace {

// A single texel gives the same colour wherever the quad samples it, so the tests can compare
// pixels exactly.
GLuint SolidTexture(uint8_t r, uint8_t g, uint8_t b) {
  const uint8_t px[4] = {r, g, b, 255};
  return UploadTexture(px, 1, 1, GL_RGBA, GL_RGBA, GL_NEAREST, GL_NEAREST);
}

// A sprite of `w` x `h` screen pixels (design sizes chosen so the scale truncates to them).
void MakeSprite(int id, unsigned designW, unsigned designH, GLuint texture) {
  // A failed ASSERT here returns from this helper only, not from the test that called it.
  ASSERT_EQ(CreateSprite(id, 1, designW, designH, 0, 0, 0, 0, 1.0f, 1.0f), 1);
  Sprite* s = GetSprite(id);
  s->textures[0] = texture;
  // Set by hand because these sprites have no SpriteDef row to load from. It lets the draw calls
  // accept the sprite and keeps EnableSprites from looking for an image. ownsTextures stays 0, so
  // freeing the sprite leaves the texture alone.
  s->loaded = 1;
}

bool IsColour(const TestPixel& p, int r, int g, int b) { return p.r == r && p.g == g && p.b == b; }

class SpritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine.ok());
    SelectRenderTarget(0);
    // Sixteen empty slots and no rows: each test creates the sprites it needs, with ids 0 to 15.
    ASSERT_EQ(InitSprites(nullptr, 0, 16), 0);
  }
  // Runs before the engine member is destroyed, so the sprites are freed while the engine still
  // exists.
  void TearDown() override { FreeSprites(); }
  // Two screens, which limits ActiveScreenMask to the values 0 to 3.
  ScopedTestEngine engine{2};
};

TEST_F(SpritesTest, DesignSizesScaleToTheWindow) {
  // The scale is 1024/1440, about 0.711, and results are cut, not rounded: 700 gives 497.8 and so
  // 497. The 1024 row equals the window width and must stay unscaled.
  const struct {
    unsigned design;
    int screen;
  } widths[] = {{1440, 1024}, {1024, 1024}, {200, 142}, {1000, 711}, {700, 497}, {20, 14}};
  for (const auto& c : widths) {
    // The position is the same for each width: 362 scales to 257.4 and 1415 to 1006.2.
    ASSERT_EQ(CreateSprite(1, 1, c.design, 100, 362, 1415, 0, 0, 1, 1), 1);
    EXPECT_EQ(GetSpriteWidth(1), c.screen) << c.design;
    int x = -1, y = -1;
    GetSpritePosition(1, &x, &y);
    EXPECT_EQ(x, 257) << c.design;
    EXPECT_EQ(y, 1006) << c.design;
    // CreateSprite refuses an occupied slot, so slot 1 must be emptied before the next pass.
    FreeSprite(1);
  }
  ASSERT_EQ(CreateSprite(1, 1, 100, 768, 0, 0, 0, 0, 1, 1), 1);
  EXPECT_EQ(GetSpriteHeight(1), 768);  // equal to the window height: unscaled
}

TEST_F(SpritesTest, DrawCoversExactlyItsScreenRectangle) {
  MakeSprite(2, 141, 71, SolidTexture(255, 255, 255));  // 100 x 50 screen pixels
  ASSERT_EQ(GetSpriteWidth(2), 100);
  ASSERT_EQ(GetSpriteHeight(2), 50);
  TestGame.onDraw = [] {
    DrawSprite(2, 0, 0);
    DrawSprite(2, 300, 200);
  };
  RunTestFrames(1);
  // Pairs of points on both sides of the edges: a sprite 100 pixels wide at 0 covers columns 0 to
  // 99, so column 100 is the first outside.
  const struct {
    int x, y;
    bool inside;
  } points[] = {{0, 0, true},     {99, 49, true},   {100, 0, false},   {0, 50, false},
                {300, 200, true}, {399, 249, true}, {299, 200, false}, {400, 249, false}};
  for (const auto& p : points) {
    const TestPixel px = ReadScreenPixel(0, p.x, p.y);
    EXPECT_EQ(IsColour(px, 255, 255, 255), p.inside) << p.x << "," << p.y;
  }
}

TEST_F(SpritesTest, FlipsMirrorTheTexture) {
  // Left half red, right half blue; rows: bottom green, top as given.
  const uint8_t px[] = {255, 0, 0, 255, 0, 0, 255, 255, 0, 255, 0, 255, 0, 255, 0, 255};
  const GLuint tex = UploadTexture(px, 2, 2, GL_RGBA, GL_RGBA, GL_NEAREST, GL_NEAREST);
  MakeSprite(3, 282, 282, tex);  // 200 x 200
  // Flipping V brings texture row 0 to the top, where the left texel is red; flipping U as well
  // brings its blue texel to the left. Flipping U alone changes nothing at the top, since both
  // texels of row 1 are green.
  const struct {
    uint8_t flipU, flipV;
    int leftTop[3];
  } cases[] = {{0, 0, {0, 255, 0}}, {1, 0, {0, 255, 0}}, {0, 1, {255, 0, 0}}, {1, 1, {0, 0, 255}}};
  for (const auto& c : cases) {
    GetSprite(3)->flipU = c.flipU;
    GetSprite(3)->flipV = c.flipV;
    TestGame.onDraw = [] { DrawSprite(3, 0, 0); };
    RunTestFrames(1);
    // Texture row 0 is the bottom: unflipped, the top row of the quad shows row 1 (green).
    const TestPixel p = ReadScreenPixel(0, 20, 20);
    EXPECT_TRUE(IsColour(p, c.leftTop[0], c.leftTop[1], c.leftTop[2]))
        << int(c.flipU) << int(c.flipV) << ": " << int(p.r) << "," << int(p.g) << "," << int(p.b);
  }
}

TEST_F(SpritesTest, EnabledSpritesDrawOnTheirOwnScreen) {
  MakeSprite(4, 141, 141, SolidTexture(255, 0, 0));
  MakeSprite(5, 141, 141, SolidTexture(0, 0, 255));
  // The screen is set before enabling because EnableSprites is what recomputes the mask.
  SetSpriteScreen(5, 1);
  SetSpritePosition(5, 500, 300);
  EnableSprites(4, true);
  EnableSprites(5, true);
  // Sprite 4 keeps the default screen 0 and gives bit value 1; sprite 5 on screen 1 gives 2.
  EXPECT_EQ(ActiveScreenMask, 3);
  // The callback draws nothing, so the colours read back cannot come from the test's own draw
  // calls.
  TestGame.onDraw = [] {};
  RunTestFrames(1);
  EXPECT_TRUE(IsColour(ReadScreenPixel(0, 10, 10), 255, 0, 0));
  EXPECT_FALSE(IsColour(ReadScreenPixel(0, 510, 310), 0, 0, 255));
  EXPECT_TRUE(IsColour(ReadScreenPixel(1, 510, 310), 0, 0, 255));
  EXPECT_FALSE(IsColour(ReadScreenPixel(1, 10, 10), 255, 0, 0));
}

TEST_F(SpritesTest, ScreenMaskFollowsEnabledSprites) {
  // These sprites have neither a texture nor a SpriteDef row. The mask depends on the enabled flag
  // and the screen, not on whether an image is loaded.
  for (int id = 0; id < 4; ++id) ASSERT_EQ(CreateSprite(id, 1, 10, 10, 0, 0, 0, 0, 1, 1), 1);
  GetSprite(3)->screen = 3;  // no such screen on two
  GetSprite(2)->screen = 1;
  EnableSprites(kAllSprites, false);
  EXPECT_EQ(ActiveScreenMask, 0);
  EnableSprites(2, true);
  EXPECT_EQ(ActiveScreenMask, 2);
  EnableSprites(3, true);
  // Screen 3 would add bit value 8, which the two-screen limit removes.
  EXPECT_EQ(ActiveScreenMask, 2);
  GetSprite(1)->screen = 40;  // beyond any bit
  EnableSprites(1, true);
  EXPECT_EQ(ActiveScreenMask, 2);
  EnableSprites(kAllSprites, false);
  EXPECT_EQ(ActiveScreenMask, 0);
}

TEST_F(SpritesTest, EmptySlotsAndOutsideIdsAreNoOps) {
  // 7 and 15 are empty slots, 16 is the first id past the table, and 500 and -1 lie well outside.
  for (int id : {7, 15, 16, 500, -1}) {
    EXPECT_EQ(GetSprite(id), nullptr) << id;
    EXPECT_EQ(GetSpriteWidth(id), 0) << id;
    EXPECT_EQ(GetSpriteHeight(id), 0) << id;
    EXPECT_EQ(GetSpriteX(id), 0) << id;
    // Starting from 5 shows that the outputs are really written with 0, not left untouched.
    int x = 5, y = 5;
    GetSpritePosition(id, &x, &y);
    EXPECT_EQ(x, 0) << id;
    EXPECT_EQ(y, 0) << id;
    SetSpritePosition(id, 1, 1);
    SetSpriteAlpha(id, 0.5f);
    SetSpriteColour(id, 1, 1, 1, 1);
    SetSpriteScale(id, 2, 2);
    SetSpriteScreen(id, 1);
    LoadSpriteImage(id);
    EnableSprites(id, true);
    FreeSprite(id);
  }
  TestGame.onDraw = [] {
    // One empty slot and one id outside the table, as the draw calls treat the two differently:
    // only the second resets the matrix.
    for (int id : {7, 500}) {
      DrawSprite(id, 0, 0);
      DrawSpriteF(id, 0, 0);
      DrawSpriteTinted(id, 0, 0, 1, 1, 1, 1);
      DrawSpriteHome(id);
      DrawSpriteAlpha(id, 1);
    }
  };
  RunTestFrames(1);
  EXPECT_EQ(ActiveScreenMask, 0);
  // Creation needs an existing slot; the table does not grow to fit an id.
  EXPECT_EQ(CreateSprite(16, 1, 10, 10, 0, 0, 0, 0, 1, 1), 0);
}

TEST_F(SpritesTest, PositionOutputsMayBeAbsent) {
  // 141 scales to 100.3 and 71 to 50.5, which are cut to 100 and 50.
  ASSERT_EQ(CreateSprite(6, 1, 10, 10, 141, 71, 0, 0, 1, 1), 1);
  int y = 0;
  GetSpritePosition(6, nullptr, &y);
  EXPECT_EQ(y, 50);
  int x = 0;
  GetSpritePosition(6, &x, nullptr);
  EXPECT_EQ(x, 100);
}

// Needs no fixture, since PointInRect works on its arguments alone, without a window or a table.
TEST(SpriteGeometry, PointInRectIncludesEdges) {
  const ScreenRect r{10, 20, 30, 40};
  const struct {
    int x, y;
    bool in;
  } cases[] = {{10, 20, true}, {30, 40, true},  {10, 40, true},  {30, 20, true}, {20, 30, true},
               {9, 30, false}, {31, 30, false}, {20, 19, false}, {20, 41, false}};
  for (const auto& c : cases) EXPECT_EQ(PointInRect(r, c.x, c.y), c.in) << c.x << "," << c.y;
}

// Sprites with image files of their own: forced loads at table build, on-demand ones loaded
// while enabled, both read from the generated data folder.
TEST_F(SpritesTest, SpriteDefImagesLoadAndUnload) {
  const char* data = std::getenv("GAME_DATA_DIR");
  ASSERT_NE(data, nullptr);
  const auto old = std::filesystem::current_path();
  // The picture paths in the rows are relative, so the working directory must be the data folder
  // when images load.
  std::filesystem::current_path(data);
  // One row for each outcome: loaded at build, left for later, and forced but with no file to
  // read. The table keeps a pointer to this array, and enabling sprite 5 below reads its row
  // again.
  const SpriteDef defs[] = {
      {3, SPRITEDEF_FORCELOAD, 1, 200, 160, 600, 450, 0, 0, 1, 1, "Graphics\\MainScreens\\Simulate.png"},
      {5, 0, 1, 200, 160, 950, 450, 0, 0, 1, 1, "Graphics\\MainScreens\\PlayGame.png"},
      {6, SPRITEDEF_FORCELOAD, 1, 200, 160, 0, 0, 0, 0, 1, 1, "Graphics\\MainScreens\\Missing.png"},
  };
  // Replaces the table made in SetUp. It still answers 0 although one picture is missing, because
  // only a failed allocation or creation counts as an error.
  ASSERT_EQ(InitSprites(defs, 3, 8), 0);
  std::filesystem::current_path(data);
  ASSERT_NE(GetSprite(3), nullptr);
  EXPECT_TRUE(GetSprite(3)->loaded);
  EXPECT_TRUE(GetSprite(3)->ownsTextures);
  EXPECT_EQ(GetSpriteWidth(3), 142);
  // 600 scales to 426.7 and is cut to 426.
  EXPECT_EQ(GetSpriteX(3), 426);
  ASSERT_NE(GetSprite(5), nullptr);
  EXPECT_FALSE(GetSprite(5)->loaded);
  EXPECT_TRUE(GetSprite(5)->onDemand);
  EXPECT_FALSE(GetSprite(6)->loaded);  // a missing file leaves it unloaded

  EnableSprites(5, true);
  EXPECT_TRUE(GetSprite(5)->loaded);
  // Remembered before disabling, because EnableSprites sets textures[0] to 0 when it drops the
  // texture.
  const GLuint tex = GetSprite(5)->textures[0];
  EXPECT_TRUE(glIsTexture(tex));
  EnableSprites(5, false);
  EXPECT_FALSE(GetSprite(5)->loaded);
  EXPECT_FALSE(glIsTexture(tex));
  EnableSprites(3, false);
  EXPECT_TRUE(GetSprite(3)->loaded);  // forced sprites keep their texture

  TestGame.onDraw = [] { DrawSpriteHome(3); };
  RunTestFrames(1);
  // The sprite's corner is at (426, 320), from the design position (600, 450). The point lies
  // halfway across its 142 pixels and 40 pixels down.
  const TestPixel p = ReadScreenPixel(0, 426 + 71, 320 + 40);
  EXPECT_GT(p.r, 150);  // the orange body of the picture
  // The working directory belongs to the whole process, so later tests would otherwise run in the
  // data folder.
  std::filesystem::current_path(old);
}

TEST_F(SpritesTest, CreationMovesTheLoadingProgress) {
  // The hooks are plain function pointers, so their lambdas cannot capture; static variables are
  // how they reach the test's data. Statics outlive the test body, hence the clear below.
  static std::vector<int> percents;
  static int total = 0;
  percents.clear();
  LoadingProgressHooks hooks;
  hooks.isActive = [] { return true; };
  hooks.setTotal = [](int t) { total = t; };
  hooks.getPercent = [] { return percents.empty() ? 0 : percents.back(); };
  hooks.setProgress = [](float, int percent) { percents.push_back(percent); };
  SetLoadingProgressHooks(hooks);
  // Must follow the installation of the hooks: building the table reports the slot count through
  // setTotal and a first percent of 0.
  ASSERT_EQ(InitSprites(nullptr, 0, 4), 0);
  EXPECT_EQ(total, 4);
  // The count also includes sprites made by earlier tests in the same process, so only the
  // difference can be checked.
  const int before = GetSpritesCreated();
  for (int id = 0; id < 4; ++id) {
    ReportSpriteProgress();
    ASSERT_EQ(CreateSprite(id, 1, 10, 10, 0, 0, 0, 0, 1, 1), 1);
  }
  EXPECT_EQ(GetSpritesCreated(), before + 4);
  // The count runs since start, so the percents only grow and each is reported once.
  for (size_t i = 1; i < percents.size(); ++i) EXPECT_NE(percents[i], percents[i - 1]);
  // Puts back null hooks, so that sprites created by later tests no longer report into this test's
  // statics.
  SetLoadingProgressHooks({});
}

}  // namespace
