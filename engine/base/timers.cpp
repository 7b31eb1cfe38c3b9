/*
 * Timers and states move only when their owner calls them. GameTimer adds up the dt it is given
 * and compares the sum with its duration. StateVar counts a delayed switch down inside Get, Is and
 * IsNot, so each query is one tick; Entered does not tick.
 */
#include "engine/base/timers.h"

#include <cmath>

GameTimer& GameTimer::Start(float d) {
  duration = d;
  elapsed = 0.0f;
  paused = 0;
  return *this;
}

void GameTimer::Reset() {
  elapsed = 0.0f;
  paused = 0;
}

void GameTimer::Rewind() {
  // Takes off a single duration: 1.75 with a duration of 0.5 leaves 1.25, which is still expired.
  elapsed = elapsed > duration ? elapsed - duration : 0.0f;
  paused = 0;
}

bool GameTimer::Advance(float dt) {
  if (paused) return true;
  elapsed += dt;
  return elapsed < duration;
}

float GameTimer::AdvanceRemaining(float dt) {
  if (paused) return duration;
  elapsed += dt;
  return elapsed >= duration ? 0.0f : duration - elapsed;
}

float GameTimer::Progress() const {
  // Tested before expiry, since a zero duration counts as expired and would give 1.
  if (duration == 0.0f) return 0.0f;
  if (elapsed >= duration) return 1.0f;
  return elapsed / duration;
}

StateVar& StateVar::Set(std::uint16_t s) {
  previous = current;
  current = s;
  delayFrames = 0;
  return *this;
}

void StateVar::TickDelay() {
  if (delayFrames != 0 && --delayFrames == 0) {
    previous = current;
    current = delayedNext;
  }
}

std::uint16_t StateVar::Get() {
  TickDelay();
  return current;
}

bool StateVar::Is(const std::uint16_t& s) {
  TickDelay();
  return current == s;
}

bool StateVar::IsNot(const std::uint16_t& s) {
  TickDelay();
  return current != s;
}

bool StateVar::Entered() {
  if (current == previous) return false;
  previous = current;
  return true;
}

void StateVar::Push(std::uint16_t s) {
  previous = current;
  pushed = current;
  current = s;
}

bool StateVar::Pop(std::uint16_t s) {
  if (pushed != 0) {
    // previous equals current afterwards, so the restored state does not
    // run its entry actions a second time.
    previous = pushed;
    current = pushed;
    pushed = 0;
    return true;
  }
  // Kept before previous is overwritten, because s == 0 goes back to it.
  std::uint16_t old = previous;
  previous = current;
  current = s != 0 ? s : old;
  return false;
}

float SinF(float angle) { return static_cast<float>(std::sin(static_cast<double>(angle))); }
