/*
 * Keeps the blink phases and turns clock ticks into seconds and microseconds. BlinkOn reads the
 * flags of set a, while GetFade combines a flag of set b with its timer's progress to get a
 * brightness.
 */
#include <cstdint>

#include "engine/platform/engine.h"
#include "engine/platform/frame.h"
#include "engine/platform/sys/system.h"

float FrameTime = 0.0f;
std::uint32_t LastClockReading = 0;
float LastRawFrameTime = 0.0f;
BlinkPhaseSet BlinkPhase;
MouseState MousePosition;

namespace {

constexpr float kBlinkDurationsA[kBlinkChannels] = {0.02f, 0.04f, 0.08f, 0.16f, 0.32f};
constexpr float kBlinkDurationsB[kBlinkChannels] = {0.08f, 0.16f, 0.28f, 0.5f, 1.0f};

}  // namespace

void ResetBlinkPhases() {
  for (int n = 0; n < kBlinkChannels; ++n) {
    BlinkPhase.a[n] = 0;
    BlinkPhase.b[n] = 0;
    BlinkPhase.timerA[n] = GameTimer(kBlinkDurationsA[n]);
    BlinkPhase.timerB[n] = GameTimer(kBlinkDurationsB[n]);
  }
}

// The phases run from program start, before any engine start.
BlinkPhaseSet::BlinkPhaseSet() {
  for (int n = 0; n < kBlinkChannels; ++n) {
    timerA[n].duration = kBlinkDurationsA[n];
    timerB[n].duration = kBlinkDurationsB[n];
  }
}

bool BlinkOn(int n) {
  // A channel outside the range counts as steadily on.
  if (n < 0 || n >= kBlinkChannels) return true;
  return BlinkPhase.a[n] != 0;
}

float GetFade(std::uint32_t lampState, float minimum) {
  std::uint32_t n = lampState & 7;
  if (n >= static_cast<std::uint32_t>(kBlinkChannels)) return 1.0f;
  bool on = BlinkPhase.b[n] != 0;
  if (lampState & kLampInvert) on = !on;
  float p = BlinkPhase.timerB[n].Progress();
  // With minimum 0.2 and progress 0.25, the on phase has risen to 0.4 and the off phase has fallen
  // to 0.8.
  return on ? minimum + (1.0f - minimum) * p : 1.0f - (1.0f - minimum) * p;
}

void ReadClock(std::uint32_t& seconds, std::uint32_t& microseconds) {
  std::uint64_t freq = FrameClock.frequency;
  // A zero frequency would mean dividing by zero, so the time reads as 0.
  if (freq == 0) {
    seconds = 0;
    microseconds = 0;
    return;
  }
  std::uint64_t ticks = QueryClockTicks() - FrameClock.startTick;
  std::uint64_t s = ticks / freq;
  seconds = static_cast<std::uint32_t>(s);
  // Only the ticks left over after whole seconds are multiplied, which keeps the product small:
  // 2500 ticks at 1000 a second give 2 s and 500000 us.
  microseconds = static_cast<std::uint32_t>((ticks - s * freq) * 1000000ull / freq);
}
