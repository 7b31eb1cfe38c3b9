// The autoplay counter: whether autoplay runs and how many games it has
// left, and the AUTOPLAY button's pictures while it is stopped. The credit
// wait, the dashboard, the demo menu, the idle lines and the input read and
// set it; the AUTOPLAY button's rule is the flow's (ToggleAutoplay). Main
// thread only.
#pragma once

#include <cstdint>

// Autoplay: games left is -1 until game open sets 0.
bool IsAutoplayOn();
void SetAutoplayOn(bool on);
int32_t GetAutoplayGames();
// Games left := n, autoplay on := n > 0.
void SetAutoplayGames(int32_t n);
// Games left := n, autoplay on unchanged.
void SetAutoplayCount(int32_t n);
// One game less when some are left; the new count (0 when none were left).
int32_t DecrementAutoplayGames();
// The AUTOPLAY button's pictures while autoplay is stopped (its row in the
// engine's button table, BTN_AUTOPLAY).
void SetAutoplayStoppedSprites();
// Games of the endless mode.
inline constexpr int32_t kEndlessAutoplayGames = 10000;
