// Packs and atlases through the real loaders: the generated data folder's packs give every
// sprite of the game, and small hand-made packs show the table rules and the broken cases.
#include "engine/graphics/texture_pack.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/files/memory_file.h"
#include "engine/graphics/picture_test_support.h"
#include "engine/graphics/sprites.h"
#include "engine/render/render_target.h"
#include "engine/testing/standin/test_game.h"
#include "engine/testing/test_engine.h"

namespace {

using picture_test::Bytes;
using picture_test::Scratch;

// Each channel may differ by up to 12 inclusive, so an expected 200 accepts 188 to 212; one
// channel outside that range fails the whole match.
bool Near(const TestPixel& p, int r, int g, int b) {
  return std::abs(p.r - r) <= 12 && std::abs(p.g - g) <= 12 && std::abs(p.b - b) <= 12;
}

// Starts each test with a sprite table that has its slots but no definitions, so a sprite found
// later came from an atlas the test loaded.
class PackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine.ok());
    SelectRenderTarget(0);
    ASSERT_EQ(InitSprites(kGameSpriteDefs, 0, kGameSpriteSlots), 0);
  }
  void TearDown() override {
    FreeSprites();
    // The pack table is global and an entry with a known key is dropped, so rows left here would
    // hide entries of the same name in a later test.
    FreePackTextures();
  }
  // As a member it is built before SetUp and destroyed after TearDown, so the engine still exists
  // when FreePackTextures deletes its textures.
  ScopedTestEngine engine{1};
};

// The game's own load: global pack and atlas, then a category's, from the generated folder.
class GeneratedPacks : public PackTest {
 protected:
  void SetUp() override {
    PackTest::SetUp();
    const char* data = std::getenv("GAME_DATA_DIR");
    ASSERT_NE(data, nullptr);
    old_ = std::filesystem::current_path();
    // The loaders are given paths relative to the data folder, hence the change of directory.
    std::filesystem::current_path(data);
  }
  void TearDown() override {
    // The working directory belongs to the whole process, so it is put back before the next test
    // runs.
    std::filesystem::current_path(old_);
    PackTest::TearDown();
  }
  // Each pack goes before its atlas, because LoadSpriteAtlas looks its pages up in the pack table.
  // The global pair goes first so that the category's elements replace sprites that already exist.
  void LoadCategory(const char* name) {
    LoadTexturePack("Graphics\\bitmaps\\globalbitmaps.tpk");
    LoadSpriteAtlas("Graphics\\bitmaps\\globalbitmaps.xml", kGameSpriteSources);
    LoadTexturePack((std::string("Graphics\\bitmaps\\") + name + ".tpk").c_str());
    LoadSpriteAtlas((std::string("Graphics\\bitmaps\\") + name + ".xml").c_str(), kGameSpriteSources);
  }
  std::filesystem::path old_;
};

TEST_F(GeneratedPacks, EverySourceBecomesASprite) {
  LoadCategory("bitmapsC");
  EXPECT_LE(PackTextureCount, kMaxPackTextures);
  // The source table ends with a row whose name is null, so the loop needs no count.
  for (const SpriteSource* s = kGameSpriteSources; s->name != nullptr; ++s) {
    const Sprite* sp = GetSprite(int(s->id));
    ASSERT_NE(sp, nullptr) << s->name;
    EXPECT_TRUE(sp->loaded) << s->name;
    // Texture 0 would mean that the DDS reader rejected the page; the sprite would still exist and
    // be marked loaded.
    EXPECT_NE(sp->textures[0], 0u) << s->name;
    // The pack table owns the texture. A sprite that owned it too would delete it under other
    // sprites cut from the same page.
    EXPECT_FALSE(sp->ownsTextures) << s->name;
  }
  // Symbols are 356 x 260 design pixels; a full-width background 1920 x 1080.
  EXPECT_EQ(GetSpriteWidth(12), 253);
  // Design sizes are scaled by 1024/1440 across and 768/1080 down, and the fraction is cut off:
  // 356 gives 253.2 and so 253, 260 gives 184.9 and so 184.
  EXPECT_EQ(GetSpriteHeight(12), 184);
  EXPECT_EQ(GetSpriteWidth(0), 1365);
  EXPECT_EQ(GetSpriteHeight(0), 768);
}

