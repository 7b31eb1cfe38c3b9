// The meter list of the statistics overlay, drawn in the generated overlay
// font on a real window and compared with the same lines printed by hand.
#include "game/dashboard/comp_meter_display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/graphics/bitmap_font.h"
#include "engine/render/render_target.h"
#include "engine/testing/standin/test_game.h"
#include "engine/testing/test_engine.h"
#include "gamemath/compensation.h"

namespace {

std::vector<uint8_t> DrawFrame(const std::function<void()>& draw) {
  TestGame.onDraw = draw;
  RunTestFrames(1);
  TestGame.onDraw = nullptr;
  int w = 0, h = 0;
  return ReadScreen(0, w, h);
}

bool AnyInk(const std::vector<uint8_t>& rgba) {
  for (size_t i = 0; i < rgba.size(); i += 4) {
    if (rgba[i] > 64 || rgba[i + 1] > 64 || rgba[i + 2] > 64) return true;
  }
  return false;
}

}  // namespace

TEST(CompMeterList, DrawsEveryMeterAtItsRowOnlyWhenSwitchedOn) {
  ScopedTestEngine engine(1);
  ASSERT_TRUE(engine.ok());
  SelectRenderTarget(0);
  const char* dir = std::getenv("GAME_DATA_DIR");
  ASSERT_NE(dir, nullptr);
  BitmapFont font((std::string(dir) + "/Graphics/Fonts/System.bff").c_str());
  ASSERT_NE(font.Texture(), 0u);

  // Values of differing lengths and signs, so a wrong row or meter shows.
  for (int32_t i = 0; i < COMP_METER_COUNT; ++i) GetCompMeter(i)->Set((i % 3 == 0 ? -1 : 1) * 1234567LL * i);

  const std::vector<uint8_t> byHand = DrawFrame([&] {
    char line[96];
    for (int32_t i = 0; i < COMP_METER_COUNT; ++i) {
      FormatCompMeterLine(i, line, sizeof line);
      font.Print(line, 550, 35 + 20 * i);
    }
  });
  ASSERT_TRUE(AnyInk(byHand));

  SetCompMeterDisplay(true);
  EXPECT_EQ(DrawFrame([&] { DrawCompMeters(&font); }), byHand);

  SetCompMeterDisplay(false);
  EXPECT_FALSE(AnyInk(DrawFrame([&] { DrawCompMeters(&font); }))) << "switched off";
  SetCompMeterDisplay(true);
  EXPECT_FALSE(AnyInk(DrawFrame([] { DrawCompMeters(nullptr); }))) << "no font";
}
