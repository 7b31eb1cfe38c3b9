// The sound list on OpenAL Soft, linked directly.
#include "engine/audio/sound.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <list>

#include "engine/audio/device_list.h"
#include "engine/audio/ogg_reader.h"
#include "engine/audio/wave_reader.h"
#include "engine/files/file_system.h"
#include "engine/files/trace.h"

namespace {

constexpr float kFadeInterval = 0.25f;

bool Ready = false;
WaveLoader* WaveLoaderInstance = nullptr;
float BaseInterval = 0.5f;
GameTimer SoundUpdateTimer;
float MasterGain = 1.0f;
// Raised before use, so the first id is 1 and 0 stays free for "no sound". FWShutdown does not
// reset it, so a handle from before a restart matches no later clip.
SoundHandle IdCounter = 0;
// Newest first.
std::list<SoundClip> Clips;

// The pointer stays good while other clips come and go, since list nodes do not move, but not past
// the erase of its own clip.
SoundClip* FindClip(SoundHandle handle) {
  if (!Ready || handle == 0) return nullptr;
  for (auto& c : Clips)
    if (c.id == handle) return &c;
  return nullptr;
}

// `state` starts as stopped, so a query that fails and writes nothing reads as not playing.
bool IsSourcePlaying(unsigned int source) {
  ALint state = AL_STOPPED;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING || state == AL_PAUSED;
}

// OpenAL refuses to delete a buffer that is still attached to a source, so the source is stopped,
// detached and deleted first. Names that are 0 are skipped, which lets this clean up a half-made
// clip too.
void DestroyClip(SoundClip& c) {
  if (c.source) {
    alSourceStop(c.source);
    alSourcei(c.source, AL_BUFFER, 0);
    alDeleteSources(1, &c.source);
  }
  if (c.buffer) alDeleteBuffers(1, &c.buffer);
  c.source = c.buffer = 0;
}

}  // namespace

bool SoundClip::LoadFile(const char* fileName) {
  bool ok = false;
  if (std::strstr(fileName, ".ogg")) {
    OggPcm pcm;
    if (DecodeOggFile(fileName, pcm)) {
      const ALenum format = pcm.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
      // Clears any older error, so the check after alBufferData speaks for that call alone. The
      // size and rate casts fit because the decoder limits both.
      alGetError();
      alBufferData(buffer, format, pcm.bytes.data(), static_cast<ALsizei>(pcm.bytes.size()),
                   static_cast<ALsizei>(pcm.rate));
      ok = alGetError() == AL_NO_ERROR;
    }
  } else {
    ok = WaveLoaderInstance && WaveLoaderInstance->LoadWaveToBuffer(fileName, buffer);
  }
  if (ok) {
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    name = fileName;
    loaded = 1;
  }
  return ok;
}

bool InitOpenAL(float updateInterval) {
  TraceLog("InitOpenAL( fUpdateRate = %.02f )\n", updateInterval);
  if (Ready) return true;  // already open: a second device would only leak the first
  if (!WaveLoaderInstance) WaveLoaderInstance = new WaveLoader;
  TraceLog("FWInit - g_pWaveLoader = %p\n", static_cast<void*>(WaveLoaderInstance));

  auto* deviceList = new ALDeviceList;
  TraceLog("pDeviceList = %p\n", static_cast<void*>(deviceList));
  if (deviceList->GetNumDevices() > 0) {
    const std::string& def = deviceList->GetDefaultDeviceName();
    ALCdevice* device = alcOpenDevice(def.empty() ? nullptr : def.c_str());
    TraceLog("pDevice = %p\n", static_cast<void*>(device));
    if (device) {
      ALCcontext* context = alcCreateContext(device, nullptr);
      if (context) {
        TraceLog("\nOpened %s Device\n", alcGetString(device, ALC_DEVICE_SPECIFIER));
        alcMakeContextCurrent(context);
        Ready = true;
      } else {
        alcCloseDevice(device);
      }
    }
  }
  TraceLog("Deleting pDeviceList = %p\n", static_cast<void*>(deviceList));
  delete deviceList;

  // UpdateSounds shortens the timer's duration while a fade runs; this copy is what it goes back
  // to.
  BaseInterval = updateInterval;
  SoundUpdateTimer.duration = updateInterval;
  SoundUpdateTimer.elapsed = 0.0f;
  SoundUpdateTimer.paused = 0;
  return Ready;
}

// The order matters: clips go first, while their context is still current, and the context goes
// before its device, which cannot close while it has one. The device is looked up before the
// context is destroyed.
void FWShutdown() {
  FreeAllSounds();
  // A second call (the game's close after the engine's) finds no context.
  if (ALCcontext* context = alcGetCurrentContext()) {
    ALCdevice* device = alcGetContextsDevice(context);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    if (device) alcCloseDevice(device);
    TraceLog("pDevice = %p\n", static_cast<void*>(device));
  }
  TraceLog("FWShutdown()\n");
  if (WaveLoaderInstance) {
    TraceLog("g_pWaveLoader = %p\n", static_cast<void*>(WaveLoaderInstance));
    delete WaveLoaderInstance;
    WaveLoaderInstance = nullptr;
  }
  Ready = false;
}

// Names are compared as given apart from case, so the same file written with other slashes counts
// as another clip.
SoundHandle FindSoundClip(const char* fileName) {
  if (!fileName) return 0;
  for (const auto& c : Clips)
    if (strcasecmp(c.name.c_str(), fileName) == 0) return c.id;
  return 0;
}

