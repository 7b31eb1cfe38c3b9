// Helpers for tests that need the engine's windows and GL: start the engine
// on one or two screens, run frames, read back what the windows show, and
// press keys or click as a player would.
//
// Every test process gets its own X server (a private Xvfb of 2048 x 768),
// so parallel tests never share windows, focus or monitors. With two
// screens the server is split into two 1024 x 768 monitors side by side and
// each window opens on its own monitor.
//
//   #include "engine/testing/test_engine.h"
//   TEST(MyPictures, DrawsOnScreen0) {
//     ScopedTestEngine engine(1);          // or 2 screens
//     ASSERT_TRUE(engine.ok());
//     TestGame.onDraw = [] { /* draw with target 0 current */ };
//     RunTestFrames(1);
//     TestPixel p = ReadScreenPixel(0, 512, 384);
//     EXPECT_EQ(p.r, 255);
//   }
//
// GL calls outside frames need a current context: SelectRenderTarget(i).
// Frames run unpaced; SetFrameRateLimit() restores the pacing of the loop.
// Link engine_testgame (engine tests do already); tests of the real game
// link engine_testing and start with StartGameTestEngine.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/platform/platform_window.h"
#include "engine/platform/testing/test_display.h"

// Run at the end of every StartTestEngine, started or not (the stand-in game
// resets its record here); null by default.
extern void (*OnTestEngineStarted)();

// Starts the engine (ENGINE_MULTIWINDOW | extraOptions) with `screens`
// 1024 x 768 screens, ends the loading screen and resets the test game.
bool StartTestEngine(int screens, std::uint32_t extraOptions = 0);
// ShutdownEngine.
void StopTestEngine();

// For tests of the real game: starts the engine as the program does and
// leaves the loading screen up, for the game's open to end it in the first
// frame. Frames run unpaced. Stop with StopTestEngine.
bool StartGameTestEngine(int screens);

struct ScopedTestEngine {
  explicit ScopedTestEngine(int screens, std::uint32_t extraOptions = 0)
      : started(StartTestEngine(screens, extraOptions)) {}
  ~ScopedTestEngine() {
    if (started) StopTestEngine();
  }
  ScopedTestEngine(const ScopedTestEngine&) = delete;
  ScopedTestEngine& operator=(const ScopedTestEngine&) = delete;
  bool ok() const { return started; }
  bool started;
};

// Handles every waiting message as the loop does, then runs a frame
// (UpdateFrame and RenderFrame), n times. Stops early on WM_QUIT; returns
// the frames run.
int RunTestFrames(int n);
// On: frames from here on are drawn with their pixels discarded, and each
// look at the screen (ReadScreen, ReadScreenPixel) first paints the last
// frame again with its pixels, so a test sees what that frame shows. For
// tests that run thousands of frames with software GL and look at a few:
// the draw code still runs in every frame, once more for each look.
// StopTestEngine turns it off.
void SetTestPixelsOnDemand(bool on);
// Dispatches waiting messages for up to `ms` milliseconds or until one of
// `message` (0: any) has been handled. True when it was.
bool PumpTestMessages(int ms, std::uint32_t message = 0);
// True once RunTestFrames or PumpTestMessages met WM_QUIT; its exit code.
bool TestQuitSeen();
int TestQuitCode();

struct TestPixel {
  std::uint8_t r = 0, g = 0, b = 0;
};
// What screen i's window shows now (its client area, top row first, RGBA).
std::vector<std::uint8_t> ReadScreen(int screen, int& width, int& height);
TestPixel ReadScreenPixel(int screen, int x, int y);

// Player input as test_display.h sends it; clicks go to the screen's
// window at client pixel (x, y).
void SendTestClick(int screen, int x, int y);
void SendTestMouseMove(int screen, int x, int y);
// What a window manager does when the user closes screen i's window.
void SendTestCloseRequest(int screen);
// Another client destroys screen i's window.
void DestroyTestWindowFromOutside(int screen);