TEST_F(GeneratedPacks, SymbolsDrawInTheirOwnColours) {
  LoadCategory("bitmapsB4");
  const struct {
    int id;
    int r, g, b;
  } cases[] = {{12, 200, 40, 40}, {13, 40, 80, 210}, {14, 40, 170, 60}, {18, 230, 200, 40}};
  for (const auto& c : cases) {
    // The id is copied into the callback, so the callback does not depend on the loop's reference.
    TestGame.onDraw = [id = c.id] { DrawSprite(id, 100, 100); };
    RunTestFrames(1);
    // Near the tile's corner, inside its border, away from the letter.
    const TestPixel p = ReadScreenPixel(0, 100 + 15, 100 + 15);
    EXPECT_TRUE(Near(p, c.r, c.g, c.b)) << c.id << ": " << int(p.r) << "," << int(p.g) << "," << int(p.b);
    // A symbol is 253 pixels wide on screen, so one drawn at x = 100 ends at 353. The point at 360
    // lies outside it and must not show its colour, which proves the match came from the sprite
    // and not from a screen filled with that colour.
    EXPECT_FALSE(Near(ReadScreenPixel(0, 100 + 260, 100 + 15), c.r, c.g, c.b)) << c.id;
  }
}

TEST_F(GeneratedPacks, CategoryPackReplacesTheBackground) {
  LoadTexturePack("Graphics\\bitmaps\\globalbitmaps.tpk");
  LoadSpriteAtlas("Graphics\\bitmaps\\globalbitmaps.xml", kGameSpriteSources);
  // Both texture names are noted before the category loads, since sprite 0 is freed and created
  // again by the second atlas.
  const GLuint globalTexture = GetSprite(0)->textures[0];
  const GLuint help2 = GetSprite(159)->textures[0];
  LoadTexturePack("Graphics\\bitmaps\\bitmapsC.tpk");
  LoadSpriteAtlas("Graphics\\bitmaps\\bitmapsC.xml", kGameSpriteSources);
  ASSERT_NE(GetSprite(0), nullptr);
  EXPECT_NE(GetSprite(0)->textures[0], globalTexture);
  EXPECT_TRUE(glIsTexture(globalTexture));  // borrowed: replacing the sprite kept it
  EXPECT_EQ(GetSprite(159)->textures[0], help2);
  // The category's frame colour shows around the reel window.
  TestGame.onDraw = [] { DrawSpriteHome(0); };
  RunTestFrames(1);
  // The design point (395, 500) lands on screen pixel (280, 355) after scaling and cutting off the
  // fractions.
  const TestPixel frame = ReadScreenPixel(0, int(395 * 1024.0f / 1440.0f), int(500 * 768.0f / 1080.0f));
  EXPECT_TRUE(Near(frame, 255, 150, 80)) << int(frame.r) << "," << int(frame.g) << "," << int(frame.b);
}

// Covers the table across two packs and a missing file. The repeated "page" and the one in the
// second pack are both dropped, so two rows remain and the first "page" keeps its 8 x 4 size.
TEST_F(PackTest, TableRules) {
  Scratch dir;
  Bytes a = picture_test::NewPack();
  picture_test::AddPackEntry(a, "page", picture_test::FlatDds(8, 4, 0xFF0000FF));
  picture_test::AddPackEntry(a, "page", picture_test::FlatDds(16, 16, 0x00FF00FF));  // repeated: dropped
  picture_test::AddPackEntry(a, "other", picture_test::FlatDds(4, 8, 0x0000FFFF));
  Bytes b = picture_test::NewPack();
  picture_test::AddPackEntry(b, "page",
                             picture_test::FlatDds(32, 32, 0xFFFFFFFF));  // known from the first pack
  Scratch::Write("a.tpk", a);
  Scratch::Write("b.tpk", b);
  LoadTexturePack("a.tpk");
  LoadTexturePack("b.tpk");
  LoadTexturePack("missing.tpk");
  ASSERT_EQ(PackTextureCount, 2);
  EXPECT_EQ(PackTextures[0].key, NameKey("page"));
  EXPECT_EQ(PackTextures[0].width, 8u);
  EXPECT_EQ(PackTextures[0].height, 4u);
  // "other" is in row 1 directly after "page": a dropped repeat uses up no row.
  EXPECT_EQ(PackTextures[1].width, 4u);
  // TearDown frees the table again, which is harmless because the count is then 0 and its loop
  // does not run.
  FreePackTextures();
  EXPECT_EQ(PackTextureCount, 0);
}

