// The pictures' share of game open: the sprite table with its two image files, the global
// pack and atlas and one category's, from the generated data folder (GAME_DATA_DIR).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "engine/graphics/sprite_ids.h"
#include "engine/graphics/sprites.h"
#include "engine/graphics/texture_pack.h"
#include "engine/render/render_target.h"
#include "engine/testing/test_engine.h"

namespace {

void BM_LoadGamePictures(benchmark::State& state) {
  const char* data = std::getenv("GAME_DATA_DIR");
  if (data == nullptr) {
    state.SkipWithError("GAME_DATA_DIR is not set");
    return;
  }
  ScopedTestEngine engine(1);
  if (!engine.ok()) {
    state.SkipWithError("no engine");
    return;
  }
  SelectRenderTarget(0);
  std::filesystem::current_path(data);
  for (auto _ : state) {
    InitSprites(kGameSpriteDefs, kGameSpriteDefCount, kGameSpriteSlots);
    LoadTexturePack("Graphics\\bitmaps\\globalbitmaps.tpk");
    LoadSpriteAtlas("Graphics\\bitmaps\\globalbitmaps.xml", kGameSpriteSources);
    LoadTexturePack("Graphics\\bitmaps\\bitmapsB4.tpk");
    LoadSpriteAtlas("Graphics\\bitmaps\\bitmapsB4.xml", kGameSpriteSources);
    LoadSpriteImage(kPlayGameButtonSprite);
    state.PauseTiming();
    FreeSprites();
    FreePackTextures();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadGamePictures)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
