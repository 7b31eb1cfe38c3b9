// The sound list on OpenAL Soft's null backend (the test environment sets
// ALSOFT_DRIVERS=null): a real device that mixes in real time into nothing.
#include "engine/audio/sound.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/files/test_support.h"
#include "engine/files/trace.h"
#include "engine/testing/test_engine.h"

namespace {

namespace fs = std::filesystem;

// Runs each test in a scratch copy of the sounds it needs, as the game runs
// in its data folder.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path data = std::getenv("GAME_DATA_DIR");
    fs::create_directories("Sounds/Ogg");
    for (const char* f : {"Sounds/Spin.wav", "Sounds/ReelStop.wav", "Sounds/slowloop02.wav",
                          "Sounds/Ogg/ToneMono.ogg", "Sounds/Ogg/ToneStereo.ogg"})
      fs::copy_file(data / f, f);
    ASSERT_TRUE(InitOpenAL(0.5f));
  }
  void TearDown() override {
    FWShutdown();
    TraceFlags = 0;
    ResetTraceRun();
  }
  // Lets the update timer run out so that the next UpdateSounds acts.
  static void RunUpdate() { UpdateSounds(0.5f); }
  static void WaitMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  ScratchDir dir_;
};

TEST_F(SoundTest, SameNameGivesSameHandleWhateverTheCase) {
  const SoundHandle spin = LoadSoundClip("Sounds\\Spin.wav");
  ASSERT_NE(spin, 0u);
  EXPECT_EQ(LoadSoundClip("Sounds\\Spin.wav"), spin);
  EXPECT_EQ(LoadSoundClip("sounds\\SPIN.WAV"), spin) << "the file system is case-sensitive, the list is not";
  EXPECT_EQ(FindSoundClip("SOUNDS\\spin.wav"), spin);
  EXPECT_EQ(FindSoundClip("Sounds\\ReelStop.wav"), 0u);
  EXPECT_EQ(SoundClipCount(), 1);
  const SoundClip* clip = GetSoundClip(spin);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->name, "Sounds\\Spin.wav");
  EXPECT_TRUE(clip->loaded);
  EXPECT_FLOAT_EQ(clip->currentGain, 1.0f);
}

TEST_F(SoundTest, EveryLoadAttemptTakesAnId) {
  const SoundHandle first = LoadSoundClip("Sounds\\Spin.wav");
  ASSERT_NE(first, 0u);
  EXPECT_EQ(LoadSoundClip("Sounds\\Missing.wav"), 0u);
  const SoundHandle next = LoadSoundClip("Sounds\\ReelStop.wav");
  EXPECT_EQ(next, first + 2) << "the failed load used the id in between";
  EXPECT_EQ(LoadSoundClip("Sounds\\Spin.wav"), first) << "a found clip takes no new id";
  EXPECT_EQ(LoadSoundClip("Sounds\\slowloop02.wav"), first + 3);
}

TEST_F(SoundTest, LoadsWavAndOggIntoBuffersOfTheirFormat) {
  struct Row {
    const char* name;
    int channels, bits, rate;
  };
  const Row rows[] = {{"Sounds\\Spin.wav", 1, 16, 22050},
                      {"Sounds\\Ogg\\ToneMono.ogg", 1, 16, 22050},
                      {"Sounds\\Ogg\\ToneStereo.ogg", 2, 16, 44100}};
  for (const auto& r : rows) {
    const SoundClip* clip = GetSoundClip(LoadSoundClip(r.name));
    ASSERT_NE(clip, nullptr) << r.name;
    ALint channels = 0, bits = 0, rate = 0, source = 0;
    alGetBufferi(clip->buffer, AL_CHANNELS, &channels);
    alGetBufferi(clip->buffer, AL_BITS, &bits);
    alGetBufferi(clip->buffer, AL_FREQUENCY, &rate);
    alGetSourcei(clip->source, AL_BUFFER, &source);
    EXPECT_EQ(channels, r.channels) << r.name;
    EXPECT_EQ(bits, r.bits) << r.name;
    EXPECT_EQ(rate, r.rate) << r.name;
    EXPECT_EQ(static_cast<ALuint>(source), clip->buffer) << r.name << ": buffer attached to the source";
  }
}