TEST_F(PackTest, TableHoldsAtMost128Rows) {
  Scratch dir;
  Bytes pack = picture_test::NewPack();
  const Bytes img = picture_test::FlatDds(4, 4, 0x808080FF);
  // Entries p0 to p127 fill the 128 rows, and p128 and p129 find the table full. The extra p0
  // added afterwards is recognised by its key before the table's size is looked at.
  for (int i = 0; i < 130; ++i) picture_test::AddPackEntry(pack, "p" + std::to_string(i), img);
  picture_test::AddPackEntry(pack, "p0", img);
  MemoryFile file;
  file.data = pack.data();
  file.size = pack.size();
  ReadTexturePack(file);
  // The vector owns these bytes and the file only borrowed them, so the pointer is cleared before
  // the file goes out of scope, as ReadTexturePack does with its own view.
  file.data = nullptr;
  EXPECT_EQ(PackTextureCount, kMaxPackTextures);
  EXPECT_EQ(FindPackTexture(NameKey("p129")), nullptr);
  EXPECT_NE(FindPackTexture(NameKey("p127")), nullptr);
}

TEST_F(PackTest, BrokenImageDrawsUntextured) {
  Scratch dir;
  Bytes bad = picture_test::FlatDds(8, 8, 0x00FF00FF);
  bad.resize(bad.size() - 100);  // level 0 cut short: rejected, still entered with texture 0
  Bytes pack = picture_test::NewPack();
  picture_test::AddPackEntry(pack, "broken", bad);
  picture_test::AddPackEntry(pack, "good", picture_test::FlatDds(8, 8, 0x00FF00FF));
  Scratch::Write("p.tpk", pack);
  Scratch::WriteText(
      "a.xml",
      "<bitmaps>"
      "<b s=\"Graphics\\Reels\\LP3_Q.png\" r=\"broken\" x1=\"0\" y1=\"0\" x2=\"141\" y2=\"141\"/>"
      "<b s=\"Graphics\\Reels\\LP2_K.png\" r=\"good\" x1=\"0\" y1=\"0\" x2=\"141\" y2=\"141\"/>"
      "</bitmaps>");
  LoadTexturePack("p.tpk");
  ASSERT_EQ(PackTextureCount, 2);
  EXPECT_EQ(PackTextures[0].texture, 0u);
  // The size comes from the header, which ReadTexturePack copies out of a rejected image when
  // enough bytes are there. The atlas can then still work out texture coordinates for this row.
  EXPECT_EQ(PackTextures[0].width, 8u);
  LoadSpriteAtlas("a.xml", kGameSpriteSources);
  ASSERT_NE(GetSprite(12), nullptr);
  TestGame.onDraw = [] {
    DrawSprite(12, 0, 0);
    DrawSprite(13, 200, 0);
  };
  RunTestFrames(1);
  // Each 141-pixel rectangle is about 100 pixels on screen, so x = 50 lies in sprite 12 and x =
  // 250 in sprite 13, drawn from 200. Without a texture the first comes out white; the second
  // shows its page's green.
  EXPECT_TRUE(Near(ReadScreenPixel(0, 50, 50), 255, 255, 255));
  EXPECT_TRUE(Near(ReadScreenPixel(0, 250, 50), 0, 255, 0));
}

