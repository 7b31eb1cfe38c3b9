/*
 * Runs the engine on a private display under a test's control. StartForTest prepares display and
 * input before StartEngine; RunTestFrames then empties the message queue ahead of each update and
 * render, and keeps a quit in quitSeen and quitCode. With pixels on demand, a frame sets
 * lastFrameUnpainted, and ReadScreen has that frame painted again before it reads the window.
 */
#include "engine/testing/test_engine.h"

#include <cstdio>
#include <exception>

#include "engine/core/engine.h"
#include "engine/core/frame.h"
#include "engine/render/render_target.h"
#include "engine/sys/system.h"

void (*OnTestEngineStarted)() = nullptr;

namespace {

bool quitSeen = false;
int quitCode = 0;
bool pixelsOnDemand = false;
bool lastFrameUnpainted = false;

// A look at the screen after frames drawn with their pixels discarded
// paints the last frame again, this time with its pixels: no update runs in
// between, so it is the picture that frame would have shown.
void PaintLastFrameForALook() {
  if (!lastFrameUnpainted) return;
  // Cleared first, so a second look at the same frame does not repaint it.
  lastFrameUnpainted = false;
  SetPixelsDiscarded(false);
  PaintFrame();
  SwapBuffer();
  SetPixelsDiscarded(pixelsOnDemand);
}

bool StartForTest(int screens, std::uint32_t extraOptions, bool endLoading) {
  if (!UsePrivateDisplay() || !SetTestMonitors(screens >= 2 ? 2 : 1)) return false;
  ClearInputCallbacks();
  quitSeen = false;
  quitCode = 0;
  EngineInitParams p;
  p.className = "Velmorant";
  p.title = "Velmorant";
  p.width = 1024;
  p.height = 768;
  p.options = ENGINE_MULTIWINDOW | extraOptions;
  p.screens = screens;
  WindowHandle first = 0;
  try {
    first = StartEngine(p);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return false;
  }
  if (!first) {
    ShutdownEngine();
    if (OnTestEngineStarted) OnTestEngineStarted();
    return false;
  }
  if (endLoading) EndLoading();
  SetFrameRateLimit(0.0f);
  // Comes last, so hook calls made during start-up are wiped from the record.
  if (OnTestEngineStarted) OnTestEngineStarted();
  return true;
}

}  // namespace

bool StartTestEngine(int screens, std::uint32_t extraOptions) {
  return StartForTest(screens, extraOptions, true);
}

bool StartGameTestEngine(int screens) { return StartForTest(screens, 0, false); }

void StopTestEngine() {
  ShutdownEngine();
  SetFrameRateLimit(60.0f);
  // StartForTest leaves pixelsOnDemand alone; left on, it would carry over into the next engine of
  // this process.
  SetTestPixelsOnDemand(false);
}

void SetTestPixelsOnDemand(bool on) {
  pixelsOnDemand = on;
  lastFrameUnpainted = false;
  SetPixelsDiscarded(on);
}

int RunTestFrames(int n) {
  for (int i = 0; i < n; ++i) {
    EngineMessage msg;
    while (PeekEngineMessage(msg)) {
      if (msg.message == WM_QUIT) {
        quitSeen = true;
        quitCode = static_cast<int>(static_cast<std::int64_t>(msg.wParam));
        // Counts completed frames only: a quit met before the third frame returns 2, and later
        // messages stay queued.
        return i;
      }
      DispatchEngineMessage(msg);
    }
    UpdateFrame(FirstWindow);
    RenderFrame();
    lastFrameUnpainted = PixelsDiscarded();
  }
  return n;
}

bool PumpTestMessages(int ms, std::uint32_t message) {
  // Ticks are nanoseconds: 5 ms adds 5,000,000. The queue is looked at once even when ms is 0.
  std::uint64_t end = QueryClockTicks() + static_cast<std::uint64_t>(ms) * 1000000ull;
  do {
    EngineMessage msg;
    while (PeekEngineMessage(msg)) {
      if (msg.message == WM_QUIT) {
        quitSeen = true;
        quitCode = static_cast<int>(static_cast<std::int64_t>(msg.wParam));
        if (message == WM_QUIT) return true;
        // A quit is noted but not dispatched, and it does not satisfy message 0; the wait goes on.
        continue;
      }
      DispatchEngineMessage(msg);
      if (message == 0 || msg.message == message) return true;
    }
    SleepMs(1);
  } while (QueryClockTicks() < end);
  return false;
}

bool TestQuitSeen() { return quitSeen; }
int TestQuitCode() { return quitCode; }

std::vector<std::uint8_t> ReadScreen(int screen, int& width, int& height) {
  std::vector<std::uint8_t> rgba;
  width = height = 0;
  PaintLastFrameForALook();
  PlatformSync();
  WindowHandle w = GetRenderTargetWindow(screen);
  if (!PlatformReadWindowPixels(w, rgba, width, height)) rgba.clear();
  return rgba;
}

TestPixel ReadScreenPixel(int screen, int x, int y) {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgba = ReadScreen(screen, w, h);
  TestPixel p;
  // A point outside the picture reads as black, the default of TestPixel.
  if (x < 0 || y < 0 || x >= w || y >= h) return p;
  // Four bytes a pixel, row by row: at width 1024, pixel (2, 1) starts at (1024 + 2) * 4 = 4104.
  const std::uint8_t* o =
      &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
  p.r = o[0];
  p.g = o[1];
  p.b = o[2];
  return p;
}

void SendTestMouseMove(int screen, int x, int y) { SendTestMouseMoveTo(GetRenderTargetWindow(screen), x, y); }

void SendTestClick(int screen, int x, int y) {
  SendTestMouseMove(screen, x, y);
  SendTestMouseButton(true);
  SendTestMouseButton(false);
}

void SendTestCloseRequest(int screen) { SendTestCloseRequestTo(GetRenderTargetWindow(screen)); }

void DestroyTestWindowFromOutside(int screen) { DestroyWindowFromOutside(GetRenderTargetWindow(screen)); }
