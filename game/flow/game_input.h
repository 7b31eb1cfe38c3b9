// The game's keys and touches: the key handler the game installs in the
// engine's key-down slot and the touch handler the engine calls for a press
// that hit no screen button (engine/core/game_hooks.h). Both go by the
// main state. Main thread, between frames.
#pragma once

#include <cstdint>

// Windows virtual-key codes, as the engine hands them over.
enum GameKey : uint32_t {
  KEY_SPACE = 0x20,
  KEY_LEFT = 0x25,
  KEY_UP = 0x26,
  KEY_RIGHT = 0x27,
  KEY_DOWN = 0x28,
  KEY_A = 0x41,
  KEY_C = 0x43,
  KEY_J = 0x4A,
  KEY_R = 0x52,
  KEY_S = 0x53,
};

// The INPUT_KEYDOWN callback: the waiting states' keys, else the playing keys.
void OnMainGameKey(uint32_t key);
// Space, A, S and the arrows act for anyone; the keys that move money (C
// adds 20 pounds to the bank, R clears the bank, J feeds the stake's
// compensation balance) act only while the cabinet is in its test mode.
void OnWaitKey(uint32_t key);
void OnPlayKey(uint32_t key);
// Clicks of the waiting and start-up states.
void OnWaitClick(int x, int y);
