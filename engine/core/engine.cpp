/*
 * Opens the windows and OpenGL contexts of every screen, runs the message loop and takes
 * everything down again. StartEngine fills the screen metrics and the monitor table first, then
 * places and creates one target after another, initialises OpenGL, and last starts the clock and
 * sound. A failure on the way clears a local flag, keeps its reason and makes the result 0. The
 * target array and the loader context live in globals, which ShutdownEngine or, after a failed
 * start, ReleaseFailedStart gives back.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "engine/audio/sound.h"
#include "engine/core/frame.h"
#include "engine/core/game_hooks.h"
#include "engine/files/const_data.h"
#include "engine/files/trace.h"
#include "engine/graphics/loading_screen.h"
#include "engine/graphics/texture_loader.h"
#include "engine/render/render_target.h"
#include "engine/sys/system.h"

namespace {

// A single rotation bit gives 1 to 3. Two bits together, such as 0x100 | 0x200 = 0x300, match no
// case and fall back to 0 with a trace line.
int OrientationFromOptions(std::uint32_t options) {
  switch (options & 0x700) {
    case 0:
      return 0;
    case ENGINE_ROTATE90:
      return 1;
    case ENGINE_ROTATE180:
      return 2;
    case ENGINE_ROTATE270:
      return 3;
    default:
      TraceLog("Unknown Orientation - %x\n", options & 0x700);
      return 0;
  }
}

// Width and height must not be zero, as both are divisors here. A 1024 by 768 window on a 1440 by
// 1080 design gives an aspect of 0.75 and both scales about 0.711.
void SetScreenMetrics(const EngineInitParams& p) {
  if (p.options & ENGINE_DESIGNSIZE) {
    ScreenMetrics.designWidth = p.width;
    ScreenMetrics.designHeight = p.height;
    TraceLog("Engine Resolution set to - %d,%d\n", p.width, p.height);
  } else {
    ScreenMetrics.designWidth = kDesignWidth;
    ScreenMetrics.designHeight = kDesignHeight;
  }
  ScreenMetrics.windowWidth = p.width;
  ScreenMetrics.windowHeight = p.height;
  EngineFullScreen = (p.options & ENGINE_FULLSCREEN) != 0;
  EngineHideCursor = (p.options & ENGINE_HIDECURSOR) != 0;
  ScreenMetrics.scaling = p.width != ScreenMetrics.designWidth || p.height != ScreenMetrics.designHeight;
  ScreenMetrics.aspect = static_cast<float>(p.height) / static_cast<float>(p.width);
  ScreenMetrics.scaleX = static_cast<float>(p.width) / static_cast<float>(ScreenMetrics.designWidth);
  ScreenMetrics.scaleY = static_cast<float>(p.height) / static_cast<float>(ScreenMetrics.designHeight);
  ScreenMetrics.pixelToViewX = 2.0f / static_cast<float>(p.width);
  // The height cancels out, leaving 2 / width as on the x axis, so a pixel has the same view size
  // both ways.
  ScreenMetrics.pixelToViewY = 2.0f * ScreenMetrics.aspect / static_cast<float>(p.height);
}

// The next recorded monitor after `index`, wrapping to the first.
int NextMonitor(int index) {
  // With a highest index of 2, stepping on from monitor 2 gives 3, which wraps to 0. Gaps in the
  // table are skipped, and the index itself comes back when no other entry is valid.
  for (int step = 1; step <= kMaxMonitors; ++step) {
    int i = index + step;
    if (i > HighestMonitorIndex) i -= HighestMonitorIndex + 1;
    if (i >= 0 && i < kMaxMonitors && MonitorTable[i].valid) return i;
  }
  return index;
}

// Screen 0 starts from the monitor found at the origin, and each later screen moves on from
// CurrentMonitor. That global carries the position between calls, so screens must be placed in
// ascending order.
void AutomaticPlacement(const EngineInitParams& p, int screen, int& x, int& y) {
  if (screen == 0) {
    TraceLog("**Looking for Device at (%d,%d)\n", 0, 0);
    CurrentMonitor = FindScreen(0, 0);
    TraceLog("**Device found = %d\n", CurrentMonitor);
  } else {
    CurrentMonitor = NextMonitor(CurrentMonitor);
  }
  if (p.options & ENGINE_FULLSCREEN) {
    int start = ChosenMonitor < 0 ? CurrentMonitor : 0;
    CurrentMonitor = FindMonitorWithMode(start, p.width, p.height, ChosenMonitor);
    TraceLog("Display %d - %s chosen\n", CurrentMonitor, MonitorTable[CurrentMonitor].deviceName);
    ChosenMonitor = CurrentMonitor;
  }
  // Keeps the index at 0 when no monitor has been recorded and HighestMonitorIndex is below 0.
  int m = std::clamp(CurrentMonitor, 0, std::max(0, HighestMonitorIndex));
  // With no monitor recorded at that index the window goes to the origin.
  x = MonitorTable[m].valid ? MonitorTable[m].left : 0;
  y = MonitorTable[m].valid ? MonitorTable[m].top : 0;
  TraceLog("Display %d - %d,%d\n", m, x, y);
}

// Screen 0 works out the starting corner; each later screen moves x or y one window size on from
// what the previous call left there. The caller must therefore keep x and y between calls. Without
// a down or up bit the step goes to the right.
void ExplicitPlacement(const EngineInitParams& p, int screen, int& x, int& y) {
  if (screen > 0) {
    TraceLog("Looking for screen at (%d,%d)\n", x, y);
    TraceLog("Found Screen %d\n", FindScreen(x, y));
    if (p.options & ENGINE_PLACE_DOWN)
      y += p.height;
    else if (p.options & ENGINE_PLACE_UP)
      y -= p.height;
    else
      x += p.width;
    return;
  }
  x = 0;
  y = 0;
  int counter = 0;
  if (p.options & ENGINE_WIDEST) {
    int widest = -1;
    // The strict comparison lets the first of several equally wide monitors win.
    for (int i = 0; i <= HighestMonitorIndex && i < kMaxMonitors; ++i)
      if (MonitorTable[i].valid && (widest < 0 || MonitorWidth(i) > MonitorWidth(widest))) widest = i;
    if (widest >= 0) {
      x = MonitorTable[widest].left;
      y = MonitorTable[widest].top;
      counter = widest;
    }
  }
  // Later screens subtract a height each, so screen 0 starts at the bottom: three screens of 768
  // begin 1536 lower and end at the original row.
  if (p.options & ENGINE_PLACE_UP) y += (p.screens - 1) * p.height;
  const std::uint32_t startBits[3] = {ENGINE_STARTMON0, ENGINE_STARTMON1, ENGINE_STARTMON2};
  std::uint32_t remaining = p.options & (ENGINE_STARTMON0 | ENGINE_STARTMON1 | ENGINE_STARTMON2);
  // A start bit that is not set moves the corner past one monitor, until no set bit remains.
  // ENGINE_STARTMON2 alone, without ENGINE_WIDEST, skips the widths of monitors 0 and 1, or their
  // heights when placing downwards.
  for (int b = 0; b < 3 && remaining; ++b) {
    if (remaining & startBits[b]) {
      remaining &= ~startBits[b];
    } else if (p.options & ENGINE_PLACE_DOWN) {
      y += MonitorHeight(counter);
    } else {
      x += MonitorWidth(counter);
    }
    ++counter;
  }
}

// Unbinds the current context before destroying the loader's. Clearing the flag makes a second
// call do nothing.
void ReleaseLoaderContext() {
  if (LoaderContextCreated) {
    // queued LoadRequests are freed here
    if (LoaderContext) {
      PlatformMakeCurrent(0, nullptr);
      PlatformDestroyGLContext(LoaderContext);
    }
    LoaderContext = nullptr;
    LoaderDC = 0;
    LoaderContextCreated = false;
  }
}

// Hides every window before the slower teardown, then goes backwards so that screen 0, whose
// context the others share or borrow, is disabled last. The cleared pointer makes a repeated call
// return at once.
void DestroyRenderTargets() {
  if (!RenderTargets) return;
  for (int i = 0; i < RenderTargetCount; ++i)
    if (RenderTargets[i].window) PlatformShowWindow(RenderTargets[i].window, false);
  for (int i = RenderTargetCount - 1; i >= 0; --i) DisableOpenGL(RenderTargets[i]);
  delete[] RenderTargets;
  RenderTargets = nullptr;
  RenderTargetCount = 0;
  CurrentTarget = 0;
}

void InitError() {
  ShowMessageBox(FirstWindow, "Init Error", "Error: Unable to initialize OpenGL\n", MB_ICONERROR);
}

// The trace, where the reasons of a failed start go, is off on a cabinet:
// the reason is kept for the program to say.
std::string startFailure;

// Keeps only the first reason until the next StartEngine clears it; the system's error text
// follows in brackets when there is one.
void NoteStartFailure(const char* what) {
  if (!startFailure.empty()) return;
  const std::string detail = LastSystemErrorText();
  startFailure = detail.empty() ? what : std::string(what) + " (" + detail + ")";
}

}  // namespace

// After a failure the windows and contexts made so far stay in place, so a caller that gets 0 has
// to call ReleaseFailedStart. A missing display throws before the target array is allocated.
WindowHandle StartEngine(const EngineInitParams& p) {
  TraceLog("Starting Engine - Version %s\n", kEngineVersion);
  TraceLog("Init Options - %x\n", p.options);
  TraceLog("Num Screens - %d\n", p.screens);
  startFailure.clear();
  EngineOrientation = OrientationFromOptions(p.options);
  SetScreenMetrics(p);

  if (!PlatformOpenDisplay() || !EnumerateMonitorTable())
    throw std::runtime_error("Error - Could not enumerate display Monitors");

  ResetEngineMessages();
  RegisterEngineWindowClass(p.className, EngineWndProc);

  int screens = std::max(1, p.screens);
  // Several screens without ENGINE_MULTIWINDOW share one window and one context; a single screen
  // never spans.
  bool spanning = screens > 1 && !(p.options & ENGINE_MULTIWINDOW);
  BeginRenderTargetArray();
  RenderTarget* targets = new RenderTarget[screens];
  // Published now so that the windows' placement and swaps see the count;
  // the array is complete before anything draws.
  RenderTargets = targets;
  RenderTargetCount = screens;
  CurrentMonitor = 0;
  ChosenMonitor = -1;

  bool ok = true;
  bool explicitPlacement = (p.options & (ENGINE_PLACE_RIGHT | ENGINE_PLACE_DOWN | ENGINE_PLACE_UP)) != 0;
  int x = 0, y = 0;
  for (int i = 0; i < screens && ok; ++i) {
    if (explicitPlacement)
      ExplicitPlacement(p, i, x, y);
    else
      AutomaticPlacement(p, i, x, y);
    if (!CreateTargetWindow(targets[i], p.className, p.title, x, y, p.width, p.height, spanning)) {
      // Every window is made with the one visual OpenGL can draw on.
      NoteStartFailure(PlatformChooseVisual() ? "the window of a screen could not be made"
                                              : "no OpenGL context could be made");
      ok = false;
      break;
    }
    if (spanning) {
      if (i == 0) {
        if (!EnableOpenGL(targets[0])) {
          NoteStartFailure("no OpenGL context could be made");
          ok = false;
        }
      } else {
        // These handles are borrowed from screen 0, which is why the initialisation below runs
        // just once for a spanning window.
        targets[i].deviceContext = targets[0].deviceContext;
        targets[i].context = targets[0].context;
      }
    } else {
      if (i > 0) TraceLog("Share rendering contexts\n");
      // Sharing is given when the context is made, so the later screens and
      // the loader see screen 0's textures and display lists.
      if (!EnableOpenGL(targets[i], i > 0 ? targets[0].context : nullptr)) {
        NoteStartFailure("no OpenGL context could be made");
        ok = false;
      }
    }
    // Has to wait for screen 0's context, with which the loader shares. A failure here is reported
    // but does not stop the start.
    if (ok && i == 0 && !LoaderContextCreated) {
      // Made and shared once: a failed share must not leave a handle that a
      // later pass or the shutdown deletes again.
      LoaderContext = PlatformCreateGLContext(targets[0].context);
      LoaderDC = targets[0].deviceContext;
      if (LoaderContext) {
        LoaderContextCreated = true;
      } else {
        ShowMessageBox(0, LastSystemErrorText(), "Error", MB_ICONINFORMATION);
        LoaderDC = 0;
      }
    }
  }

  if (ok) {
    int inits = spanning ? 1 : screens;
    for (int i = 0; i < inits && ok; ++i) {
      RenderTarget& t = targets[i];
      // OpenGL calls act on the current context, so each target's own must be current before it is
      // initialised; the switch is skipped when it already is.
      if (PlatformCurrentContext() != t.context || PlatformCurrentDrawable() != t.deviceContext) {
        if (!PlatformMakeCurrent(t.deviceContext, t.context)) {
          TraceLog("SetRenderTarget - %s\n", LastSystemErrorText());
          ok = false;
          break;
        }
      }
      if (!InitOpenGL(t)) ok = false;
    }
    if (!ok) {
      NoteStartFailure("OpenGL could not be initialised");
      // Set for the message box, which takes it as its owner, and cleared again below because the
      // start has failed.
      FirstWindow = targets[0].window;
      InitError();
    }
  } else if (targets[0].window && !targets[0].context) {
    // A window without a context cannot draw at all.
    FirstWindow = targets[0].window;
    InitError();
  }

  if (ok) {
    FirstWindow = targets[0].window;
    FirstDC = targets[0].deviceContext;
    FrameClock.usesPerformanceCounter = true;
    FrameClock.frequency = QueryClockFrequency();
    FrameClock.startTick = QueryClockTicks();
    LastClockReading = 0;
    LastRawFrameTime = 0.0f;
    // A missing sound device leaves sound off; start-up goes on.
    InitOpenAL(0.5f);
    GameState.Set(0);
  } else {
    FirstWindow = 0;
    FirstDC = 0;
  }

  // Written after a failure too, with whatever drawable screen 0 has by then.
  if (p.firstDCOut) *p.firstDCOut = targets[0].deviceContext;
  // Screens without a window of their own, as in a spanning window, are passed over.
  for (int i = 0; i < screens; ++i)
    if (targets[i].window) PlatformShowWindow(targets[i].window, true);
  if (targets[0].window) PlatformFocusWindow(targets[0].window);
  SelectRenderTarget(0);
  return FirstWindow;
}

// The pointer leads into startFailure, so it holds only until the next StartEngine changes that
// string.
const char* EngineStartFailure() { return startFailure.c_str(); }

// The game shuts down first, while the contexts still exist. The loader context goes before the
// targets, because LoaderDC is screen 0's drawable.
int ShutdownEngine() {
  FWShutdown();
  ShutdownMainGame();
  FreeConstOverrides();
  FreeLoadRequests();
  ReleaseLoaderContext();
  DestroyRenderTargets();
  FirstWindow = 0;
  FirstDC = 0;
  EngineRunning = false;
  return 0;
}

void EndLoading() {
  EndLoadingScreen();
  EngineRunning = true;
}

// Waiting messages come first: a frame is updated and drawn only on a pass that finds the queue
// empty.
int RunMessageLoop() {
  for (;;) {
    EngineMessage msg;
    if (!PeekEngineMessage(msg)) {
      UpdateFrame(FirstWindow);
      RenderFrame();
      continue;
    }
    // Ends the loop before dispatch, so the quit message reaches no window procedure and no
    // further frame is drawn.
    if (msg.message == WM_QUIT) return static_cast<int>(static_cast<std::int64_t>(msg.wParam));
    DispatchEngineMessage(msg);
  }
}

// Keeps ShutdownEngine's order, loader context before targets, but leaves out the game's shutdown
// steps. Either call does nothing when its part was never made.
void ReleaseFailedStart() {
  ReleaseLoaderContext();
  DestroyRenderTargets();
}
