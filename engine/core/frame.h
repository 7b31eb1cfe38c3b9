// The frame loop's two steps and the engine window procedure with its input
// callback slots.
#pragma once

#include <cstdint>

#include "engine/base/blink.h"
#include "engine/base/timers.h"
#include "engine/platform/platform_window.h"

// Seconds of the current frame after the 0.5 s limit.
extern float FrameTime;
// The last clock reading (microseconds since start-up, wrapping u32) and the
// last raw frame time before the limit.
extern std::uint32_t LastClockReading;
extern float LastRawFrameTime;

enum InputSlot : std::uint16_t {
  INPUT_KEYDOWN = 0,
  INPUT_KEYUP = 1,
  INPUT_MOUSEUP = 2,
  INPUT_COPYDATA = 3,
};
using KeyCallback = void (*)(std::uint32_t virtualKey);
using MouseCallback = void (*)(WindowHandle window, int x, int y);
using CopyDataCallback = void (*)(WindowHandle window, std::uint64_t wParam, std::int64_t lParam);
// Stores fn in its slot; a slot number that is not of fn's kind is ignored.
void SetInputCallback(std::uint16_t slot, KeyCallback fn);
void SetInputCallback(std::uint16_t slot, MouseCallback fn);
void SetInputCallback(std::uint16_t slot, CopyDataCallback fn);
// Empties every slot.
void ClearInputCallbacks();

// The last mouse position and the drag state of the window procedure.
struct MouseState {
  int x = 0, y = 0;
  int previousX = -1, previousY = -1;
  bool dragActive = false;
  WindowHandle pressWindow = 0;
};
extern MouseState MousePosition;

// Time since start-up: whole seconds and the microseconds within the second.
void ReadClock(std::uint32_t& seconds, std::uint32_t& microseconds);

void UpdateFrame(WindowHandle window);
// PaintFrame then EndFrame.
void RenderFrame();
// The frame's picture into every screen's back buffer, without the swap.
void PaintFrame();
void DrawFrame();
void EndFrame();

std::int64_t EngineWndProc(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                           std::int64_t lParam);

// Swaps that do not wait for the display (software rendering) would let the
// loop spin a core: frames are then paced to this rate. 0 turns pacing off.
void SetFrameRateLimit(float framesPerSecond);
float GetFrameRateLimit();
