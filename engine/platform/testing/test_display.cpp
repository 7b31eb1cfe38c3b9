/*
 * Gives the tests a private Xvfb server and acts on it as a second X client beside the engine. The
 * first UsePrivateDisplay starts the server, points DISPLAY at it and opens the helper connection,
 * so it has to run before the engine opens its own display. Through that connection the other
 * functions arrange monitors, send input and close requests, and read the screen and cursor back.
 * The senders end with XSync, so the server has handled their requests when they return.
 */
#include "engine/platform/testing/test_display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

pid_t serverPid = -1;
Display* helper = nullptr;  // keeps the test monitors alive and sends input
int displayState = 0;       // 0 untried, 1 running, -1 failed

bool StartServer() {
  int fds[2];
  if (pipe(fds) != 0) return false;
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // The server ends with the test process. The connections stay open
    // until then: closing them would unload the GL driver before the leak
    // check, whose reports from the driver's code could not be attributed.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(fds[0]);
    // The server's input and output go to /dev/null, which keeps its messages out of the test
    // output. The pipe's write end stays open for it across the exec.
    int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    // With -displayfd the server picks a free display number itself and writes it to this
    // descriptor, so test runs side by side do not fight over one number.
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2048x768x24", "+extension", "GLX",
           "+extension", "RANDR", "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
    // Reached only when Xvfb could not be executed. _exit skips the exit handlers inherited from
    // the test process, and the closing pipe ends the parent's wait.
    _exit(127);
  }
  // The parent must drop its copy of the write end, or a server that dies early would never show
  // up as end of file in the read below.
  close(fds[1]);
  serverPid = pid;
  std::string number;
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    // A loaded machine can take many seconds to start a server; the bound
    // only ends a wait for one that will never answer.
    if (poll(&p, 1, 60000) <= 0) break;
    char c;
    ssize_t n = read(fds[0], &c, 1);
    // The number ends with a newline: "99" and a newline leave "99". End of file or an error stops
    // the loop too.
    if (n <= 0 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    std::fprintf(stderr, "the private X server did not start\n");
    // No number means a timeout or a child that ended early. It is killed in either case and then
    // waited for, so no zombie process stays behind.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    serverPid = -1;
    return false;
  }
  std::string name = ":" + number;
  // Replaces any display the user had set, so the engine's own connection goes to the private
  // server.
  setenv("DISPLAY", name.c_str(), 1);
  // The engine uses Xlib from more than one thread and turns its locking on;
  // a display opened before that would run unlocked beside locked ones.
  XInitThreads();
  helper = XOpenDisplay(name.c_str());
  return helper != nullptr;
}

bool ClientOrigin(WindowHandle w, int& x, int& y) {
  int wx, wy, ww, wh, border;
  if (!w || !PlatformGetWindowGeometry(w, wx, wy, ww, wh, border)) return false;
  // The geometry gives the outer corner, and the client area starts inside the border: a window at
  // (100, 50) with a border of 1 has its client origin at (101, 51).
  x = wx + border;
  y = wy + border;
  return true;
}

}  // namespace

bool UsePrivateDisplay() {
  // Only the first call tries. The result is kept even when it is a failure, so later tests do not
  // wait for the server again.
  if (displayState == 0) {
    if (PlatformDisplayOpen()) {
      std::fprintf(stderr, "the engine's display was opened before the private one\n");
      displayState = -1;
    } else {
      displayState = StartServer() ? 1 : -1;
    }
  }
  return displayState == 1;
}

bool SetTestMonitors(int count) {
  if (!UsePrivateDisplay()) return false;
  Window root = DefaultRootWindow(helper);
  int n = 0;
  XRRMonitorInfo* mons = XRRGetMonitors(helper, root, False, &n);
  for (int i = 0; mons && i < n; ++i) {
    char* name = XGetAtomName(helper, mons[i].name);
    // Only monitors named by an earlier call are removed; the server's own are left alone.
    if (name && std::strncmp(name, "TEST-", 5) == 0) XRRDeleteMonitor(helper, root, mons[i].name);
    if (name) XFree(name);
  }
  if (mons) XRRFreeMonitors(mons);
  // A count of 1 or less defines no test monitor and leaves the server's own layout in place.
  for (int i = 0; i < count && count > 1; ++i) {
    XRRMonitorInfo* m = XRRAllocateMonitor(helper, 0);
    std::string name = "TEST-" + std::to_string(i);
    m->name = XInternAtom(helper, name.c_str(), False);
    m->primary = i == 0;
    m->automatic = False;
    // Monitors stand side by side: a count of 2 gives x = 0 and x = 1024, which just fills the
    // 2048-pixel screen.
    m->x = i * 1024;
    m->y = 0;
    m->width = 1024;
    m->height = 768;
    m->mwidth = 270;
    m->mheight = 203;
    XRRSetMonitor(helper, root, m);
    XRRFreeMonitors(m);
  }
  XSync(helper, False);
  return true;
}