SoundHandle LoadSoundClip(const char* fileName) {
  if (!fileName) return 0;
  if (SoundHandle found = FindSoundClip(fileName)) return found;
  // Without a device OpenAL takes no buffer, so the load fails; it still
  // takes its id, as every attempt does.
  if (!Ready) {
    ++IdCounter;
    TraceLog("Failed to Load \"%s\" \"%s\"\n", CurrentDirectory().c_str(), fileName);
    return 0;
  }
  SoundClip clip;
  alGetError();
  alGenBuffers(1, &clip.buffer);
  if (alGetError() != AL_NO_ERROR) clip.buffer = 0;
  alGenSources(1, &clip.source);
  if (alGetError() != AL_NO_ERROR) clip.source = 0;
  // Stops at the first thing missing, so LoadFile runs only with both names made.
  const bool loaded = clip.buffer && clip.source && clip.LoadFile(fileName);
  clip.id = ++IdCounter;
  if (!loaded) {
    TraceLog("Failed to Load \"%s\" \"%s\"\n", CurrentDirectory().c_str(), fileName);
    DestroyClip(clip);
    return 0;
  }
  // SoundClip has no destructor that frees OpenAL names, so the moved-from local does not take
  // them away from the list's clip.
  Clips.push_front(std::move(clip));
  return Clips.front().id;
}

void PlaySoundClip(SoundHandle handle) {
  if (SoundClip* c = FindClip(handle)) {
    alSourceRewind(c->source);
    alSourcePlay(c->source);
    c->started = 1;
    c->fading = 0;
  }
}

void ResumeSoundClip(SoundHandle handle) {
  if (SoundClip* c = FindClip(handle)) {
    alSourcePlay(c->source);
    c->started = 1;
    c->fading = 0;
  }
}

void StopSoundClip(SoundHandle handle) {
  if (SoundClip* c = FindClip(handle)) {
    alSourceStop(c->source);
    c->fading = 0;
  }
}

bool IsSoundClipPlaying(SoundHandle handle) {
  SoundClip* c = FindClip(handle);
  return c && IsSourcePlaying(c->source);
}

void SetSoundClipLooping(SoundHandle handle, bool on) {
  if (SoundClip* c = FindClip(handle)) alSourcei(c->source, AL_LOOPING, on ? AL_TRUE : AL_FALSE);
}

void ReleaseSoundClip(SoundHandle handle) {
  if (SoundClip* c = FindClip(handle)) {
    TraceLog("Found - Closing\n");
    alSourceStop(c->source);
    // UpdateSounds frees a clip only when both started and autoDelete are set; without this, a
    // clip released before it ever played would stay in the list.
    c->started = 1;
    c->autoDelete = 1;
    c->fading = 0;
  }
}

// Gathers frame times until a period is full, then makes one pass over the clips. At 60 frames a
// second and a 0.5 second period, that is about every 30th frame. The time left over is dropped
// when the timer restarts.
void UpdateSounds(float frameTime) {
  if (SoundUpdateTimer.paused) return;
  SoundUpdateTimer.elapsed += frameTime;
  if (SoundUpdateTimer.elapsed < SoundUpdateTimer.duration) return;

  // Fades advance by the nominal period, not by the time that really passed: a late frame that
  // brings 0.3 seconds to a 0.25 period still moves them by 0.25.
  const float interval = SoundUpdateTimer.duration;
  bool fadeRan = false;
  for (auto it = Clips.begin(); it != Clips.end();) {
    SoundClip& c = *it;
    if (c.started && c.autoDelete) {
      if (!IsSourcePlaying(c.source)) {
        DestroyClip(c);
        // `c` is dead after the erase, and `it` is already the next clip, so the step at the
        // loop's end must be skipped.
        it = Clips.erase(it);
        TraceLog("\n");
        continue;
      }
    } else if (c.fading) {
      if (!c.fadeTimer.paused) c.fadeTimer.elapsed += interval;
      if (c.fadeTimer.Expired()) {
        c.fading = 0;
        c.currentGain = c.targetGain;
        // The master gain is a ceiling, not a factor: at 0.5, a target of 0.8 plays at 0.5 and one
        // of 0.3 stays 0.3.
        alSourcef(c.source, AL_GAIN, std::min(MasterGain, c.targetGain));
        if (c.targetGain == 0.0f) alSourceStop(c.source);
      } else {
        // A linear ramp: from startGain 1 with gainChange -1, a Progress() of 0.25 gives 0.75.
        c.currentGain = c.fadeTimer.Progress() * c.gainChange + c.startGain;
        alSourcef(c.source, AL_GAIN, std::min(MasterGain, c.currentGain));
      }
      fadeRan = true;
    }
    ++it;
  }
  // The pass that ends a fade also sets fadeRan, so one more short period follows before the base
  // one returns.
  SoundUpdateTimer.duration = fadeRan ? kFadeInterval : BaseInterval;
  SoundUpdateTimer.elapsed = 0.0f;
  SoundUpdateTimer.paused = 0;
}

// Each handle given out so far names no clip afterwards. The OpenAL calls need the context, so
// this must come before it is closed.
void FreeAllSounds() {
  for (auto it = Clips.begin(); it != Clips.end();) {
    if (IsSourcePlaying(it->source)) alSourceStop(it->source);
    DestroyClip(*it);
    it = Clips.erase(it);
    TraceLog("\n");
  }
}

bool IsSoundReady() { return Ready; }

int SoundClipCount() { return static_cast<int>(Clips.size()); }

const SoundClip* GetSoundClip(SoundHandle handle) { return FindClip(handle); }
