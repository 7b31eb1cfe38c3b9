// Engine start-up and shutdown: the windows and contexts of every screen, the
// screen metrics every drawing module reads, and the entry point's loop.
#pragma once

#include <cstdint>

#include "engine/base/timers.h"
#include "engine/platform/platform_window.h"
#include "engine/render/screen.h"

enum EngineOptions : std::uint32_t {
  ENGINE_FULLSCREEN = 0x1,
  ENGINE_HIDECURSOR = 0x2,
  ENGINE_DESIGNSIZE = 0x4,
  ENGINE_PLACE_RIGHT = 0x8,
  ENGINE_PLACE_DOWN = 0x10,
  ENGINE_PLACE_UP = 0x20,
  ENGINE_ROTATE90 = 0x100,
  ENGINE_ROTATE180 = 0x200,
  ENGINE_ROTATE270 = 0x400,
  ENGINE_WIDEST = 0x8000,
  ENGINE_MULTIWINDOW = 0x10000,
  ENGINE_STARTMON0 = 0x20000,
  ENGINE_STARTMON1 = 0x40000,
  ENGINE_STARTMON2 = 0x80000,
};

struct EngineInitParams {
  const char* className = "";
  const char* title = "";
  int showCommand = 0;                 // ignored: windows are always shown
  WindowHandle* firstDCOut = nullptr;  // receives screen 0's drawable when not null
  int width = kWindowWidth;            // client size of one screen
  int height = kWindowHeight;
  std::uint32_t options = 0;  // EngineOptions bits
  int screens = 1;
};

struct FrameClockInfo {
  bool usesPerformanceCounter = false;
  std::uint64_t frequency = 0;  // ticks per second
  std::uint64_t startTick = 0;
};
extern FrameClockInfo FrameClock;

extern const char* const kEngineVersion;  // "1.07.08.04"

// False until the loading screen ends.
extern bool EngineRunning;
extern bool KioskMode;
// The main game state; the game's state machine gives its values meaning,
// start-up sets it to the opening state 0.
extern StateVar GameState;

// Opens every screen's window and context; screen 0's window, or 0 on failure.
// Throws std::runtime_error("Error - Could not enumerate display Monitors")
// when there is no display.
WindowHandle StartEngine(const EngineInitParams& p);
// Why the last StartEngine returned 0, in words for whoever started the
// program ("no OpenGL context could be made (...)"); empty after a success.
const char* EngineStartFailure();
// Releases everything StartEngine and the running engine made; returns 0.
int ShutdownEngine();
// Ends the loading screen; from now on frames draw the game.
void EndLoading();

// The message loop: one message a pass, a frame whenever none is waiting;
// returns the quit message's exit code.
int RunMessageLoop();
// Releases what a StartEngine that returned 0 had made (its windows and
// contexts), so that the caller can end normally.
void ReleaseFailedStart();
