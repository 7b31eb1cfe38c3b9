// X11 and GLX behind platform_window.h. There is no window manager on a
// cabinet, so windows are override-redirect and the program raises and
// focuses them itself.
#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "engine/platform/platform_window.h"
#include "engine/sys/system.h"

namespace {

// The one server connection that everything here shares. It is null until PlatformOpenDisplay
// succeeds and again after PlatformCloseDisplay, so functions that may run without a display test
// it first.
Display* display = nullptr;
// Remembers a failed attempt as well, so the open is not retried until PlatformCloseDisplay clears
// the flag.
bool displayTried = false;
// Chosen once and used for both windows and GL contexts: a context can only be made current on a
// window with a compatible visual.
XVisualInfo* visual = nullptr;
Colormap colormap = 0;
Cursor invisibleCursor = 0;
Atom wmDeleteWindow = 0;
Atom wmProtocols = 0;
// Balance of ShowCursor calls. The cursor is hidden only while this is below zero, and windows
// created later pick up the current state.
int cursorCount = 0;

// A handle counts as a live window exactly as long as it has a record in `windows`; the other
// functions turn unknown handles away by that test.
struct WindowRecord {
  std::string className;
  bool mapped = false;
};
std::map<Window, WindowRecord> windows;
// Looked up by name for each message, so registering a name again also redirects windows that are
// already open.
std::map<std::string, WindowProcFn> classes;

std::deque<EngineMessage> queue;
// Kept outside the queue so that WM_QUIT comes out only after all waiting messages have been
// handed over.
bool quitPosted = false;
int quitCode = 0;

using SwapIntervalEXTFn = void (*)(Display*, GLXDrawable, int);
using SwapIntervalMESAFn = int (*)(unsigned int);
// PlatformInitSwapControl leaves at most one of these two set. The EXT call names its drawable,
// the MESA call acts on whatever is current.
SwapIntervalEXTFn swapIntervalEXT = nullptr;
SwapIntervalMESAFn swapIntervalMESA = nullptr;

// Xlib's own handler ends the process; failures here are only recorded.
int OnXError(Display* d, XErrorEvent* e) {
  char text[256] = {};
  // An Xlib error handler must not send requests or read events on the display; fetching the error
  // text does neither.
  XGetErrorText(d, e->error_code, text, sizeof text);
  char full[320];
  std::snprintf(full, sizeof full, "X error %s (request %d.%d)", text, e->request_code, e->minor_code);
  SetLastSystemErrorText(full);
  return 0;
}

// Both cases of a letter fold to the upper-case code: XK_c and XK_C give 'A' + 2 = 'C'. Zero means
// the key has no mapping, and TranslateEvent drops such keys.
std::uint32_t KeysymToVirtualKey(KeySym sym) {
  if (sym >= XK_a && sym <= XK_z) return static_cast<std::uint32_t>(sym - XK_a) + 'A';
  if (sym >= XK_A && sym <= XK_Z) return static_cast<std::uint32_t>(sym - XK_A) + 'A';
  if (sym >= XK_0 && sym <= XK_9) return static_cast<std::uint32_t>(sym - XK_0) + '0';
  if (sym >= XK_F1 && sym <= XK_F12) return static_cast<std::uint32_t>(sym - XK_F1) + VK_F1;
  // Keypad digits keep codes of their own: XK_KP_3 gives 0x63, while XK_3 gives '3', which is
  // 0x33.
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<std::uint32_t>(sym - XK_KP_0) + 0x60;
  switch (sym) {
    case XK_Escape:
      return VK_ESCAPE;
    case XK_space:
      return VK_SPACE;
    case XK_Return:
    case XK_KP_Enter:
      return VK_RETURN;
    case XK_Tab:
      return VK_TAB;
    case XK_BackSpace:
      return VK_BACK;
    case XK_Left:
      return VK_LEFT;
    case XK_Up:
      return VK_UP;
    case XK_Right:
      return VK_RIGHT;
    case XK_Down:
      return VK_DOWN;
    case XK_Shift_L:
    case XK_Shift_R:
      return 0x10;
    case XK_Control_L:
    case XK_Control_R:
      return 0x11;
    default:
      return 0;
  }
}

void ApplyCursor(Window w) {
  // The requests made here are only buffered; the callers flush after they have updated their
  // windows.
  if (!display) return;
  if (cursorCount < 0 && invisibleCursor)
    XDefineCursor(display, w, invisibleCursor);
  else
    XUndefineCursor(display, w);
}

void Queue(const EngineMessage& m) {
  // Motion floods would starve the frames: a move replaces a move that is
  // still waiting for the same window.
  if (m.message == WM_MOUSEMOVE && !queue.empty() && queue.back().message == WM_MOUSEMOVE &&
      queue.back().window == m.window) {
    // Only the newest entry is ever replaced. With move, press, move the press stands between the
    // two moves, so all three stay and the order of clicks and positions is kept.
    queue.back() = m;
    return;
  }
  queue.push_back(m);
}

// Input and close requests are queued for later dispatch. Map state is written straight into the
// record, and a destroyed window's procedure is called right here, during the pump.
void TranslateEvent(XEvent& ev) {
  Window w = ev.xany.window;
  switch (ev.type) {
    case KeyPress:
    case KeyRelease: {
      // Index 0 is the unshifted symbol, so a key gives the same code with or without Shift, and
      // its KEYUP matches its KEYDOWN even if Shift changed in between.
      std::uint32_t vk = KeysymToVirtualKey(XLookupKeysym(&ev.xkey, 0));
      if (vk == 0) return;
      Queue({w, ev.type == KeyPress ? WM_KEYDOWN : WM_KEYUP, vk, 0});
      return;
    }
    case ButtonPress:
    case ButtonRelease:
      // Other buttons are dropped, and with them the wheel, which X reports as button presses too.
      if (ev.xbutton.button != Button1) return;
      Queue({w, ev.type == ButtonPress ? WM_LBUTTONDOWN : WM_LBUTTONUP, 0,
             MakeMouseLParam(ev.xbutton.x, ev.xbutton.y)});
      return;
    case MotionNotify:
      Queue({w, WM_MOUSEMOVE, 0, MakeMouseLParam(ev.xmotion.x, ev.xmotion.y)});
      return;
    case MapNotify: {
      auto it = windows.find(ev.xmap.window);
      if (it != windows.end()) it->second.mapped = true;
      return;
    }
    case UnmapNotify: {
      auto it = windows.find(ev.xunmap.window);
      if (it != windows.end()) it->second.mapped = false;
      return;
    }
    case DestroyNotify: {
      // Destroyed by another client: the window procedure hears of it as if
      // the program had destroyed it.
      Window dw = ev.xdestroywindow.window;
      auto it = windows.find(dw);
      // PlatformDestroyWindow erases the record before the server's notice arrives, so its windows
      // stop here and do not hear WM_DESTROY a second time.
      if (it == windows.end()) return;
      // Copied because the erase below frees the record. The erase comes before the call, so the
      // procedure already finds the window dead and a destroy from inside it does nothing.
      std::string cls = it->second.className;
      windows.erase(it);
      auto c = classes.find(cls);
      if (c != classes.end() && c->second) c->second(dw, WM_DESTROY, 0, 0);
      return;
    }
    case ClientMessage:
      // WM_PROTOCOLS is a shared envelope: the first data word says which protocol is meant.
      // WM_CLOSE is only a request, and the window stays until the procedure or DefaultWindowProc
      // destroys it.
      if (static_cast<Atom>(ev.xclient.message_type) == wmProtocols &&
          static_cast<Atom>(ev.xclient.data.l[0]) == wmDeleteWindow)
        Queue({w, WM_CLOSE, 0, 0});
      return;
    default:
      return;
  }
}

void PumpEvents() {
  if (!display) return;
  // XPending flushes pending requests and counts events without blocking, so XNextEvent always has
  // one ready and the pump never waits.
  while (XPending(display) > 0) {
    XEvent ev;
    XNextEvent(display, &ev);
    TranslateEvent(ev);
  }
}

}  // namespace

