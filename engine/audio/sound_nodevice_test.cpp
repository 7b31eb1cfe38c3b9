// A machine with no sound device: OpenAL finds no backend that opens (its
// configuration is read once per process, so this test has its own). Sound
// stays off, every call returns at once, and the engine runs silent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/audio/sound.h"
#include "engine/testing/test_engine.h"

namespace {

TEST(SoundWithoutDevice, EverythingIsAHarmlessNoOp) {
  setenv("ALSOFT_DRIVERS", "no-such-backend", 1);
  ASSERT_EQ(chdir(std::getenv("GAME_DATA_DIR")), 0);

  EXPECT_FALSE(InitOpenAL(0.5f));
  EXPECT_FALSE(IsSoundReady());
  const SoundHandle a = LoadSoundClip("Sounds\\Spin.wav");
  const SoundHandle b = LoadSoundClip("Sounds\\Ogg\\ToneMono.ogg");
  EXPECT_EQ(a, 0u) << "the file exists, but without a device nothing loads";
  EXPECT_EQ(b, 0u);
  for (SoundHandle h : {SoundHandle{0}, SoundHandle{1}, SoundHandle{2}}) {
    PlaySoundClip(h);
    ResumeSoundClip(h);
    SetSoundClipLooping(h, true);
    StopSoundClip(h);
    ReleaseSoundClip(h);
    EXPECT_FALSE(IsSoundClipPlaying(h)) << h;
  }
  EXPECT_EQ(FindSoundClip("Sounds\\Spin.wav"), 0u);
  for (int i = 0; i < 10; ++i) UpdateSounds(0.5f);
  EXPECT_EQ(SoundClipCount(), 0);
  FreeAllSounds();
  FWShutdown();
  FWShutdown();
}

TEST(SoundWithoutDevice, EngineStartsAndRunsSilent) {
  setenv("ALSOFT_DRIVERS", "no-such-backend", 1);
  ScopedTestEngine engine(1);
  ASSERT_TRUE(engine.ok()) << "a missing sound device does not stop start-up";
  EXPECT_FALSE(IsSoundReady());
  EXPECT_EQ(LoadSoundClip("Sounds\\Spin.wav"), 0u);
  EXPECT_EQ(RunTestFrames(5), 5);
}

}  // namespace
