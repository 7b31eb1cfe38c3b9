/*
 * Creates the window and OpenGL context behind each engine screen, switches drawing between them,
 * and clears and swaps them once a frame. A target goes through CreateTargetWindow, EnableOpenGL,
 * SetRenderTarget and InitOpenGL in that order, since each step needs the window, context or
 * current state the one before leaves; DisableOpenGL undoes them. In the spanning layout target 0
 * holds the one tall window and later targets draw into bands of it, so clearing and swapping take
 * a separate path there. The monitor table, filled by EnumerateMonitorTable, serves the position
 * and full-screen searches.
 */
#include "engine/render/render_target.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstring>

#include "engine/files/trace.h"
#include "engine/render/draw_record.h"
#include "engine/render/screen.h"
#include "engine/sys/system.h"

RenderTarget* RenderTargets = nullptr;
int RenderTargetCount = 0;
// SelectRenderTarget and BeginFrame update this; SetRenderTarget does not, so code that calls it
// directly must select a target again afterwards.
int CurrentTarget = 0;
int EngineWindowCount = 0;
WindowHandle LastWindowCreated = 0;

MonitorRow MonitorTable[kMaxMonitors];
int HighestMonitorIndex = -1;

namespace {

// Gives each constructed target its index. It must be zeroed before an array is built, or a second
// array of two would be numbered 2 and 3.
int targetsConstructed = 0;

// The flag is read from target 0 alone. A single target with the flag set still takes the
// one-by-one path, where it is its own window.
bool IsSpanningLayout() { return RenderTargets && RenderTargetCount > 1 && RenderTargets[0].spanning; }

bool pixelsDiscarded = false;

// Nothing else in the engine uses the scissor test. Set before the clear,
// which it limits as well.
void ApplyPixelDiscard() {
  if (pixelsDiscarded) {
    // An empty scissor box rejects every fragment while the GL calls still run. The scissor state
    // belongs to the context, so this must run in each context that is cleared.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 0, 0);
  } else {
    // Needed after discarding is switched off, because a context keeps its scissor test enabled
    // from earlier frames.
    glDisable(GL_SCISSOR_TEST);
  }
}

}  // namespace

void SetPixelsDiscarded(bool discard) { pixelsDiscarded = discard; }
bool PixelsDiscarded() { return pixelsDiscarded; }

void BeginRenderTargetArray() { targetsConstructed = 0; }

RenderTarget::RenderTarget() : index(targetsConstructed++) {}

RenderTarget::~RenderTarget() { DisableOpenGL(*this); }

WindowHandle CreateTargetWindow(RenderTarget& target, const char* className, const char* title, int x, int y,
                                int width, int height, bool spanning) {
  target.hideCursor = EngineHideCursor ? 1 : 0;
  target.fullScreen = EngineFullScreen ? 1 : 0;
  target.width = width;
  target.height = height;
  target.spanning = spanning ? 1 : 0;
  // Later screens of the spanning layout share the window made for target 0, so target 0 must be
  // created first. Their own window field stays 0, which keeps them from destroying it.
  if (spanning && target.index > 0) return LastWindowCreated;

  if (target.fullScreen) {
    int monitor = FindScreen(x, y);
    // Separate windows are one screen high each; only the spanning window
    // needs room for all screens.
    int needed = spanning ? height * std::max(1, RenderTargetCount) : height;
    TraceLog("Looking for Fullscreen Res for %d,%d\n", width, needed);
    // The mode is searched before any window exists, so a failed request has no window to undo.
    int choice = ChooseFullscreenMode(EnumerateDisplayModes(monitor), width, needed);
    if (choice < 0) {
      // No mode can be changed to on this display.
      TraceLog("Error: Unable to change screen setting to fullscreen mode (%d,%d)\n", width, needed);
      return 0;
    }
  }

  if (target.hideCursor) ShowCursor(false);
  // Two spanning screens of 768 rows give one window 1536 high.
  int windowHeight = spanning ? height * std::max(1, RenderTargetCount) : height;
  WindowHandle w = PlatformCreateWindow(className, title, 0, 0, width, windowHeight);
  if (!w) return 0;
  // Counted after creation has succeeded, to pair with the decrement in DisableOpenGL.
  ++EngineWindowCount;
  PlatformMoveWindow(w, x, y);
  target.window = w;
  LastWindowCreated = w;
  return w;
}

