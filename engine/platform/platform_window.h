// The windowing layer the engine stands on: X11 windows with a message queue
// of the kind the frame loop expects, the display's monitors, and GLX
// contexts. Nothing outside engine/platform includes a windowing header; the
// handles below are opaque to the rest of the engine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An engine window (0 = none). Its drawable doubles as the device context.
using WindowHandle = unsigned long;
// An OpenGL context (null = none).
using GLContextHandle = void*;

// Message numbers of the engine's window procedure.
enum : std::uint32_t {
  WM_DESTROY = 0x0002,
  WM_CLOSE = 0x0010,
  WM_QUIT = 0x0012,
  WM_ERASEBKGND = 0x0014,
  WM_COPYDATA = 0x004A,
  WM_NCPAINT = 0x0085,
  WM_NCACTIVATE = 0x0086,
  WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
};

// Virtual-key codes as the game tests them. Letters are always the
// upper-case code and digits their character, whatever the modifiers say.
enum : std::uint32_t {
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_F1 = 0x70,
};

struct EngineMessage {
  WindowHandle window = 0;
  std::uint32_t message = 0;
  std::uint64_t wParam = 0;
  std::int64_t lParam = 0;
};

// Mouse messages pack client x and y as signed 16-bit words of lParam.
constexpr std::int64_t MakeMouseLParam(int x, int y) {
  return static_cast<std::int64_t>((static_cast<std::uint32_t>(x) & 0xFFFFu) |
                                   ((static_cast<std::uint32_t>(y) & 0xFFFFu) << 16));
}
constexpr int MouseX(std::int64_t lParam) { return static_cast<std::int16_t>(lParam & 0xFFFF); }
constexpr int MouseY(std::int64_t lParam) { return static_cast<std::int16_t>((lParam >> 16) & 0xFFFF); }

using WindowProcFn = std::int64_t (*)(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                                      std::int64_t lParam);

// --- The display connection ---

// Connects to $DISPLAY once; false (with the reason on stderr) when there is
// no display. Later calls return the state of the first.
bool PlatformOpenDisplay();
bool PlatformDisplayOpen();
// Drops the connection; the next PlatformOpenDisplay connects again.
void PlatformCloseDisplay();

// --- Message queue ---

// Takes the next message without waiting. When the queue is empty and a quit
// was posted, hands out WM_QUIT (wParam = exit code) once. False when nothing
// is waiting.
bool PeekEngineMessage(EngineMessage& out);
// Marks the quit; WM_QUIT follows once the queue has drained.
void PostQuitMessage(int exitCode);
// Queues a message behind those already waiting.
void PostEngineMessage(const EngineMessage& msg);
// Calls the window procedure of the class the window was made with.
std::int64_t DispatchEngineMessage(const EngineMessage& msg);
// What the window procedure does with messages it leaves alone (WM_CLOSE
// destroys the window, everything else returns 0).
std::int64_t DefaultWindowProc(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                               std::int64_t lParam);
// Empties the queue and forgets a posted quit (a fresh engine start).
void ResetEngineMessages();

// --- Windows ---

void RegisterEngineWindowClass(const char* className, WindowProcFn proc);
// A top-most window whose outer top-left corner is at (x, y), with a black
// one-pixel border around a width x height client area. 0 on failure.
WindowHandle PlatformCreateWindow(const char* className, const char* title, int x, int y, int width,
                                  int height);
// Sends WM_DESTROY to the window procedure, then destroys the window.
void PlatformDestroyWindow(WindowHandle window);
// True while the window exists (not destroyed by us or by another client).
bool PlatformWindowAlive(WindowHandle window);
// Maps (and waits until the server has mapped it) or unmaps.
void PlatformShowWindow(WindowHandle window, bool show);
// Raises the window and gives it the keyboard focus.
void PlatformFocusWindow(WindowHandle window);
void PlatformMoveWindow(WindowHandle window, int x, int y);
// Outer position, client size and border width as the server has them.
bool PlatformGetWindowGeometry(WindowHandle window, int& x, int& y, int& width, int& height, int& border);
// Process-wide cursor display count: the cursor is hidden on every engine
// window while it is below 0. Returns the new count.
int ShowCursor(bool show);
int CursorDisplayCount();
// Reads the window's client area as it is on the screen, RGBA bytes, top row first.
bool PlatformReadWindowPixels(WindowHandle window, std::vector<std::uint8_t>& rgba, int& width, int& height);
// Pushes pending requests to the server and waits until it has handled them.
void PlatformSync();

// --- Monitors ---

struct PlatformMonitor {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  int workLeft = 0, workTop = 0, workRight = 0, workBottom = 0;
  std::string name;
};
// The display's monitors in the order XRandR lists them (Xinerama heads,
// then the root window, when it lists none). False when there is no display.
bool PlatformEnumerateMonitors(std::vector<PlatformMonitor>& out);

// --- OpenGL contexts ---

// Chooses the one visual every window and context shares: RGBA, double
// buffered, 8 bits a colour, at least 16 depth and 8 stencil bits.
bool PlatformChooseVisual();
// A direct context sharing textures and display lists with `share` (may be null).
GLContextHandle PlatformCreateGLContext(GLContextHandle share);
void PlatformDestroyGLContext(GLContextHandle context);
// Makes the context current on the window's drawable; (0, null) releases.
bool PlatformMakeCurrent(WindowHandle window, GLContextHandle context);
GLContextHandle PlatformCurrentContext();
WindowHandle PlatformCurrentDrawable();
bool PlatformSwapBuffers(WindowHandle window);
// True when the screen's GLX extension list holds `name`.
bool PlatformGLExtensionListed(const char* name);
// True when a swap-interval entry exists (EXT per drawable, else MESA for
// the current drawable).
bool PlatformInitSwapControl();
// Sets the swap interval of the window; the MESA form needs it current.
void PlatformSetSwapInterval(WindowHandle window, int interval);
