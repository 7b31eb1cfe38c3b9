// The game's quit request: anything may ask the game to end (the cabinet
// host's "term", a lost host link, a failed start-up check, the exit button);
// the main game state machine reads the flag at the end of each step and
// moves to its quitting state. Header-only and constant-initialised, so it
// can be set from any thread, also before the program's other globals are
// built.
#pragma once

#include <atomic>

inline constinit std::atomic<bool> QuitRequested{false};

inline void RequestQuit() { QuitRequested.store(true); }

// A quit for a fault the game cannot play on past (the host refused a play's
// report): the program then ends with a failure status, so that whoever
// restarts a cabinet's game does not take it for a normal end.
inline constinit std::atomic<bool> QuitForFault{false};

inline void RequestFaultQuit() {
  QuitForFault.store(true);
  QuitRequested.store(true);
}
