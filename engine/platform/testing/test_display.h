// The X side of window tests: a private X server for this process, test
// monitors, and player input through the server's test extension, which
// arrives as real events.
#pragma once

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
// What a window manager does when the user closes window w.
void SendTestCloseRequestTo(WindowHandle w);
// Another client destroys window w.
void DestroyWindowFromOutside(WindowHandle w);
