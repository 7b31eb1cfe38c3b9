// The X side of window tests: a private X server for this process, test
// monitors, and player input through the server's test extension, which
// arrives as real events.
#pragma once

#include <vector>

#include "engine/platform/platform_window.h"

// Starts this process's private X server (once) and points DISPLAY at it.
// False when no server could be started.
bool UsePrivateDisplay();
// Splits the private display into two monitors side by side, or back into
// the single monitor that covers the whole server.
bool SetTestMonitors(int count);

// Keys go to the focused window. `key` is an X key name: "Escape", "space",
// "a", "Left" ...
void SendTestKey(const char* key, bool press = true, bool release = true);
// Moves the pointer to client pixel (x, y) of window w.
void SendTestMouseMoveTo(WindowHandle w, int x, int y);
void SendTestMouseButton(bool down);
// The private server's pixels in the box (x, y, w, h) of the whole display,
// as RGB triplets row by row: what a player sees there, read without a
// screenshot program. False when the box cannot be read.
bool ReadTestScreenPixels(int x, int y, int w, int h, std::vector<unsigned char>& rgb);
// Moves the pointer to pixel (x, y) of the whole display.
void SendTestPointerTo(int x, int y);
// Whether the cursor the server shows at the pointer has any visible pixel:
// false under a window that hides it with a blank cursor. False in *known
// when the server cannot say.
bool TestCursorVisible(bool* known = nullptr);
// What a window manager does when the user closes window w.
void SendTestCloseRequestTo(WindowHandle w);
// Another client destroys window w.
void DestroyWindowFromOutside(WindowHandle w);
