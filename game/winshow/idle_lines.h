// While the game waits for the next start with autoplay off, the last
// game's winning lines are shown again one after another, each matched cell
// playing its symbol's clip in place of its picture: line by line with a
// one-second pause after each pass, or one line repeated with a 1.2 s gap.
// Armed before every game; stops by itself on a grid without a winning
// line. Main thread only.
#pragma once

#include <cstdint>

#include "engine/base/timers.h"

class VideoPlayer;

enum IdleLineStep : uint16_t {
  IDLE_INIT = 0,
  IDLE_GAP = 1,
  IDLE_SHOWLINE = 2,
  IDLE_WAITVIDEOS = 3,
  IDLE_PAUSE = 6,
};

inline constexpr float kIdleGapSeconds = 1.2f;
inline constexpr float kIdlePauseSeconds = 1.0f;
inline constexpr int32_t kSymbolVideoSlots = 10;

extern StateVar IdleLineState;

// One step, every frame of MG_WAITSTART.
void CycleIdleLines(float dt);
// The slot holding the symbol's clip player, made and opened when missing;
// -1 for a symbol without a clip.
int32_t SymbolVideoPool(int32_t symbol);
// The slot whose player plays that symbol's clip; -1 when none.
int32_t FindSymbolVideo(int32_t symbol);
VideoPlayer* GetSymbolVideo(int32_t slot);
// Before every game: the cells plain, the line on show hidden, the idle
// cycle armed afresh and its clips freed.
void ClearWinShow();
// Every player paused, closed and deleted.
void FreeSymbolVideos();
void EmptySymbolVideoPool();
// Bit i: the clip of the line's i-th matched cell runs.
uint16_t* GetIdleVideoMask();
// The line badge while the cycle runs in MG_WAITSTART without autoplay.
void DrawIdleLineBadge();

// The cycle's flag: set by ArmIdleCycle (with the state at the start),
// cleared when the shown grid has no winning line.
bool IsIdleCycleOn();
void ArmIdleCycle();