bool PlatformOpenDisplay() {
  // Later calls repeat the result of the first attempt without touching the server.
  if (displayTried) return display != nullptr;
  displayTried = true;
  // Has to come before the other Xlib calls, since it sets up the locking they use.
  XInitThreads();
  XSetErrorHandler(OnXError);
  display = XOpenDisplay(nullptr);
  if (!display) {
    const char* name = std::getenv("DISPLAY");
    std::fprintf(stderr, "cannot open the X display \"%s\"\n", name ? name : "");
    return false;
  }
  wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
  wmDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  Bool supported = False;
  // A held key then repeats KEYDOWN without KEYUPs in between.
  XkbSetDetectableAutoRepeat(display, True, &supported);
  return true;
}

bool PlatformDisplayOpen() { return display != nullptr; }

void PlatformCloseDisplay() {
  if (display) {
    // The windows go without a WM_DESTROY to their procedures. Everything the server holds is
    // released before XCloseDisplay, because each of these calls needs the connection.
    for (auto& [w, rec] : windows) XDestroyWindow(display, w);
    windows.clear();
    if (invisibleCursor) XFreeCursor(display, invisibleCursor);
    if (colormap) XFreeColormap(display, colormap);
    if (visual) XFree(visual);
    XCloseDisplay(display);
  }
  // Reset even when no display was open, so that a failed open can be tried again. The visual,
  // colormap and cursor belonged to the old connection and mean nothing on a new one.
  display = nullptr;
  displayTried = false;
  visual = nullptr;
  colormap = 0;
  invisibleCursor = 0;
  swapIntervalEXT = nullptr;
  swapIntervalMESA = nullptr;
}

