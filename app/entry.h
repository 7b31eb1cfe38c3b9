// The process entry once the cabinet interface exists: starts the engine for
// two 1024 x 768 screens, shows the loading screen, runs the message loop and
// shuts down.
#pragma once

// Returns the quit code, or 1 when the engine did not start.
int WinMain();
