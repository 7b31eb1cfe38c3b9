/*
 * Runs the loader queue against a real engine and two sprite pictures from the game data. Each
 * test queues requests, lets ScheduleLoads run directly or at the end of test frames, and then
 * inspects the sprite table, the textures or the emptied queue. The fixture gives every test its
 * own engine and sprite table.
 */
#include "engine/graphics/texture_loader.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/graphics/sprites.h"
#include "engine/render/render_target.h"
#include "engine/testing/test_engine.h"

namespace {

namespace fs = std::filesystem;

const SpriteDef kDefs[] = {
    {1, 0, 1, 200, 160, 0, 0, 0, 0, 1.0f, 1.0f, "Graphics\\MainScreens\\Simulate.png"},
    {2, 0, 1, 200, 160, 0, 0, 0, 0, 1.0f, 1.0f, "Graphics\\MainScreens\\PlayGame.png"},
};

class TextureLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.ok());
    old_ = fs::current_path();
    // The picture paths in kDefs are relative, so they are resolved from the game data folder.
    fs::current_path(std::getenv("GAME_DATA_DIR"));
    SelectRenderTarget(0);
    ASSERT_EQ(InitSprites(kDefs, 2, 4), 0);
  }
  void TearDown() override {
    // Comes before FreeSprites, because a load still running uses the sprite table.
    FreeLoadRequests();
    SelectRenderTarget(0);
    FreeSprites();
    fs::current_path(old_);
  }
  // Frames until the queue is empty (each frame's end schedules loads).
  static int FramesUntilEmpty() {
    // The limit of 500 turns a load that never finishes into a failed check instead of a hang.
    int frames = 0;
    while (FirstLoadRequest() && frames < 500) frames += RunTestFrames(1);
    return frames;
  }

  ScopedTestEngine engine_{1};
  fs::path old_;
};

TEST_F(TextureLoaderTest, EmptyQueueStartsNothing) {
  ScheduleLoads();
  EXPECT_EQ(FirstLoadRequest(), nullptr);
  EXPECT_EQ(RunTestFrames(3), 3);
}

TEST_F(TextureLoaderTest, LoadsBySpriteOrderInTheSharedContext) {
  ASSERT_FALSE(GetSprite(1)->loaded);
  LoadRequest* later = QueueLoadRequest(5, 2, LOADREQ_LOAD);
  LoadRequest* first = QueueLoadRequest(2, 1, LOADREQ_LOAD);
  ScheduleLoads();
  // DONE is accepted because the thread may finish before this line. The request still exists,
  // since it takes another ScheduleLoads to free it.
  EXPECT_TRUE(first->flags.load() & (LOADREQ_RUNNING | LOADREQ_DONE)) << "order 2 runs first";
  EXPECT_FALSE(later->flags.load() & LOADREQ_RUNNING) << "one loader thread at a time";
  EXPECT_LT(FramesUntilEmpty(), 500);
  SelectRenderTarget(0);
  for (int id : {1, 2}) {
    const Sprite* s = GetSprite(id);
    ASSERT_TRUE(s->loaded) << "sprite " << id;
    EXPECT_TRUE(glIsTexture(s->textures[0])) << "screen 0's context sees the loader's texture, sprite " << id;
    glBindTexture(GL_TEXTURE_2D, s->textures[0]);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    ASSERT_GT(w * h, 0) << "sprite " << id;
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int lit = 0;
    // Counts pixels with any colour and ignores alpha, so an all-black texture would fail.
    for (size_t i = 0; i < px.size(); i += 4) lit += px[i] + px[i + 1] + px[i + 2] > 0 ? 1 : 0;
    EXPECT_GT(lit, 1000) << "the picture is in it, sprite " << id;
  }
}

TEST_F(TextureLoaderTest, UnloadAndDisable) {
  EnableSprites(1, true);
  EnableSprites(2, true);
  ASSERT_TRUE(GetSprite(1)->loaded);
  // One request is handled per ScheduleLoads call, so the unload and the disable fall in separate
  // frames.
  QueueLoadRequest(1, kEverySprite, LOADREQ_UNLOAD);
  QueueLoadRequest(2, 2, LOADREQ_DISABLE);
  EXPECT_LT(FramesUntilEmpty(), 10);
  EXPECT_FALSE(GetSprite(1)->loaded);
  EXPECT_FALSE(GetSprite(2)->loaded);
  EXPECT_FALSE(GetSprite(2)->enabled);
  EXPECT_TRUE(GetSprite(1)->enabled) << "unloading leaves the enabled flag";
}

TEST_F(TextureLoaderTest, ShutdownWaitsForARunningLoad) {
  QueueLoadRequest(0, 1, LOADREQ_LOAD);
  QueueLoadRequest(1, 2, LOADREQ_LOAD);
  // Starts the load of order 0 and leaves the other waiting, so the shutdown has to deal with both
  // a running and a waiting request.
  ScheduleLoads();
  FreeLoadRequests();
  EXPECT_EQ(FirstLoadRequest(), nullptr);
}

}  // namespace
