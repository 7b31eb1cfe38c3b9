/*
 * Keeps the handles of the three state machine clips in one struct, filled on loading and read
 * through GetFlowSounds.
 */
#include "game/flow/flow_sounds.h"

#include "game/common/media_names.h"

namespace {

constexpr const char* kBellSound = "Sounds\\win_sounds\\trigger_bell.wav";

FlowSounds sounds;

}  // namespace

const FlowSounds& GetFlowSounds() { return sounds; }

void LoadMainGameSounds() {
  sounds.bell = LoadSoundClip(kBellSound);
  sounds.countUp = LoadSoundClip(kCountUpSoundName);
  sounds.flash = LoadSoundClip(kFlashWinSoundName);
}

void ReleaseMainGameSounds() {
  ReleaseSoundClip(sounds.bell);
  ReleaseSoundClip(sounds.countUp);
  ReleaseSoundClip(sounds.flash);
  // Zeroes the handles so that no released clip can be played.
  sounds = FlowSounds{};
}