// Never blocks: it takes in what the server has sent, hands out the oldest message, and reports a
// pending quit only when nothing else is left. False means there is nothing to do now.
bool PeekEngineMessage(EngineMessage& out) {
  PumpEvents();
  if (!queue.empty()) {
    out = queue.front();
    queue.pop_front();
    return true;
  }
  if (quitPosted) {
    // Cleared on delivery, so each PostQuitMessage yields one WM_QUIT at most.
    quitPosted = false;
    // Widened as a signed number first, so a negative code survives: -1 becomes all one bits in
    // wParam and casts back to -1.
    out = {0, WM_QUIT, static_cast<std::uint64_t>(static_cast<std::int64_t>(quitCode)), 0};
    return true;
  }
  return false;
}

// A second call before delivery replaces the exit code; it does not add another quit.
void PostQuitMessage(int exitCode) {
  quitPosted = true;
  quitCode = exitCode;
}

// Appended without the merging that Queue does, though a real move arriving next may still replace
// a posted move for the same window.
void PostEngineMessage(const EngineMessage& msg) { queue.push_back(msg); }

std::int64_t DispatchEngineMessage(const EngineMessage& msg) {
  // A message can outlive its window. With no record, or no procedure for the class, it falls
  // through to the default handling.
  auto w = windows.find(static_cast<Window>(msg.window));
  if (w != windows.end()) {
    auto c = classes.find(w->second.className);
    if (c != classes.end() && c->second) return c->second(msg.window, msg.message, msg.wParam, msg.lParam);
  }
  return DefaultWindowProc(msg.window, msg.message, msg.wParam, msg.lParam);
}

std::int64_t DefaultWindowProc(WindowHandle window, std::uint32_t message, std::uint64_t, std::int64_t) {
  // The alive test pumps events, so a destruction by another client that is still waiting is
  // handled first and the window is not destroyed twice.
  if (message == WM_CLOSE && PlatformWindowAlive(window)) PlatformDestroyWindow(window);
  return 0;
}

void ResetEngineMessages() {
  // Empties only this queue. Events still waiting on the connection are translated at the next
  // pump.
  queue.clear();
  quitPosted = false;
  quitCode = 0;
}

void RegisterEngineWindowClass(const char* className, WindowProcFn proc) { classes[className] = proc; }

