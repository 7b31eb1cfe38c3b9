// The effects list: short-lived particle groups (the big win's coins) that
// the frame loop updates after the game update and draws after the game's
// drawing until each reports that it has ended. An effect's kind is given
// entirely by its three callbacks and the items the engine allocates for it.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

class GameTimer;

// Every item is kEffectItemBytes, zero-filled at creation; its last field (at
// kEffectItemObjectOffset) is a GameTimer* (or a pointer to a class derived
// from GameTimer) that the item owns: it is deleted with the effect.
constexpr size_t kEffectItemBytes = 80;
constexpr size_t kEffectItemObjectOffset = kEffectItemBytes - sizeof(GameTimer*);

using EffectInitFn = void (*)(void* items, uint32_t count, float x, float y, float z);
// Advances the items; false ends the effect.
using EffectUpdateFn = bool (*)(void* items, uint32_t count, float frameTime);
using EffectDrawFn = void (*)(void* items, uint32_t count);

struct Effect {
  Effect* next = nullptr;  // newest first
  Effect* previous = nullptr;
  uint8_t* items = nullptr;  // count items, owned
  uint32_t count = 0;
  EffectInitFn init = nullptr;
  EffectUpdateFn update = nullptr;
  EffectDrawFn draw = nullptr;
  float x = 0.0f, y = 0.0f, z = 0.0f;  // the creation arguments passed to init
  int value = 0;                       // a creation argument kept with the effect
  uint8_t alive = 0;                   // the result of the last update
  uint8_t visible = 0;
  uint64_t id = 0;
  uint8_t removed = 0;  // destroyed while a pass walked the list; freed once it ends
};

// Makes an effect at the head of the list and runs init on its items.
// Returns its id (the first is 1), or 0 when the items could not be
// allocated (the node then dies in the next update pass).
uint64_t CreateEffect(EffectInitFn init, EffectUpdateFn update, EffectDrawFn draw, uint32_t count, float x,
                      float y, float z, int value);
// Unlinks and frees one effect with its items' objects.
void DestroyEffect(Effect* effect);
// Frees the effect with that id, or every effect for 0. Callbacks may call
// it (and DestroyEffect) during the passes: the nodes stop at once and are
// freed when the pass is over.
void RemoveEffects(uint64_t id);

// The frame loop's passes: update from the head (alive ones update, dead
// ones are destroyed), and draw from the head with render target 0 current
// (alive and visible ones).
void UpdateEffects(float frameTime);
void DrawEffects();

// The newest effect, for tests and diagnostics.
Effect* FirstEffect();
