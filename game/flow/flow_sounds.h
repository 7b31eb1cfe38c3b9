// The state machine's own sounds: the bell of a big win, and the count-up of
// a win with the flash of its value. The game's open loads them and its
// shutdown releases them; the state machine plays them. Main thread only.
#pragma once

#include "engine/audio/sound.h"

struct FlowSounds {
  SoundHandle bell = 0;
  SoundHandle countUp = 0;
  SoundHandle flash = 0;
};
// Every handle 0 before the open and after the release.
const FlowSounds& GetFlowSounds();

void LoadMainGameSounds();
void ReleaseMainGameSounds();