bool PlatformChooseVisual() {
  // Safe to repeat: window and context creation both call this, and only the first success does
  // any work.
  if (visual) return true;
  if (!display) return false;
  int errorBase = 0, eventBase = 0;
  if (!glXQueryExtension(display, &errorBase, &eventBase)) {
    SetLastSystemErrorText("the X display has no GLX extension");
    return false;
  }
  // GLX_RGBA and GLX_DOUBLEBUFFER are bare flags, the others are name and value pairs. The sizes
  // are minimums, so the visual may have more, and None must end the list.
  int attribs[] = {GLX_RGBA,
                   GLX_DOUBLEBUFFER,
                   GLX_RED_SIZE,
                   8,
                   GLX_GREEN_SIZE,
                   8,
                   GLX_BLUE_SIZE,
                   8,
                   GLX_DEPTH_SIZE,
                   16,
                   GLX_STENCIL_SIZE,
                   8,
                   None};
  visual = glXChooseVisual(display, DefaultScreen(display), attribs);
  if (!visual) {
    SetLastSystemErrorText("no GLX visual with RGBA, double buffer, depth 16 and stencil 8");
    return false;
  }
  // A window needs a colormap made for its own visual. The root's colormap would be refused
  // whenever the chosen visual is not the root's.
  colormap = XCreateColormap(display, RootWindow(display, visual->screen), visual->visual, AllocNone);
  return true;
}

WindowHandle PlatformCreateWindow(const char* className, const char* title, int x, int y, int width,
                                  int height) {
  // Returns 0 when there is no display or no fitting visual. A new window is unmapped until
  // PlatformShowWindow.
  if (!display || !PlatformChooseVisual()) return 0;
  XSetWindowAttributes attr{};
  attr.colormap = colormap;
  attr.background_pixel = BlackPixel(display, visual->screen);
  // Needed even for a plain border: by default it is copied from the parent, which the server
  // rejects when the depths differ.
  attr.border_pixel = BlackPixel(display, visual->screen);
  attr.override_redirect = True;
  // Owner grab: while the button is held, moves over another engine window
  // go to that window, as they do where no window captures the mouse.
  attr.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                    StructureNotifyMask | ExposureMask | FocusChangeMask | OwnerGrabButtonMask;
  // The border is 1 pixel wide and x, y place its outer corner, so the client area starts at (x +
  // 1, y + 1).
  Window w =
      XCreateWindow(display, RootWindow(display, visual->screen), x, y, static_cast<unsigned>(width),
                    static_cast<unsigned>(height), 1, visual->depth, InputOutput, visual->visual,
                    CWColormap | CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWEventMask, &attr);
  if (!w) return 0;
  XStoreName(display, w, title);
  Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  // The UTF-8 form of the title. In format 8 the length counts bytes, not characters, which is
  // what strlen gives.
  XChangeProperty(display, w, netName, utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title), static_cast<int>(std::strlen(title)));
  XClassHint hint;
  // The struct has non-const members, but XSetClassHint only reads the strings.
  hint.res_name = const_cast<char*>(className);
  hint.res_class = const_cast<char*>(className);
  XSetClassHint(display, w, &hint);
  // Announces that the window understands close requests. Without it a window manager would cut
  // the whole connection instead of sending the ClientMessage.
  XSetWMProtocols(display, w, &wmDeleteWindow, 1);
  // Top-most: a window manager, where there is one, keeps it above others.
  Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
  XChangeProperty(display, w, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&above),
                  1);
  // The first window lends its screen to create the bitmap; later windows share the cursor. The
  // same all-zero bitmap is shape and mask, and a zero mask bit draws nothing, so the colour does
  // not matter.
  if (!invisibleCursor) {
    char bits[1] = {0};
    Pixmap blank = XCreateBitmapFromData(display, w, bits, 1, 1);
    XColor black{};
    invisibleCursor = XCreatePixmapCursor(display, blank, blank, &black, &black, 0, 0);
    XFreePixmap(display, blank);
  }
  // The record has to exist before the first pump, or the window's own notices would find no
  // entry.
  windows[w] = WindowRecord{className, false};
  ApplyCursor(w);
  XFlush(display);
  return w;
}