void SendTestKey(const char* key, bool press, bool release) {
  if (!helper) return;
  KeySym sym = XStringToKeysym(key);
  KeyCode code = XKeysymToKeycode(helper, sym);
  // Code 0 means that no key on the server's keyboard gives this symbol, so there is nothing to
  // press.
  if (!code) return;
  if (press) XTestFakeKeyEvent(helper, code, True, CurrentTime);
  if (release) XTestFakeKeyEvent(helper, code, False, CurrentTime);
  XSync(helper, False);
}

void SendTestMouseMoveTo(WindowHandle w, int x, int y) {
  int ox = 0, oy = 0;
  if (!helper || !ClientOrigin(w, ox, oy)) return;
  XTestFakeMotionEvent(helper, DefaultScreen(helper), ox + x, oy + y, CurrentTime);
  XSync(helper, False);
}

void SendTestMouseButton(bool down) {
  if (!helper) return;
  XTestFakeButtonEvent(helper, 1, down ? True : False, CurrentTime);
  XSync(helper, False);
}

bool ReadTestScreenPixels(int x, int y, int w, int h, std::vector<unsigned char>& rgb) {
  if (!helper || w <= 0 || h <= 0) return false;
  XImage* image = XGetImage(helper, DefaultRootWindow(helper), x, y, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (!image) return false;
  // The private server is TrueColor: each pixel's channels sit under the
  // image's masks.
  auto channel = [](unsigned long pixel, unsigned long mask) {
    // An empty mask has no set bit to find, and the shifting loop below would never end.
    if (mask == 0) return static_cast<unsigned char>(0);
    while ((mask & 1) == 0) {
      mask >>= 1;
      pixel >>= 1;
    }
    // Scales the channel to 0 to 255 whatever its width: in a 5-bit channel 31 becomes 255 and 16
    // becomes 131.
    return static_cast<unsigned char>((pixel & mask) * 255 / mask);
  };
  rgb.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  unsigned char* out = rgb.data();
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      const unsigned long pixel = XGetPixel(image, col, row);
      *out++ = channel(pixel, image->red_mask);
      *out++ = channel(pixel, image->green_mask);
      *out++ = channel(pixel, image->blue_mask);
    }
  }
  XDestroyImage(image);
  return true;
}

void SendTestPointerTo(int x, int y) {
  if (!helper) return;
  XTestFakeMotionEvent(helper, DefaultScreen(helper), x, y, CurrentTime);
  XSync(helper, False);
}

bool TestCursorVisible(bool* known) {
  // Lets the caller tell a hidden cursor from one that could not be read, since both return false.
  if (known != nullptr) *known = false;
  int eventBase = 0, errorBase = 0;
  if (!helper || !XFixesQueryExtension(helper, &eventBase, &errorBase)) return false;
  XFixesCursorImage* image = XFixesGetCursorImage(helper);
  if (image == nullptr) return false;
  if (known != nullptr) *known = true;
  bool visible = false;
  // ARGB, one pixel to a long.
  const size_t count = static_cast<size_t>(image->width) * image->height;
  // The top byte is alpha, so one pixel that is not fully transparent is enough to count as
  // visible.
  for (size_t i = 0; i < count && !visible; ++i) visible = (image->pixels[i] >> 24) != 0;
  XFree(image);
  return visible;
}

void SendTestCloseRequestTo(WindowHandle w) {
  if (!helper || !w) return;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(helper, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(helper, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  // Sends the close message a window manager would send. With an empty event mask it goes to the
  // client that created the window.
  XSendEvent(helper, w, False, NoEventMask, &ev);
  XSync(helper, False);
}

void DestroyWindowFromOutside(WindowHandle w) {
  if (!helper || !w) return;
  // The server removes the window at once, without the engine being asked first as it is with a
  // close request.
  XDestroyWindow(helper, w);
  XSync(helper, False);
}