bool EnableOpenGL(RenderTarget& target, GLContextHandle share) {
  TraceLog("->Enable OpenGL\n");
  // The window itself serves as the drawable, so CreateTargetWindow must have filled it in by now.
  target.deviceContext = target.window;
  if (!PlatformChooseVisual()) {
    TraceLog("%s\n", LastSystemErrorText());
    return false;
  }
  target.context = PlatformCreateGLContext(share);
  TraceLog("Create Context from %lx - Result %lx\n", target.deviceContext,
           reinterpret_cast<unsigned long>(target.context));
  return target.context != nullptr;
}

bool InitOpenGL(RenderTarget& target) {
  TraceLog("Init OpenGL %d, %d\n", target.width, target.height);
  // Empties errors left by earlier calls, so that the check at the end reports this function's
  // own.
  while (glGetError() != GL_NO_ERROR) {
  }
  target.aspect = ScreenMetrics.aspect;
  glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
  glClearDepth(1.0);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_DEPTH_TEST);
  glShadeModel(GL_SMOOTH);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // GL counts rows from the bottom of the window, so target 0 takes the lowest band and, at 768
  // rows a screen, target 1 starts at row 768.
  int rowOffset = target.spanning ? target.index * target.height : 0;
  glViewport(0, rowOffset, target.width, target.height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // With an aspect of 0.75, x runs from -1 to 1 and y from -0.75 to 0.75, which keeps units square
  // on a 1024 by 768 screen. SetTargetViewport leaves this projection alone, so it holds for later
  // frames.
  gluOrtho2D(-1.0, 1.0, -target.aspect, target.aspect);
  glClearStencil(0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  SetTargetViewport(target);
  // A context that never became current records errors here instead of state.
  return glGetError() == GL_NO_ERROR && PlatformCurrentContext() == target.context;
}

void SetTargetViewport(RenderTarget& target) {
  int rowOffset = target.spanning ? target.index * target.height : 0;
  glViewport(0, rowOffset, target.width, target.height);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void SetRenderTarget(RenderTarget& target) {
  // Skips the costly switch when nothing would change. Both are compared, since the same context
  // can be bound to another drawable. The platform is asked rather than CurrentTarget, which other
  // context switches do not update.
  if (PlatformCurrentDrawable() == target.deviceContext && PlatformCurrentContext() == target.context) return;
  if (!PlatformMakeCurrent(target.deviceContext, target.context))
    TraceLog("SetRenderTarget - %s\n", LastSystemErrorText());
}

void SelectRenderTarget(int i) {
  if (!RenderTargets || i < 0 || i >= RenderTargetCount) return;
  SetRenderTarget(RenderTargets[i]);
  SetTargetViewport(RenderTargets[i]);
  CurrentTarget = i;
}

// A valid later screen of the spanning layout gives 0 here, not FirstWindow, because its window
// field is empty.
WindowHandle GetRenderTargetWindow(int i) {
  if (!RenderTargets || i < 0 || i >= RenderTargetCount) return FirstWindow;
  return RenderTargets[i].window;
}

void SwapBuffer() {
  if (!RenderTargets) return;
  // Marked once a call, before the swap and outside the loop, so that all screens of one frame
  // share a paint number.
  if (DrawRecordOn) MarkDrawnPaint();
  if (IsSpanningLayout()) {
    // One swap shows every screen, as they share the back buffer of target 0.
    if (!PlatformSwapBuffers(RenderTargets[0].deviceContext))
      TraceLog("SwapBuffer - %s\n", LastSystemErrorText());
    return;
  }
  for (int i = 0; i < RenderTargetCount; ++i) {
    RenderTarget& t = RenderTargets[i];
    if (t.skipSwap) continue;
    // Another context may have drawn into this drawable's back buffer last;
    // flushing the current one keeps the swap from showing half a frame.
    if (PlatformCurrentContext() == t.context) glFlush();
    if (!PlatformSwapBuffers(t.deviceContext)) TraceLog("SwapBuffer - %s\n", LastSystemErrorText());
  }
}

bool InitSwapControl() { return PlatformInitSwapControl(); }

void SetSwapInterval(bool on) {
  if (!RenderTargets || !InitSwapControl()) return;
  // The loop makes each context current in turn but leaves CurrentTarget unchanged; the final
  // SelectRenderTarget brings back the context that was selected.
  int current = CurrentTarget;
  for (int i = 0; i < RenderTargetCount; ++i) {
    RenderTarget& t = RenderTargets[i];
    if (!t.window) continue;
    SetRenderTarget(t);
    PlatformSetSwapInterval(t.deviceContext, (on && i == 0) ? 1 : 0);
  }
  SelectRenderTarget(current);
}

// The fields are reset as they are released, so a second call, such as the destructor's after an
// explicit one, neither shows the cursor nor destroys anything twice.
void DisableOpenGL(RenderTarget& target) {
  TraceLog("Disable OpenGL\n");
  TraceLog("->Disable OpenGL\n");
  if (target.hideCursor) {
    ShowCursor(true);
    target.hideCursor = 0;
  }
  bool ownsContext = !(target.spanning && target.index > 0);
  if (ownsContext) {
    if (target.context) {
      // Released first, so the context is not destroyed while still current on this thread.
      PlatformMakeCurrent(0, nullptr);
      PlatformDestroyGLContext(target.context);
    }
  }
  target.context = nullptr;
  target.deviceContext = 0;
  TraceLog("<-Disable OpenGL\n");
  TraceLog("Disable OpenGL - Done\n");
  if (target.window && ownsContext) {
    TraceLog("Destroy window %lx\n", target.window);
    // Lowered even when the window has already gone, since it was counted at creation.
    --EngineWindowCount;
    // A window closed from outside is already gone.
    if (PlatformWindowAlive(target.window)) PlatformDestroyWindow(target.window);
  }
  target.window = 0;
  // Display modes are never changed here, so there is none to restore.
  target.fullScreen = 0;
}

void MonitorEnumProc(const PlatformMonitor& monitor, int deviceIndex) {
  TraceLog("Monitor - %s\n", monitor.name.c_str());
  TraceLog("Position - %d,%d\n", monitor.left, monitor.top);
  TraceLog("Work - %d,%d - %d,%d\n", monitor.workLeft, monitor.workTop, monitor.workRight,
           monitor.workBottom);
  TraceLog("Device No : %d\n", deviceIndex);
  if (deviceIndex < 0 || deviceIndex >= kMaxMonitors) return;
  MonitorRow& row = MonitorTable[deviceIndex];
  row.left = monitor.left;
  row.top = monitor.top;
  // The platform's edges lie one past the last pixel; the table stores the last pixel itself. A
  // monitor from 1024 to 2048 is kept as 1024 to 2047.
  row.right = monitor.right - 1;
  row.bottom = monitor.bottom - 1;
  // Monitor names come from the display server and may be any length.
  std::memset(row.deviceName, 0, sizeof row.deviceName);
  // Copies at most 31 characters, so the last zero from the memset ends the name.
  std::strncpy(row.deviceName, monitor.name.c_str(), sizeof row.deviceName - 1);
  row.valid = true;
  HighestMonitorIndex = std::max(HighestMonitorIndex, deviceIndex);
}

bool EnumerateMonitorTable() {
  // Old rows are wiped first, or a monitor since unplugged would still be found.
  for (auto& row : MonitorTable) row = MonitorRow{};
  HighestMonitorIndex = -1;
  std::vector<PlatformMonitor> monitors;
  if (!PlatformEnumerateMonitors(monitors) || monitors.empty()) return false;
  for (size_t i = 0; i < monitors.size(); ++i) MonitorEnumProc(monitors[i], static_cast<int>(i));
  return HighestMonitorIndex >= 0;
}

// With overlapping monitors the lowest index wins. The result 0 can mean either monitor 0 or no
// match, so callers cannot tell them apart.
int FindScreen(int x, int y) {
  TraceLog("->FindScreen( %d, %d )\n", x, y);
  for (int i = 0; i <= HighestMonitorIndex && i < kMaxMonitors; ++i) {
    const MonitorRow& r = MonitorTable[i];
    TraceLog("Target[ %d/%d ] - ( %d, %d ) ( %d, %d )\n", i, HighestMonitorIndex, r.left, r.top, r.right,
             r.bottom);
    // Rows never recorded hold zeros that would match the desktop origin.
    if (!r.valid) continue;
    if (r.left <= x && x <= r.right && r.top <= y && y <= r.bottom) {
      TraceLog("<-FindScreen - %d\n", i);
      return i;
    }
  }
  TraceLog("<-FindScreen - NOT FOUND\n");
  return 0;
}

int MonitorWidth(int index) {
  if (index < 0 || index >= kMaxMonitors || !MonitorTable[index].valid) return 0;
  return MonitorTable[index].right - MonitorTable[index].left + 1;
}

int MonitorHeight(int index) {
  if (index < 0 || index >= kMaxMonitors || !MonitorTable[index].valid) return 0;
  return MonitorTable[index].bottom - MonitorTable[index].top + 1;
}

// The empty list makes ChooseFullscreenMode return -1, on which CreateTargetWindow gives up, and
// FindMonitorWithMode return 0.
std::vector<DisplayMode> EnumerateDisplayModes(int) { return {}; }

int ChooseFullscreenMode(const std::vector<DisplayMode>& modes, int width, int height) {
  int choice = -1;
  int bestDx = 0, bestDy = 0;
  for (size_t i = 0; i < modes.size(); ++i) {
    const DisplayMode& m = modes[i];
    if (m.width < width || m.height < height || m.bitsPerPixel < 32 || !m.passesTest) continue;
    int dx = m.width - width, dy = m.height - height;
    // A later mode must be closer on both axes to replace the choice. For 1024 by 768, 1280 by
    // 1024 has an excess of 256 and 256; 1600 by 900 has 576 and 132, so it does not replace it.
    if (choice < 0 || (dx < bestDx && dy < bestDy)) {
      choice = static_cast<int>(i);
      bestDx = dx;
      bestDy = dy;
      TraceLog("Found - %d,%d\n", m.width, m.height);
      if (dx == 0 && dy == 0) break;
    }
  }
  return choice;
}

int FindMonitorWithMode(int start, int width, int height, int skip) {
  for (int i = std::max(0, start); i <= HighestMonitorIndex && i < kMaxMonitors; ++i) {
    if (!MonitorTable[i].valid) continue;
    TraceLog("Looking for Fullscreen Res %d,%d\n", width, height);
    bool found = false;
    for (const DisplayMode& m : EnumerateDisplayModes(i)) {
      // Larger modes are just logged; the exact comparison below decides.
      if (m.width >= width && m.height >= height && m.bitsPerPixel >= 32 && m.passesTest)
        TraceLog("Found - %d,%d\n", m.width, m.height);
      if (m.width == width && m.height == height && m.bitsPerPixel >= 32 && m.passesTest) {
        found = true;
        break;
      }
    }
    if (found && i != skip) return i;
  }
  return 0;
}

void BeginFrame() {
  if (!RenderTargets || RenderTargetCount == 0) return;
  // One clear covers the whole window here, because glClear is not limited by the viewport.
  if (RenderTargets[0].spanning && RenderTargetCount > 1) {
    SetRenderTarget(RenderTargets[0]);
    ApplyPixelDiscard();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  } else {
    for (int i = 0; i < RenderTargetCount; ++i) {
      RenderTarget& t = RenderTargets[i];
      // A target that is not swapped keeps its contents, so it is not cleared either.
      if (t.skipSwap) continue;
      SetRenderTarget(t);
      ApplyPixelDiscard();
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    SetRenderTarget(RenderTargets[0]);
  }
  SetTargetViewport(RenderTargets[0]);
  CurrentTarget = 0;
}

int GetScreenCount() { return RenderTargetCount; }