void PlatformDestroyWindow(WindowHandle window) {
  auto it = windows.find(static_cast<Window>(window));
  if (it == windows.end()) return;
  std::string cls = it->second.className;
  // The procedure hears WM_DESTROY while the window still exists, as the
  // program's own destroy sends it synchronously.
  auto c = classes.find(cls);
  // The procedure may call back into this file here, and any of those calls may pump events and
  // change `windows`.
  if (c != classes.end() && c->second) c->second(window, WM_DESTROY, 0, 0);
  // Erased by handle and not through `it`: the procedure has just run, and if it removed the
  // record the iterator would dangle.
  windows.erase(static_cast<Window>(window));
  XDestroyWindow(display, static_cast<Window>(window));
  // On return the server has carried out the destroy and any error has reached OnXError.
  XSync(display, False);
}

bool PlatformWindowAlive(WindowHandle window) {
  // Pumping makes the answer current, but it can erase records and run a window procedure, so no
  // iterator into `windows` may be held across this call.
  if (display) PumpEvents();
  return windows.count(static_cast<Window>(window)) != 0;
}

void PlatformShowWindow(WindowHandle window, bool show) {
  auto it = windows.find(static_cast<Window>(window));
  if (it == windows.end()) return;
  Window w = static_cast<Window>(window);
  if (show) {
    // Mapping a mapped window produces no MapNotify, and the wait below would never end.
    if (it->second.mapped) return;
    XMapRaised(display, w);
    // Showing is synchronous, so what is drawn next is visible.
    XEvent ev;
    // Takes only structure events of this window, so keys and mouse events stay for PumpEvents. An
    // UnmapNotify left over from an earlier hide is swallowed here and cannot clear `mapped`
    // afterwards.
    XWindowEvent(display, w, StructureNotifyMask, &ev);
    while (ev.type != MapNotify) {
      if (ev.type == DestroyNotify) {
        // This erases the record, so `it` is dead and the function must leave without touching it.
        TranslateEvent(ev);
        return;
      }
      XWindowEvent(display, w, StructureNotifyMask, &ev);
    }
    // The wait consumed the MapNotify, so TranslateEvent will not set this.
    it->second.mapped = true;
  } else {
    XUnmapWindow(display, w);
    XSync(display, False);
    // Set at once, so a focus or show call before the next pump sees the right state.
    it->second.mapped = false;
  }
}

void PlatformFocusWindow(WindowHandle window) {
  auto it = windows.find(static_cast<Window>(window));
  if (it == windows.end()) return;
  XRaiseWindow(display, static_cast<Window>(window));
  // Focusing an unmapped window is a protocol error.
  if (it->second.mapped) XSetInputFocus(display, static_cast<Window>(window), RevertToParent, CurrentTime);
  XFlush(display);
}

void PlatformMoveWindow(WindowHandle window, int x, int y) {
  if (!windows.count(static_cast<Window>(window))) return;
  XMoveWindow(display, static_cast<Window>(window), x, y);
  XRaiseWindow(display, static_cast<Window>(window));
  XFlush(display);
}

// Position is the border's outer corner, while width and height leave the border out: a width of
// 640 with a border of 1 covers 642 pixels. The outputs are untouched on failure.
bool PlatformGetWindowGeometry(WindowHandle window, int& x, int& y, int& width, int& height, int& border) {
  if (!display || !windows.count(static_cast<Window>(window))) return false;
  XWindowAttributes a;
  if (!XGetWindowAttributes(display, static_cast<Window>(window), &a)) return false;
  x = a.x;
  y = a.y;
  width = a.width;
  height = a.height;
  border = a.border_width;
  return true;
}

int ShowCursor(bool show) {
  // Calls nest: two hides bring 0 to -2, one show gives -1 and the cursor is still hidden, a
  // second show brings it back. The count is kept without a display too.
  cursorCount += show ? 1 : -1;
  for (auto& [w, rec] : windows) ApplyCursor(w);
  if (display) XFlush(display);
  return cursorCount;
}

int CursorDisplayCount() { return cursorCount; }

