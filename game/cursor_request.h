// The cabinet host's cursor request ("cursor="): the host link's I/O thread
// records what the host asked for, and the game's frame carries it out on the
// main thread, which owns the windows. Header-only and constant-initialised,
// as the quit request is, so it can be set from any thread at any time.
#pragma once

#include <atomic>

// -1 when nothing is waiting, else whether the host asked to show the cursor.
inline constinit std::atomic<int> HostCursorRequest{-1};

inline void RequestHostCursor(bool shown) { HostCursorRequest.store(shown ? 1 : 0); }

// The request waiting, once (the last one when several came between two
// frames); -1 when none.
inline int TakeHostCursorRequest() { return HostCursorRequest.exchange(-1); }
