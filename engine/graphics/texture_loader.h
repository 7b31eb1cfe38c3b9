// The background texture loader: sprite images loaded on a thread of their
// own through the loader's OpenGL context (which shares textures with screen
// 0's), while frames go on. Work is a queue of LoadRequest records; once per
// frame ScheduleLoads drops finished requests and starts the most urgent
// waiting one. Nothing in the game queues a request; QueueLoadRequest exists
// for tests and for a game that would.
#pragma once

#include <atomic>
#include <cstdint>

enum LoadRequestFlag : uint16_t {
  LOADREQ_LOAD = 0x1,     // load the sprite's image (on the loader thread)
  LOADREQ_UNLOAD = 0x2,   // delete the sprite's texture (0xffff: every sprite)
  LOADREQ_DISABLE = 0x4,  // EnableSprites (id, false)
  LOADREQ_RUNNING = 0x10,
  LOADREQ_LOADED = 0x20,
  LOADREQ_DONE = 0x40,
};
constexpr int kEverySprite = 0xffff;

struct LoadRequest {
  LoadRequest* next = nullptr;
  LoadRequest* previous = nullptr;
  int order = 0;  // the waiting request with the lowest order runs first
  int spriteId = 0;
  uint16_t spare = 0;
  // The one word both threads write: the loader thread sets LOADED and DONE
  // as its last access to the request.
  std::atomic<uint16_t> flags{0};
  int failures = 0;  // failed attempts to make the loader context current
};

// Once per frame (from EndFrame): frees finished requests; unless one is
// running, takes the waiting request with the lowest order (the first of
// equals), does its unload or disable work here on the main thread (the
// sprite table is drawn from it) and starts the loader thread for a load.
void ScheduleLoads();
// The loader thread's body: makes the loader context current on screen 0's
// drawable, loads the sprite's image, releases the context, marks the
// request done. A failure to make the context current lets the next frame
// try again, three times at most.
void LoadThread(LoadRequest* request);
// Adds a request at the end of the queue (flags: the work bits); the queue owns it.
LoadRequest* QueueLoadRequest(int order, int spriteId, uint16_t flags);
// At shutdown: waits for a running loader thread, then frees every request.
void FreeLoadRequests();
// The first queued request, for tests and diagnostics.
LoadRequest* FirstLoadRequest();