bool PlatformReadWindowPixels(WindowHandle window, std::vector<std::uint8_t>& rgba, int& width, int& height) {
  if (!display || !windows.count(static_cast<Window>(window))) return false;
  XWindowAttributes a;
  if (!XGetWindowAttributes(display, static_cast<Window>(window), &a)) return false;
  // The border puts the client area one pixel in from the monitor's corner,
  // so its last row and column can lie off the screen, which the server
  // cannot read: only the part on the screen is read, the rest stays black.
  int rootX = 0, rootY = 0;
  Window child;
  // Gives the client area's corner on the root, inside the border.
  XTranslateCoordinates(display, static_cast<Window>(window), a.root, 0, 0, &rootX, &rootY, &child);
  int screenW = WidthOfScreen(a.screen), screenH = HeightOfScreen(a.screen);
  // With the client corner at x = 1 on a screen 1024 wide, a 1024 wide window has min(1024, 1023)
  // = 1023 readable columns.
  int readW = std::min(a.width, screenW - rootX), readH = std::min(a.height, screenH - rootY);
  width = a.width;
  height = a.height;
  // Pixels that are not read keep alpha 0 as well as black; those read below get alpha 255.
  rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  // The server refuses a read that leaves the screen, so in these cases the caller gets the blank
  // image and true.
  if (readW <= 0 || readH <= 0 || rootX < 0 || rootY < 0) return true;
  XImage* img = XGetImage(display, static_cast<Window>(window), 0, 0, static_cast<unsigned>(readW),
                          static_cast<unsigned>(readH), AllPlanes, ZPixmap);
  if (!img) return false;
  // Position of the mask's lowest set bit: 0xFF0000 gives 16. A zero mask gives 0 instead of
  // looping forever.
  auto shift = [](unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++s;
    }
    return s;
  };
  int rs = shift(img->red_mask), gs = shift(img->green_mask), bs = shift(img->blue_mask);
  for (int yy = 0; yy < readH; ++yy)
    for (int xx = 0; xx < readW; ++xx) {
      unsigned long p = XGetPixel(img, xx, yy);
      // Steps by the full width, not readW, so rows stay aligned when the right edge was cut: at
      // width 100, pixel (5, 2) starts at byte (200 + 5) * 4 = 820.
      std::uint8_t* o =
          &rgba[(static_cast<size_t>(yy) * static_cast<size_t>(width) + static_cast<size_t>(xx)) * 4];
      o[0] = static_cast<std::uint8_t>((p & img->red_mask) >> rs);
      o[1] = static_cast<std::uint8_t>((p & img->green_mask) >> gs);
      o[2] = static_cast<std::uint8_t>((p & img->blue_mask) >> bs);
      o[3] = 255;
    }
  XDestroyImage(img);
  return true;
}

void PlatformSync() {
  // Waits until the server has handled all requests so far, which also delivers their errors.
  // False keeps the events that arrived.
  if (display) XSync(display, False);
}

// Asks RandR, then Xinerama, then takes the whole screen, each only when the one before gave
// nothing, so an open display yields at least one monitor.
bool PlatformEnumerateMonitors(std::vector<PlatformMonitor>& out) {
  out.clear();
  if (!display) return false;
  Window root = DefaultRootWindow(display);
  int eventBase = 0, errorBase = 0;
  if (XRRQueryExtension(display, &eventBase, &errorBase)) {
    int n = 0;
    XRRMonitorInfo* mons = XRRGetMonitors(display, root, True, &n);
    for (int i = 0; mons && i < n; ++i) {
      PlatformMonitor m;
      m.left = mons[i].x;
      m.top = mons[i].y;
      // Right and bottom are exclusive: a monitor at x 1920 that is 1280 wide ends at 3200, where
      // a neighbour would begin.
      m.right = mons[i].x + mons[i].width;
      m.bottom = mons[i].y + mons[i].height;
      char* name = XGetAtomName(display, mons[i].name);
      m.name = name ? name : "";
      if (name) XFree(name);
      out.push_back(m);
    }
    if (mons) XRRFreeMonitors(mons);
  }
  if (out.empty()) {
    int n = 0;
    XineramaScreenInfo* heads = XineramaIsActive(display) ? XineramaQueryScreens(display, &n) : nullptr;
    for (int i = 0; heads && i < n; ++i) {
      PlatformMonitor m;
      m.left = heads[i].x_org;
      m.top = heads[i].y_org;
      m.right = heads[i].x_org + heads[i].width;
      m.bottom = heads[i].y_org + heads[i].height;
      m.name = "XINERAMA-" + std::to_string(heads[i].screen_number);
      out.push_back(m);
    }
    if (heads) XFree(heads);
  }
  if (out.empty()) {
    PlatformMonitor m;
    m.right = DisplayWidth(display, DefaultScreen(display));
    m.bottom = DisplayHeight(display, DefaultScreen(display));
    m.name = "screen";
    out.push_back(m);
  }
  // No panels or docks on a cabinet: the work area is the monitor.
  for (auto& m : out) {
    m.workLeft = m.left;
    m.workTop = m.top;
    m.workRight = m.right;
    m.workBottom = m.bottom;
  }
  return true;
}