TEST_F(SoundTest, PlayLoopStop) {
  const SoundHandle spin = LoadSoundClip("Sounds\\Spin.wav");
  const SoundHandle loop = LoadSoundClip("Sounds\\slowloop02.wav");
  EXPECT_FALSE(IsSoundClipPlaying(spin));
  PlaySoundClip(spin);
  EXPECT_TRUE(IsSoundClipPlaying(spin));
  EXPECT_TRUE(GetSoundClip(spin)->started);
  SetSoundClipLooping(loop, true);
  PlaySoundClip(loop);
  // Both clips are 0.4 s long; a mixer on a busy machine may come late to
  // the end of the one played once, so it is given a few seconds.
  WaitMs(600);
  for (int waited = 0; IsSoundClipPlaying(spin) && waited < 5000; waited += 20) WaitMs(20);
  EXPECT_FALSE(IsSoundClipPlaying(spin)) << "a clip ends by itself";
  EXPECT_TRUE(IsSoundClipPlaying(loop)) << "a looping clip plays on";
  StopSoundClip(loop);
  EXPECT_FALSE(IsSoundClipPlaying(loop));
  ResumeSoundClip(loop);
  EXPECT_TRUE(IsSoundClipPlaying(loop));
  SetSoundClipLooping(loop, false);
  StopSoundClip(loop);
  EXPECT_EQ(SoundClipCount(), 2) << "stopping frees nothing";
}

TEST_F(SoundTest, ReleasedClipStopsAtOnceAndGoesAtTheNextUpdate) {
  TraceFlags = TRACE_FILE;
  const SoundHandle loop = LoadSoundClip("Sounds\\slowloop02.wav");
  const SoundHandle spin = LoadSoundClip("Sounds\\Spin.wav");
  SetSoundClipLooping(loop, true);
  PlaySoundClip(loop);
  ReleaseSoundClip(loop);
  EXPECT_FALSE(IsSoundClipPlaying(loop));
  EXPECT_NE(ScratchDir::Read("Trace.txt").find("Found - Closing\n"), std::string::npos);
  EXPECT_EQ(SoundClipCount(), 2);

  UpdateSounds(0.3f);  // 0.3 s of the 0.5 s interval: nothing yet
  EXPECT_EQ(SoundClipCount(), 2);
  UpdateSounds(0.3f);  // 0.6 s: the update runs
  EXPECT_EQ(SoundClipCount(), 1);
  EXPECT_EQ(GetSoundClip(loop), nullptr);
  EXPECT_NE(GetSoundClip(spin), nullptr);

  // The handle names nothing now: every operation on it is a no-op.
  PlaySoundClip(loop);
  EXPECT_FALSE(IsSoundClipPlaying(loop));
  ReleaseSoundClip(loop);
  EXPECT_EQ(FindSoundClip("Sounds\\slowloop02.wav"), 0u);
  // Loading it again makes a new clip with a new id.
  const SoundHandle again = LoadSoundClip("Sounds\\slowloop02.wav");
  EXPECT_GT(again, spin);
}

TEST_F(SoundTest, ReleasedClipThatStillPlaysWaitsForItsEnd) {
  // A clip resumed after its release (nothing in the game does it) is freed
  // by the first update that finds it stopped.
  const SoundHandle spin = LoadSoundClip("Sounds\\Spin.wav");
  ReleaseSoundClip(spin);
  const SoundClip* clip = GetSoundClip(spin);
  ASSERT_NE(clip, nullptr);
  alSourcePlay(clip->source);
  RunUpdate();
  EXPECT_EQ(SoundClipCount(), 1);
  WaitMs(500);
  RunUpdate();
  EXPECT_EQ(SoundClipCount(), 0);
}

TEST_F(SoundTest, FadeStepsGainAndStopsAtZero) {
  // Nothing in the game starts a fade, but the update runs them.
  const SoundHandle loop = LoadSoundClip("Sounds\\slowloop02.wav");
  SetSoundClipLooping(loop, true);
  PlaySoundClip(loop);
  auto* clip = const_cast<SoundClip*>(GetSoundClip(loop));
  clip->fading = 1;
  clip->fadeTimer.Start(1.0f);
  clip->startGain = 1.0f;
  clip->targetGain = 0.0f;
  clip->gainChange = -1.0f;
  RunUpdate();  // base interval 0.5 s: half way
  EXPECT_FLOAT_EQ(clip->currentGain, 0.5f);
  ALfloat gain = 0;
  alGetSourcef(clip->source, AL_GAIN, &gain);
  EXPECT_FLOAT_EQ(gain, 0.5f);
  // A fade ran, so the next interval is 0.25 s.
  UpdateSounds(0.25f);
  EXPECT_FLOAT_EQ(clip->currentGain, 0.25f);
  UpdateSounds(0.25f);
  EXPECT_FALSE(clip->fading);
  EXPECT_FLOAT_EQ(clip->currentGain, 0.0f);
  EXPECT_FALSE(IsSoundClipPlaying(loop)) << "a fade to 0 stops the clip";
  PlaySoundClip(loop);
  EXPECT_TRUE(IsSoundClipPlaying(loop));
}

