/*
 * Loads sprite images one at a time on a worker thread and does unload and disable work directly
 * in ScheduleLoads. Requests wait in a linked list that the worker does not touch; the two threads
 * meet in a request's atomic flags. ScheduleLoads sets RUNNING and starts LoadThread, which
 * finishes by storing DONE or by clearing RUNNING for another try. A later ScheduleLoads then
 * unlinks and deletes the finished request.
 */
#include "engine/graphics/texture_loader.h"

#include <GL/gl.h>

#include <thread>

#include "engine/files/trace.h"
#include "engine/graphics/sprites.h"
#include "engine/platform/platform_window.h"
#include "engine/render/screen.h"
#include "engine/sys/system.h"

namespace {

constexpr int kMaxContextFailures = 3;
constexpr uint16_t kWorkBits = LOADREQ_LOAD | LOADREQ_UNLOAD | LOADREQ_DISABLE;

LoadRequest* Head = nullptr;
LoadRequest* Tail = nullptr;
// Joined before the next start and at shutdown, so no thread outlives the
// requests or the context it uses.
std::thread Worker;

void Unlink(LoadRequest* r) {
  if (r->previous) r->previous->next = r->next;
  if (r->next) r->next->previous = r->previous;
  if (Head == r) Head = r->next;
  if (Tail == r) Tail = r->previous;
  r->next = r->previous = nullptr;
}

// A frameCount outside 1 to kSpriteFrameSlots is treated as one frame, which keeps the delete
// within the textures array.
void DeleteSpriteTextures(int id) {
  Sprite* s = GetSprite(id);
  if (!s || !s->loaded) return;
  const int frames = s->frameCount > 0 && s->frameCount <= kSpriteFrameSlots ? s->frameCount : 1;
  glDeleteTextures(frames, s->textures);
  for (auto& t : s->textures) t = 0;
  s->loaded = 0;
}

// Work that only touches the sprite table, done on the main thread.
void DoTableWork(LoadRequest* r) {
  const uint16_t f = r->flags.load();
  if (f & LOADREQ_UNLOAD) {
    if (r->spriteId == kEverySprite) {
      for (int id = 0; id < GetSpriteSlotCount(); ++id) DeleteSpriteTextures(id);
    } else {
      DeleteSpriteTextures(r->spriteId);
    }
  }
  if (f & LOADREQ_DISABLE) EnableSprites(r->spriteId, false);
}

}  // namespace

void LoadThread(LoadRequest* request) {
  if (!PlatformMakeCurrent(LoaderDC, LoaderContext)) {
    TraceLog("LoadThread - %s\n", LastSystemErrorText());
    ++request->failures;
    // The last failure drops the work bits and stores DONE, so the queue can discard the request
    // instead of retrying it each frame.
    if (request->failures >= kMaxContextFailures) {
      request->flags.store(
          static_cast<uint16_t>((request->flags.load() & ~(kWorkBits | LOADREQ_RUNNING)) | LOADREQ_DONE),
          std::memory_order_release);
    } else {
      request->flags.fetch_and(static_cast<uint16_t>(~LOADREQ_RUNNING), std::memory_order_release);
    }
    return;
  }
  const uint16_t f = request->flags.load(std::memory_order_acquire);
  uint16_t result = LOADREQ_DONE;
  if (f & LOADREQ_LOAD) {
    LoadSpriteImage(request->spriteId);
    glFinish();  // the texture is complete before the main thread draws with it
    result |= LOADREQ_LOADED;
  }
  PlatformMakeCurrent(0, nullptr);
  // The last access to the request: once DONE shows, the main thread frees it.
  request->flags.store(static_cast<uint16_t>((f & ~kWorkBits) | result), std::memory_order_release);
}

void ScheduleLoads() {
  LoadRequest* best = nullptr;
  for (LoadRequest* r = Head; r;) {
    LoadRequest* next = r->next;
    const uint16_t f = r->flags.load(std::memory_order_acquire);
    if (f & (LOADREQ_LOADED | LOADREQ_DONE)) {
      Unlink(r);
      delete r;
    } else if (f & LOADREQ_RUNNING) {
      // One load at a time: nothing starts while this one runs, and requests behind it are left
      // for a later frame.
      return;
    } else if (!best || r->order < best->order) {
      best = r;
    }
    r = next;
  }
  if (!best) return;
  // Assigning to a std::thread that is still joinable would terminate the program.
  if (Worker.joinable()) Worker.join();  // the last thread has finished its request
  const uint16_t f = best->flags.load();
  if (!(f & LOADREQ_LOAD)) {
    DoTableWork(best);
    best->flags.store(static_cast<uint16_t>((f & ~kWorkBits) | LOADREQ_DONE));
    return;
  }
  if (!LoaderContext) {
    TraceLog("LoadThread - no loader context\n");
    best->flags.store(static_cast<uint16_t>((f & ~kWorkBits) | LOADREQ_DONE));
    return;
  }
  DoTableWork(best);
  // RUNNING is stored before the thread exists; stored afterwards, it could overwrite a DONE from
  // a quick load.
  best->flags.store(static_cast<uint16_t>(f | LOADREQ_RUNNING), std::memory_order_release);
  Worker = std::thread(LoadThread, best);
}

LoadRequest* QueueLoadRequest(int order, int spriteId, uint16_t flags) {
  auto* r = new LoadRequest;
  r->order = order;
  r->spriteId = spriteId;
  // The mask stops a caller from queueing a request that already looks running or done.
  r->flags.store(static_cast<uint16_t>(flags & kWorkBits));
  r->previous = Tail;
  if (Tail) Tail->next = r;
  Tail = r;
  if (!Head) Head = r;
  return r;
}

void FreeLoadRequests() {
  // The running thread still writes to its request, so it must end before anything is deleted.
  if (Worker.joinable()) Worker.join();
  while (Head) {
    LoadRequest* r = Head;
    Unlink(r);
    delete r;
  }
}

LoadRequest* FirstLoadRequest() { return Head; }
