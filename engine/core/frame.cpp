#include "engine/core/frame.h"

#include <GL/gl.h>

#include <algorithm>

#include "engine/audio/sound.h"
#include "engine/core/engine.h"
#include "engine/core/game_hooks.h"
#include "engine/graphics/buttons.h"
#include "engine/graphics/effects.h"
#include "engine/graphics/loading_screen.h"
#include "engine/graphics/sprites.h"
#include "engine/graphics/texture_loader.h"
#include "engine/render/render_target.h"
#include "engine/sys/system.h"

namespace {

constexpr float kMinFrameTime = 0.0001f;
constexpr float kMaxFrameTime = 0.5f;

KeyCallback keyDownSlot = nullptr;
KeyCallback keyUpSlot = nullptr;
MouseCallback mouseUpSlot = nullptr;
CopyDataCallback copyDataSlot = nullptr;

float frameRateLimit = 60.0f;
std::uint64_t lastFrameEnd = 0;

void StoreMousePosition(std::int64_t lParam) {
  int x = MouseX(lParam);
  int y = MouseY(lParam);
  if (RenderTargets && RenderTargetCount > 1 && RenderTargets[0].spanning) {
    // The spanning window shows screen 0 in its lower half.
    int h = RenderTargets[0].height;
    y = y < h ? y + h : y - h;
  }
  MousePosition.x = x;
  MousePosition.y = y;
}

}  // namespace

void SetInputCallback(std::uint16_t slot, KeyCallback fn) {
  if (slot == INPUT_KEYDOWN) keyDownSlot = fn;
  if (slot == INPUT_KEYUP) keyUpSlot = fn;
}

void SetInputCallback(std::uint16_t slot, MouseCallback fn) {
  if (slot == INPUT_MOUSEUP) mouseUpSlot = fn;
}

void SetInputCallback(std::uint16_t slot, CopyDataCallback fn) {
  if (slot == INPUT_COPYDATA) copyDataSlot = fn;
}

void ClearInputCallbacks() {
  keyDownSlot = nullptr;
  keyUpSlot = nullptr;
  mouseUpSlot = nullptr;
  copyDataSlot = nullptr;
}

void UpdateFrame(WindowHandle window) {
  std::uint32_t seconds = 0, micros = 0;
  ReadClock(seconds, micros);
  // Wraps after 4294.967296 s; that frame reuses the previous frame time.
  std::uint32_t now = seconds * 1000000u + micros;
  float raw;
  if (now < LastClockReading)
    raw = LastRawFrameTime;
  else
    raw = std::max(kMinFrameTime, static_cast<float>(now - LastClockReading) / 1000000.0f);
  LastClockReading = now;
  LastRawFrameTime = raw;
  // The game gets the reciprocal of the raw time, before the limit.
  float reciprocal = 1.0f / raw;
  FrameTime = std::min(raw, kMaxFrameTime);

  UpdateSounds(FrameTime);

  AdvanceBlinkPhases(FrameTime);

  UpdateButtonHighlights(FrameTime);

  UpdateMainGame(window, FrameTime, reciprocal);

  UpdateEffects(FrameTime);
}

void DrawFrame() {
  if (EngineRunning) {
    // Enabled sprites, from screen 0 for as long as each screen holds some:
    // the first screen without sprites ends the walk (screen 0 is current).
    for (int i = 0; i < RenderTargetCount && i < 16 && ((ActiveScreenMask >> i) & 1); ++i) {
      if (i != 0) SelectRenderTarget(i);
      DrawScreenSprites();
    }
    if (CurrentTarget != 0) SelectRenderTarget(0);

    DrawMainGame();

    DrawEffects();
  } else {
    SelectRenderTarget(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The game opens in its first frame and ends the loading screen there,
    // so this is reached only by a frame drawn before that; the loading
    // screen then shows itself (and swaps) while it is active.
    DrawLoadingScreen();
  }
  if (CurrentTarget != 0) SelectRenderTarget(0);
}

void EndFrame() {
  ScheduleLoads();
  SwapBuffer();
  if (frameRateLimit <= 0.0f) return;
  std::uint64_t period =
      static_cast<std::uint64_t>(static_cast<double>(QueryClockFrequency()) / frameRateLimit);
  std::uint64_t now = QueryClockTicks();
  std::uint64_t deadline = lastFrameEnd + period;
  if (lastFrameEnd != 0 && now < deadline && deadline - now <= period) {
    SleepUntilTicks(deadline);
    lastFrameEnd = deadline;
  } else {
    // A slow frame (or one whose swap waited for the display) starts a new
    // deadline instead of running the next frames early to catch up.
    lastFrameEnd = now;
  }
}

void PaintFrame() {
  BeginFrame();
  DrawReels(0);
  DrawFrame();
  if (BigWinAmountPending()) DrawBigWinAmount();
}

void RenderFrame() {
  PaintFrame();
  EndFrame();
}

void SetFrameRateLimit(float framesPerSecond) {
  frameRateLimit = framesPerSecond;
  lastFrameEnd = 0;
}

float GetFrameRateLimit() { return frameRateLimit; }

std::int64_t EngineWndProc(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                           std::int64_t lParam) {
  switch (message) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_ERASEBKGND:
      // The window's background is black already; GL draws everything else.
      return EngineRunning ? 0 : 1;
    case WM_COPYDATA:
      if (copyDataSlot) {
        copyDataSlot(window, wParam, lParam);
        return 0;
      }
      return DefaultWindowProc(window, message, wParam, lParam);
    case WM_NCPAINT:
    case WM_NCACTIVATE:
      // The one-pixel border is black by itself.
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) PostQuitMessage(0);
      if (keyDownSlot) keyDownSlot(static_cast<std::uint32_t>(wParam));
      return 0;
    case WM_KEYUP:
      if (keyUpSlot) keyUpSlot(static_cast<std::uint32_t>(wParam));
      return 0;
    case WM_MOUSEMOVE:
      StoreMousePosition(lParam);
      if (MousePosition.dragActive) {
        if (window == MousePosition.pressWindow) {
          OnMainGameDrag(window, MousePosition.x, MousePosition.y, MousePosition.previousX,
                         MousePosition.previousY);
          MousePosition.previousX = MousePosition.x;
          MousePosition.previousY = MousePosition.y;
        } else {
          MousePosition.dragActive = false;
        }
      }
      return 0;
    case WM_LBUTTONDOWN:
      StoreMousePosition(lParam);
      // A screen button takes the press first; otherwise the game's touch handler does.
      if (!ClickButtons(window, MousePosition.x, MousePosition.y)) {
        OnMainGameClick(window, MousePosition.x, MousePosition.y);
      }
      MousePosition.previousX = MousePosition.x;
      MousePosition.previousY = MousePosition.y;
      MousePosition.dragActive = true;
      MousePosition.pressWindow = window;
      return 0;
    case WM_LBUTTONUP:
      MousePosition.dragActive = false;
      if (mouseUpSlot) {
        StoreMousePosition(lParam);
        mouseUpSlot(window, MousePosition.x, MousePosition.y);
      }
      return 0;
    default:
      return DefaultWindowProc(window, message, wParam, lParam);
  }
}