TEST_F(SoundTest, BadFilesFailWithATraceLineAndTouchNothing) {
  const std::string good = ScratchDir::Read("Sounds/Spin.wav");
  struct Row {
    const char* name;
    std::string bytes;
  };
  std::string hugeSize = good;
  hugeSize[40] = hugeSize[41] = hugeSize[42] = hugeSize[43] =
      '\xff';  // data size past the file: clamped, loads
  const Row rows[] = {
      {"Sounds\\empty.wav", ""},
      {"Sounds\\header.wav", good.substr(0, 30)},
      {"Sounds\\text.wav", std::string(300, 'w')},
      {"Sounds\\noframes.wav", good.substr(0, 44)},
      {"Sounds\\bad.ogg", std::string(300, 'o')},
      {"Sounds\\cut.ogg", ScratchDir::Read("Sounds/Ogg/ToneMono.ogg").substr(0, 58)},
  };
  const SoundHandle spin = LoadSoundClip("Sounds\\Spin.wav");
  PlaySoundClip(spin);
  for (const auto& r : rows) {
    std::string path = r.name;
    for (auto& c : path)
      if (c == '\\') c = '/';
    ScratchDir::Write(path, r.bytes);
    fs::remove("Trace.txt");
    ResetTraceRun();
    TraceFlags = TRACE_FILE;
    EXPECT_EQ(LoadSoundClip(r.name), 0u) << r.name;
    TraceFlags = 0;
    const std::string trace = ScratchDir::Read("Trace.txt");
    EXPECT_NE(
        trace.find(std::string("Failed to Load \"") + fs::current_path().string() + "\" \"" + r.name + "\""),
        std::string::npos)
        << r.name << ": " << trace;
    EXPECT_EQ(SoundClipCount(), 1) << r.name;
    EXPECT_TRUE(IsSoundClipPlaying(spin)) << r.name;
  }
  ScratchDir::Write("Sounds/long.wav", hugeSize);
  EXPECT_NE(LoadSoundClip("Sounds\\long.wav"), 0u) << "a data size past the file end is clamped to the file";
}

TEST_F(SoundTest, ShutdownTwiceAndOperationsAfterIt) {
  const SoundHandle spin = LoadSoundClip("Sounds\\Spin.wav");
  PlaySoundClip(spin);
  FWShutdown();
  EXPECT_FALSE(IsSoundReady());
  EXPECT_EQ(SoundClipCount(), 0);
  FWShutdown();  // the game's close calls it again
  FreeAllSounds();
  PlaySoundClip(spin);
  EXPECT_FALSE(IsSoundClipPlaying(spin));
  EXPECT_EQ(LoadSoundClip("Sounds\\Spin.wav"), 0u) << "no device, no sound";
  RunUpdate();
  // Sound can be opened again afterwards.
  ASSERT_TRUE(InitOpenAL(0.5f));
  EXPECT_NE(LoadSoundClip("Sounds\\Spin.wav"), 0u);
}

TEST_F(SoundTest, FreeAllSoundsStopsAndFreesEverything) {
  const SoundHandle loop = LoadSoundClip("Sounds\\slowloop02.wav");
  LoadSoundClip("Sounds\\Spin.wav");
  SetSoundClipLooping(loop, true);
  PlaySoundClip(loop);
  FreeAllSounds();
  EXPECT_EQ(SoundClipCount(), 0);
  EXPECT_FALSE(IsSoundClipPlaying(loop));
  EXPECT_TRUE(IsSoundReady()) << "the device stays open";
}

TEST_F(SoundTest, NullAndUnknownHandlesDoNothing) {
  LoadSoundClip("Sounds\\Spin.wav");
  for (SoundHandle h : {SoundHandle{0}, SoundHandle{999}}) {
    PlaySoundClip(h);
    ResumeSoundClip(h);
    StopSoundClip(h);
    SetSoundClipLooping(h, true);
    ReleaseSoundClip(h);
    EXPECT_FALSE(IsSoundClipPlaying(h)) << h;
    EXPECT_EQ(GetSoundClip(h), nullptr) << h;
  }
  EXPECT_EQ(LoadSoundClip(nullptr), 0u);
  EXPECT_EQ(FindSoundClip(nullptr), 0u);
  EXPECT_EQ(SoundClipCount(), 1);
}

TEST(SoundInEngine, StartOpensSoundAndShutdownClosesIt) {
  {
    ScopedTestEngine engine(1);
    ASSERT_TRUE(engine.ok());
    EXPECT_TRUE(IsSoundReady());
    EXPECT_EQ(RunTestFrames(3), 3) << "the frame update runs the sound update";
  }
  EXPECT_FALSE(IsSoundReady());
  FWShutdown();  // the game's close after the engine's: nothing left to do
}

}  // namespace
