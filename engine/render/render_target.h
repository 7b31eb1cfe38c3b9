// Render targets: one screen of the cabinet each, a top-most window with its
// own OpenGL context, plus the monitor table start-up fills and its searches.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/platform/platform_window.h"

struct RenderTarget {
  // Takes the next index from the targets made since the last
  // BeginRenderTargetArray.
  RenderTarget();
  // DisableOpenGL.
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  WindowHandle window = 0;         // 0 for the later screens of the spanning layout
  WindowHandle deviceContext = 0;  // the drawable the context renders to
  GLContextHandle context = nullptr;
  std::uint8_t fullScreen = 0;  // the display mode was changed for this target
  std::uint8_t hideCursor = 0;  // this target hid the mouse cursor
  int width = 0, height = 0;    // client size of one screen in pixels
  float aspect = 1.0f;          // half-height of the view; the engine aspect after InitOpenGL
  int index = 0;
  std::uint8_t spanning = 0;
  std::uint8_t skipSwap = 0;
};

// The published targets (null and 0 outside StartEngine..ShutdownEngine).
extern RenderTarget* RenderTargets;
extern int RenderTargetCount;
// The number of screens (render targets) the engine runs.
int GetScreenCount();
// The index whose context is current.
extern int CurrentTarget;
// Engine windows alive, and the last one created.
extern int EngineWindowCount;
extern WindowHandle LastWindowCreated;

// Restarts the index numbering of RenderTarget constructors.
void BeginRenderTargetArray();

WindowHandle CreateTargetWindow(RenderTarget& target, const char* className, const char* title, int x, int y,
                                int width, int height, bool spanning);
// Creates the target's context, sharing textures and display lists with
// `share` when given. False when no context could be made.
bool EnableOpenGL(RenderTarget& target, GLContextHandle share = nullptr);
// The initial OpenGL state of the current context; false on a GL error.
bool InitOpenGL(RenderTarget& target);
void SetRenderTarget(RenderTarget& target);
void SetTargetViewport(RenderTarget& target);
// Makes target i current with its viewport; ignored for an invalid index.
void SelectRenderTarget(int i);
// Target i's window, or FirstWindow for an invalid index.
WindowHandle GetRenderTargetWindow(int i);
void SwapBuffer();
// Clears every screen that is swapped (colour, depth and stencil) and leaves
// screen 0 current with its viewport: the start of every drawn frame.
void BeginFrame();
// Frames whose pixels nobody looks at (a test's frames between two looks at
// the screen) can leave them unwritten: every GL call is still made and
// every fragment discarded, which costs software GL next to nothing. Off
// unless set; takes effect at the next BeginFrame.
void SetPixelsDiscarded(bool discard);
bool PixelsDiscarded();
// True when a swap-interval entry point exists.
bool InitSwapControl();
// Vertical sync on screen 0 only, so two windows never wait twice a frame.
void SetSwapInterval(bool on);
void DisableOpenGL(RenderTarget& target);

// --- Monitors ---

struct MonitorRow {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom inclusive
  char deviceName[32] = {};
  bool valid = false;  // a monitor was recorded at this index
};
constexpr int kMaxMonitors = 3;
extern MonitorRow MonitorTable[kMaxMonitors];
extern int HighestMonitorIndex;  // -1 until a monitor is recorded

// Records one monitor found at position `deviceIndex` of the display's list.
void MonitorEnumProc(const PlatformMonitor& monitor, int deviceIndex);
// Clears the table and fills it from the display; false when there is none.
bool EnumerateMonitorTable();
// The first recorded monitor holding (x, y), or 0.
int FindScreen(int x, int y);
// Width and height of a recorded row (right and bottom are inclusive).
int MonitorWidth(int index);
int MonitorHeight(int index);

struct DisplayMode {
  int width = 0, height = 0, bitsPerPixel = 0;
  bool passesTest = false;  // a test change to the mode would succeed
};
// The display modes of a monitor. X servers here offer no mode changes, so
// the list is empty and every full-screen request fails.
std::vector<DisplayMode> EnumerateDisplayModes(int monitor);
// The mode the full-screen change asks for: the passing 32-bit mode at
// least width x height with the smallest excess on both axes, an exact match
// ending the walk; -1 when none passes.
int ChooseFullscreenMode(const std::vector<DisplayMode>& modes, int width, int height);
// The first monitor from `start` (other than `skip`) offering exactly
// width x height at 32 bits; 0 when none does.
int FindMonitorWithMode(int start, int width, int height, int skip);
