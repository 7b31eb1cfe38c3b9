/*
 * Defines the frame loop's shared time and mouse state, and splits the ticks since
 * FrameClock.startTick into whole seconds and leftover microseconds.
 */
#include <cstdint>

#include "engine/core/engine.h"
#include "engine/core/frame.h"
#include "engine/sys/system.h"

float FrameTime = 0.0f;
std::uint32_t LastClockReading = 0;
float LastRawFrameTime = 0.0f;
MouseState MousePosition;

void ReadClock(std::uint32_t& seconds, std::uint32_t& microseconds) {
  std::uint64_t freq = FrameClock.frequency;
  if (freq == 0) {
    seconds = 0;
    microseconds = 0;
    return;
  }
  std::uint64_t ticks = QueryClockTicks() - FrameClock.startTick;
  std::uint64_t s = ticks / freq;
  seconds = static_cast<std::uint32_t>(s);
  // The remainder is under one second, so this stays below 1000000.
  microseconds = static_cast<std::uint32_t>((ticks - s * freq) * 1000000ull / freq);
}
