// The entry point through the real X11/GLX layer on a private X server,
// with the stand-in game.
#include "app/entry.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/engine.h"
#include "engine/render/render_target.h"
#include "engine/testing/standin/test_game.h"
#include "engine/testing/test_engine.h"

namespace {

TEST(WinMain, OpensTwoScreensRunsFramesAndReturnsTheQuitCode) {
  ASSERT_TRUE(UsePrivateDisplay());
  ASSERT_TRUE(SetTestMonitors(2));
  ResetTestGame();
  static int screensSeen = 0;
  TestGame.onUpdate = [](WindowHandle, float, float) {
    screensSeen = GetScreenCount();
    // The game's opening ends the loading screen in its first frame.
    EndLoading();
    if (TestGame.updates.size() == 2) PostQuitMessage(0);
  };
  int cursor = CursorDisplayCount();
  EXPECT_EQ(WinMain(), 0);
  EXPECT_EQ(screensSeen, 2);
  EXPECT_EQ(TestGame.updates.size(), 2u);
  EXPECT_EQ(TestGame.draws, 2);
  EXPECT_EQ(TestGame.shutdowns, 1);
  EXPECT_TRUE(KioskMode);
  EXPECT_EQ(CursorDisplayCount(), cursor - 1) << "kiosk mode hides the cursor once";
  EXPECT_EQ(RenderTargets, nullptr);
  EXPECT_EQ(EngineWindowCount, 0);
}

TEST(WinMainDeathTest, NoDisplayIsAClearFailureNotACrash) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("DISPLAY", ":987", 1);
        std::exit(WinMain());
      },
      ::testing::ExitedWithCode(1), "Could not enumerate display Monitors");
}

}  // namespace