TEST_F(PackTest, AtlasRectanglesAndLookups) {
  Scratch dir;
  Bytes pack = picture_test::NewPack();
  picture_test::AddPackEntry(pack, "Page", picture_test::FlatDds(512, 256, 0x123456FF));
  Scratch::Write("p.tpk", pack);
  Scratch::WriteText(
      "a.xml",
      "<bitmaps>"
      "<b s=\"GRAPHICS\\REELS\\LP3_Q.PNG\" r=\"Page\" x1=\"64\" y1=\"32\" x2=\"192\" y2=\"96\"/>"
      "<b s=\"Graphics\\Reels\\LP2_K.png\" r=\"page\" x1=\"0\" y1=\"0\" x2=\"10\" y2=\"10\"/>"
      "<b s=\"Graphics\\Nothing.png\" r=\"Page\" x1=\"0\" y1=\"0\" x2=\"10\" y2=\"10\"/>"
      "<b s=\"Graphics\\Reels\\LP1_A.png\" r=\"Page\" x1=\"0\" y1=\"0\" x2=\"10\"/>"
      "<b s=\"Graphics\\MainScreens\\Credit.png\" r=\"Page\" x1=\"0\" y1=\"0\" x2=\"20\" y2=\"20\"/>"
      "<b s=\"Graphics\\MainScreens\\Credit.png\" r=\"Page\" x1=\"0\" y1=\"0\" x2=\"40\" y2=\"40\"/>"
      "</bitmaps>");
  LoadTexturePack("p.tpk");
  LoadSpriteAtlas("a.xml", kGameSpriteSources);
  const Sprite* q = GetSprite(12);
  ASSERT_NE(q, nullptr);  // source names match ignoring case
  // The rectangle's edges are divided by the 512 x 256 page: 64/512 and 32/256 give 0.125, 192/512
  // and 96/256 give 0.375.
  EXPECT_FLOAT_EQ(q->leftU, 0.125f);
  EXPECT_FLOAT_EQ(q->rightU, 0.375f);
  EXPECT_FLOAT_EQ(q->topV, 0.125f);
  EXPECT_FLOAT_EQ(q->bottomV, 0.375f);
  EXPECT_EQ(q->screenWidth, int(128 * (1024.0f / 1440.0f)));
  EXPECT_EQ(GetSprite(13), nullptr);  // resource names match exactly
  EXPECT_EQ(GetSprite(14), nullptr);  // too few attributes
  ASSERT_NE(GetSprite(6), nullptr);   // the second element for a source replaces the first
  EXPECT_EQ(GetSpriteWidth(6), int(40 * (1024.0f / 1440.0f)));
  // The position comes from the source table's row, not from the atlas rectangle: design x 1415
  // becomes 1006.
  EXPECT_EQ(GetSpriteX(6), int(1415 * (1024.0f / 1440.0f)));
}

TEST_F(PackTest, BadAtlasFilesCreateNothing) {
  Scratch dir;
  Bytes pack = picture_test::NewPack();
  picture_test::AddPackEntry(pack, "Page", picture_test::FlatDds(16, 16, 0x123456FF));
  Scratch::Write("p.tpk", pack);
  // The page is present, so a missing sprite below can only be due to the document and not to a
  // failed page lookup.
  LoadTexturePack("p.tpk");
  // In order: a root element left open, a root with the wrong name, a rectangle whose x2 is less
  // than x1, and bytes that are not XML.
  const char* const docs[] = {
      "<bitmaps><b s=\"Graphics\\Reels\\LP3_Q.png\" r=\"Page\" x1=\"0\" y1=\"0\" x2=\"4\" y2=\"4\"/>",
      "<sprites><b s=\"Graphics\\Reels\\LP3_Q.png\" r=\"Page\" x1=\"0\" y1=\"0\" x2=\"4\" "
      "y2=\"4\"/></sprites>",
      "<bitmaps><b s=\"Graphics\\Reels\\LP3_Q.png\" r=\"Page\" x1=\"8\" y1=\"0\" x2=\"4\" "
      "y2=\"4\"/></bitmaps>",
      "\x01\x02garbage",
  };
  for (const char* doc : docs) {
    Scratch::WriteText("a.xml", doc);
    LoadSpriteAtlas("a.xml", kGameSpriteSources);
    EXPECT_EQ(GetSprite(12), nullptr) << doc;
  }
  // Nothing is checked afterwards; the call only has to return when the file cannot be opened.
  LoadSpriteAtlas("missing.xml", kGameSpriteSources);
}

}  // namespace
