#include "engine/base/blink.h"

BlinkPhaseSet BlinkPhase;

namespace {

constexpr float kBlinkDurationsA[kBlinkChannels] = {0.02f, 0.04f, 0.08f, 0.16f, 0.32f};
constexpr float kBlinkDurationsB[kBlinkChannels] = {0.08f, 0.16f, 0.28f, 0.5f, 1.0f};

// Blink timers restart at 0 on expiry, dropping the excess: the phases keep
// the same period whatever the frame rate, at the cost of a little drift.
void AdvanceBlink(GameTimer& timer, std::uint8_t& phase, float dt) {
  if (!timer.paused) timer.elapsed += dt;
  if (timer.elapsed >= timer.duration) {
    phase ^= 1;
    timer.Reset();
  }
}

}  // namespace

void ResetBlinkPhases() {
  for (int n = 0; n < kBlinkChannels; ++n) {
    BlinkPhase.a[n] = 0;
    BlinkPhase.b[n] = 0;
    BlinkPhase.timerA[n] = GameTimer(kBlinkDurationsA[n]);
    BlinkPhase.timerB[n] = GameTimer(kBlinkDurationsB[n]);
  }
}

void AdvanceBlinkPhases(float frameTime) {
  for (int n = 0; n < kBlinkChannels; ++n) {
    AdvanceBlink(BlinkPhase.timerA[n], BlinkPhase.a[n], frameTime);
    AdvanceBlink(BlinkPhase.timerB[n], BlinkPhase.b[n], frameTime);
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
  if (n < 0 || n >= kBlinkChannels) return true;
  return BlinkPhase.a[n] != 0;
}

float GetFade(std::uint32_t lampState, float minimum) {
  std::uint32_t n = lampState & 7;
  if (n >= static_cast<std::uint32_t>(kBlinkChannels)) return 1.0f;
  bool on = BlinkPhase.b[n] != 0;
  if (lampState & kLampInvert) on = !on;
  float p = BlinkPhase.timerB[n].Progress();
  return on ? minimum + (1.0f - minimum) * p : 1.0f - (1.0f - minimum) * p;
}
