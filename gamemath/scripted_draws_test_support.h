// The game generator's draws scripted for a test: the values given are what
// its next draws return, in order (a weighted pick or a range takes the
// value as drawn). With a sentinel, the draw after them returns it, so that a
// test can tell that exactly the scripted draws were taken.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "gamemath/random.h"

inline void Script(std::initializer_list<int32_t> values) {
  GameRandom.ClearRecorded();
  for (int32_t v : values) GameRandom.Record(v);
  GameRandom.StartPlayback();
}

// The sentinel is a value none of the draws under test takes.
inline void Script(std::initializer_list<int32_t> values, int32_t sentinel) {
  GameRandom.ClearRecorded();
  for (int32_t v : values) GameRandom.Record(v);
  GameRandom.Record(sentinel);
  GameRandom.StartPlayback();
}

// True when the next draw is the sentinel: exactly the scripted draws were taken.
inline bool OnlyScriptedDrawsTaken(int32_t sentinel) {
  return GameRandom.Playback() && GameRandom.Random(1 << 30) == sentinel;
}
