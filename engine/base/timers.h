// The two small value types that carry all timing and sequencing: GameTimer,
// advanced by its owner with each frame time, and StateVar, the state holder
// of every state machine. Neither reads a clock.
#pragma once

#include <cstdint>

class GameTimer {
 public:
  GameTimer() = default;
  explicit GameTimer(float seconds) : duration(seconds) {}
  virtual ~GameTimer() = default;
  GameTimer(const GameTimer&) = default;
  GameTimer& operator=(const GameTimer&) = default;

  // duration := d, elapsed := 0, unpaused.
  GameTimer& Start(float d);
  // elapsed := 0, unpaused; the duration stays.
  void Reset();
  // Periodic restart keeping the overshoot past the duration.
  void Rewind();
  // Adds dt unless paused; true while still running (and while paused).
  bool Advance(float dt);
  // Adds dt unless paused; the time left, 0 once expired, the duration while paused.
  float AdvanceRemaining(float dt);
  // 0 for a zero duration, 1 once expired, else elapsed / duration.
  float Progress() const;
  bool Expired() const { return elapsed >= duration; }

  float duration = 0.0f;
  float elapsed = 0.0f;
  std::uint8_t paused = 0;
  std::uint8_t spare = 0;
};

struct StateVar {
  // previous := current, current := s; cancels a delayed switch.
  StateVar& Set(std::uint16_t s);
  // Runs the delayed-switch tick, then returns the current state.
  std::uint16_t Get();
  bool Is(const std::uint16_t& s);
  bool IsNot(const std::uint16_t& s);
  // True exactly once after each change of state, for the first caller.
  bool Entered();
  // Enters an overlay state, saving the current one for Pop.
  void Push(std::uint16_t s);
  // Restores a pushed state (true), else goes to s, or to the previous state
  // when s is 0 (false).
  bool Pop(std::uint16_t s);

  std::uint16_t current = 0;
  std::uint16_t previous = 0;
  std::uint16_t pushed = 0;
  std::uint16_t delayedNext = 0;
  std::int32_t delayFrames = 0;

 private:
  void TickDelay();
};

// Sine of an angle in radians, computed in double precision.
float SinF(float angle);
