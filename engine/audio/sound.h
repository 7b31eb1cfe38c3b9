// The sound list: every sound is a SoundClip, one file decoded whole into one
// OpenAL buffer and played through a source of its own, addressed by a
// SoundHandle. Without a sound device the list stays empty and every call is
// a harmless no-op, so the game runs silent. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/base/timers.h"

// 64-bit id of a loaded clip; 0 means no sound.
using SoundHandle = uint64_t;

struct SoundClip {
  SoundHandle id = 0;
  unsigned int buffer = 0;  // OpenAL names
  unsigned int source = 0;
  uint8_t autoDelete = 0;  // free the clip once it has stopped
  uint8_t started = 0;     // played (or released)
  std::string name;        // the file name it was loaded from
  uint8_t loaded = 0;      // the buffer holds the sound and is attached to the source
  uint16_t fading = 0;     // a gain fade is running
  GameTimer fadeTimer;
  float startGain = 0.0f;
  float targetGain = 0.0f;
  float gainChange = 0.0f;
  float currentGain = 1.0f;

  // Fills the clip's buffer from a ".ogg" (Ogg Vorbis; the test is
  // case-sensitive) or WAV file, a game path. On success attaches the buffer
  // to the source, keeps the name and sets loaded.
  bool LoadFile(const char* fileName);
};

// Opens the default OpenAL device and its context; `updateInterval` is the
// base period of UpdateSounds in seconds (the engine passes 0.5). True when
// sound is ready; false (nothing else changes) without a usable device.
bool InitOpenAL(float updateInterval);
// Frees every clip and closes the device and the wave loader. Safe to call
// again: a second call finds nothing to close.
void FWShutdown();

// The handle of the clip with that name, loading it first when needed (names
// compare without case). 0 when the file cannot be loaded or sound is off.
// Every attempt takes an id, failed ones included.
SoundHandle LoadSoundClip(const char* fileName);
// The handle of the first clip whose name equals `fileName` ignoring case, else 0.
SoundHandle FindSoundClip(const char* fileName);

// The handle operations do nothing (or answer false) for 0, for a handle that
// names no clip, and while sound is not ready.
void PlaySoundClip(SoundHandle handle);    // rewind and play from the start
void ResumeSoundClip(SoundHandle handle);  // play on from where it stopped
void StopSoundClip(SoundHandle handle);
bool IsSoundClipPlaying(SoundHandle handle);  // playing or paused
void SetSoundClipLooping(SoundHandle handle, bool on);
// Stops the clip at once; the next sound update that runs frees it.
void ReleaseSoundClip(SoundHandle handle);

// Once per frame from the frame update: every update interval (gathered from
// FrameTime) frees released clips that have stopped and steps gain fades.
void UpdateSounds(float frameTime);
// Stops and frees every clip.
void FreeAllSounds();

// True while an OpenAL device and context are open.
bool IsSoundReady();
// Clips in the list, and the clip a handle names (null when none), for tests
// and diagnostics.
int SoundClipCount();
const SoundClip* GetSoundClip(SoundHandle handle);