GLContextHandle PlatformCreateGLContext(GLContextHandle share) {
  if (!display || !PlatformChooseVisual()) return nullptr;
  GLXContext ctx = glXCreateContext(display, visual, static_cast<GLXContext>(share), True);
  // Brings any creation error to OnXError before the caller looks at the result.
  XSync(display, False);
  return ctx;
}

void PlatformDestroyGLContext(GLContextHandle context) {
  if (!display || !context) return;
  // GLX puts off destroying a context that is current, so it is released first to make it go now.
  if (glXGetCurrentContext() == static_cast<GLXContext>(context)) glXMakeCurrent(display, None, nullptr);
  glXDestroyContext(display, static_cast<GLXContext>(context));
}

bool PlatformMakeCurrent(WindowHandle window, GLContextHandle context) {
  if (!display) return false;
  // A null context releases the current one, whatever window was passed.
  if (!context) return glXMakeCurrent(display, None, nullptr) == True;
  return glXMakeCurrent(display, static_cast<GLXDrawable>(window), static_cast<GLXContext>(context)) == True;
}

GLContextHandle PlatformCurrentContext() { return glXGetCurrentContext(); }

WindowHandle PlatformCurrentDrawable() { return glXGetCurrentDrawable(); }

bool PlatformSwapBuffers(WindowHandle window) {
  // Known windows only: a stale handle becomes a false result with a text here instead of an X
  // error.
  if (!display || !windows.count(static_cast<Window>(window))) {
    SetLastSystemErrorText("swap of a window that does not exist");
    return false;
  }
  glXSwapBuffers(display, static_cast<GLXDrawable>(window));
  return true;
}

bool PlatformGLExtensionListed(const char* name) {
  if (!display) return false;
  const char* ext = glXQueryExtensionsString(display, DefaultScreen(display));
  if (!ext) return false;
  // Padding with spaces makes the search match whole names, so "GLX_EXT_swap_control" is not found
  // inside "GLX_EXT_swap_control_tear".
  std::string all = std::string(" ") + ext + " ";
  return all.find(std::string(" ") + name + " ") != std::string::npos;
}

bool PlatformInitSwapControl() {
  // Cleared first, so a repeated call reflects the current display alone. MESA is looked at only
  // when EXT is not available.
  swapIntervalEXT = nullptr;
  swapIntervalMESA = nullptr;
  // Entry points resolve to stubs whether or not the screen supports them,
  // so only the screen's extension list says whether they may be called.
  if (PlatformGLExtensionListed("GLX_EXT_swap_control"))
    swapIntervalEXT = reinterpret_cast<SwapIntervalEXTFn>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
  if (!swapIntervalEXT && PlatformGLExtensionListed("GLX_MESA_swap_control"))
    swapIntervalMESA = reinterpret_cast<SwapIntervalMESAFn>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
  return swapIntervalEXT != nullptr || swapIntervalMESA != nullptr;
}

void PlatformSetSwapInterval(WindowHandle window, int interval) {
  // Has no effect until PlatformInitSwapControl has found an entry point. The MESA call cannot
  // name a window, so it is skipped unless this window is the current drawable.
  if (!display) return;
  if (swapIntervalEXT)
    swapIntervalEXT(display, static_cast<GLXDrawable>(window), interval);
  else if (swapIntervalMESA && PlatformCurrentDrawable() == window)
    swapIntervalMESA(static_cast<unsigned>(interval));
}
