/*
 * Keeps the effects in a doubly linked list and walks it from the head to update and to draw. An
 * effect whose update returns false is no longer drawn, and the next update pass dooms it. While a
 * pass runs, removal only marks a node, and the outermost pass frees the marked ones at its end. A
 * node created by a callback goes in at the head, behind the walk, so it waits for the next pass.
 */
#include "engine/graphics/effects.h"

#include <cstdlib>
#include <cstring>

#include "engine/base/timers.h"
#include "engine/render/render_target.h"

namespace {

Effect* Head = nullptr;
uint64_t EffectId = 0;
// Set while a pass walks the list: a callback that removes effects then must
// not free the node the walk stands on or the one it goes to next.
int PassDepth = 0;

void Unlink(Effect* e) {
  if (e->previous) e->previous->next = e->next;
  if (e->next) e->next->previous = e->previous;
  if (Head == e) Head = e->next;
  e->next = e->previous = nullptr;
}

void Free(Effect* e) {
  Unlink(e);
  if (e->items) {
    for (uint32_t i = 0; i < e->count; ++i) {
      GameTimer* object = nullptr;
      // The pointer sits in a raw byte buffer, so its bytes are copied out rather than read
      // through a cast. Items that own nothing hold null, which delete ignores.
      std::memcpy(&object, e->items + static_cast<size_t>(i) * kEffectItemBytes + kEffectItemObjectOffset,
                  sizeof object);
      delete object;
    }
    std::free(e->items);
  }
  delete e;
}

void Doom(Effect* e) {
  e->removed = 1;
  e->alive = 0;
  e->visible = 0;
}

void SweepRemoved() {
  for (Effect* e = Head; e;) {
    Effect* next = e->next;
    if (e->removed) Free(e);
    e = next;
  }
}

}  // namespace

uint64_t CreateEffect(EffectInitFn init, EffectUpdateFn update, EffectDrawFn draw, uint32_t count, float x,
                      float y, float z, int value) {
  auto* e = new Effect;
  e->init = init;
  e->update = update;
  e->draw = draw;
  e->x = x;
  e->y = y;
  e->z = z;
  e->value = value;
  e->id = ++EffectId;
  e->items = static_cast<uint8_t*>(std::calloc(count, kEffectItemBytes));
  if (e->items) {
    e->alive = 1;
    e->count = count;
    if (init) init(e->items, count, x, y, z);
    e->visible = 1;
  }
  e->next = Head;
  if (Head) Head->previous = e;
  Head = e;
  return e->items ? e->id : 0;
}

void DestroyEffect(Effect* effect) {
  if (!effect) return;
  if (PassDepth > 0)
    Doom(effect);
  else
    Free(effect);
}

void RemoveEffects(uint64_t id) {
  for (Effect* e = Head; e;) {
    // Read first, because outside a pass DestroyEffect frees the node.
    Effect* next = e->next;
    if (id == 0 || e->id == id) DestroyEffect(e);
    e = next;
  }
}

void UpdateEffects(float frameTime) {
  ++PassDepth;
  for (Effect* e = Head; e; e = e->next) {
    if (e->removed) continue;
    if (e->alive) {
      const bool on = e->update ? e->update(e->items, e->count, frameTime) : false;
      // If the callback removed its own effect, its answer must not set alive again.
      if (!e->removed) e->alive = on ? 1 : 0;
    } else {
      Doom(e);
    }
  }
  --PassDepth;
  // A nested pass leaves the sweep to the outer one, whose walk may still stand on a marked node.
  if (PassDepth == 0) SweepRemoved();
}

void DrawEffects() {
  if (!Head) return;
  if (RenderTargets && RenderTargetCount > 0 && CurrentTarget != 0) SelectRenderTarget(0);
  ++PassDepth;
  for (Effect* e = Head; e; e = e->next)
    if (e->alive && e->visible && e->draw) e->draw(e->items, e->count);
  --PassDepth;
  if (PassDepth == 0) SweepRemoved();
}

Effect* FirstEffect() { return Head; }
