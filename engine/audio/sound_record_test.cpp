// What the player hears: OpenAL Soft's wave-writer backend records the mix
// to a file, and the recording's tones tell which sound played and how long.
// OpenAL reads its configuration once per process, so this test has its own.
#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/sound.h"
#include "engine/audio/wave_reader.h"
#include "engine/files/test_support.h"
#include "tools/datagen/sound_table.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 22050;
constexpr int kWindow = kRate / 50;  // 20 ms

int ToneOf(const char* name) {
  for (const auto& t : datagen::kSoundTones)
    if (std::string(t.name) == name) return t.hertz;
  return 0;
}

// The mixer's own clock: how much it has rendered. A mixer that falls behind
// the wall clock catches up in a burst, and a call made meanwhile lands where
// the burst starts, so only this clock says where in the recording a call
// lands; waiting on it instead of the wall clock keeps the test's gaps and
// lengths on a busy machine.
class MixerClock {
 public:
  MixerClock() {
    if (ALCcontext* context = alcGetCurrentContext()) device_ = alcGetContextsDevice(context);
    if (device_ != nullptr && alcIsExtensionPresent(device_, "ALC_SOFT_device_clock"))
      get_ = reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(device_, "alcGetInteger64vSOFT"));
  }
  bool Ready() const { return get_ != nullptr; }
  double Seconds() const {
    ALCint64SOFT ns = 0;
    get_(device_, ALC_DEVICE_CLOCK_SOFT, 1, &ns);
    return static_cast<double>(ns) / 1e9;
  }
  void WaitUntil(double seconds) const {
    WaitWhile([&] { return Seconds() < seconds; });
  }
  // A mixer that stops rendering fails the test instead of hanging it.
  template <typename Busy>
  void WaitWhile(Busy busy) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (busy()) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the mixer stood still for 30 s";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

 private:
  ALCdevice* device_ = nullptr;
  LPALCGETINTEGER64VSOFT get_ = nullptr;
};

struct SoundRun {
  double seconds;
  double hertz;
  double endsAt;  // seconds from the start of the recording
};

// Splits a mono 16-bit recording into runs of sound between silences.
std::vector<SoundRun> Runs(const int16_t* s, size_t n) {
  std::vector<SoundRun> runs;
  size_t start = 0;
  bool inRun = false;
  auto close = [&](size_t end) {
    // Pitch from the span between the first and the last rising crossing,
    // so the run's ragged edges do not count.
    // The mixer dithers its silence, so a crossing counts only with
    // hysteresis: below -1000, then above +1000.
    int rising = 0;
    size_t first = 0, last = 0;
    bool armed = false;
    for (size_t i = start; i < end; ++i) {
      if (s[i] < -1000) armed = true;
      if (armed && s[i] > 1000) {
        armed = false;
        if (rising++ == 0) first = i;
        last = i;
      }
    }
    const double seconds = static_cast<double>(end - start) / kRate;
    const double span = static_cast<double>(last - first) / kRate;
    runs.push_back({seconds, rising > 1 ? (rising - 1) / span : 0.0, static_cast<double>(end) / kRate});
  };
  for (size_t w = 0; w + kWindow <= n; w += kWindow) {
    double sum = 0;
    for (size_t i = w; i < w + kWindow; ++i) sum += static_cast<double>(s[i]) * s[i];
    const bool loud = std::sqrt(sum / kWindow) > 2000.0;
    if (loud && !inRun) start = w, inRun = true;
    if (!loud && inRun) close(w), inRun = false;
  }
  if (inRun) close(n - n % kWindow);
  return runs;
}

TEST(SoundRecording, PlayedLoopedAndStoppedSoundsAreHeard) {
  ScratchDir dir;
  const fs::path data = std::getenv("GAME_DATA_DIR");
  fs::create_directories("Sounds");
  fs::copy_file(data / "Sounds/Spin.wav", "Sounds/Spin.wav");
  fs::copy_file(data / "Sounds/slowloop02.wav", "Sounds/slowloop02.wav");
  const fs::path out = dir.path() / "mix.wav";
  std::ofstream(dir.path() / "alsoft.conf")
      << "[general]\nchannels = mono\nsample-type = int16\nfrequency = " << kRate
      << "\n[wave]\nfile = " << out.string() << "\n";
  setenv("ALSOFT_CONF", (dir.path() / "alsoft.conf").c_str(), 1);
  setenv("ALSOFT_DRIVERS", "wave", 1);

  ASSERT_TRUE(InitOpenAL(0.5f));
  const SoundHandle spin = LoadSoundClip("Sounds\\Spin.wav");
  const SoundHandle loop = LoadSoundClip("Sounds\\slowloop02.wav");
  ASSERT_NE(spin, 0u);
  ASSERT_NE(loop, 0u);
  MixerClock mixer;
  ASSERT_TRUE(mixer.Ready()) << "the device reports the mixer's clock";

  mixer.WaitUntil(mixer.Seconds() + 0.1);
  PlaySoundClip(spin);
  mixer.WaitWhile([&] { return IsSoundClipPlaying(spin); });
  mixer.WaitUntil(mixer.Seconds() + 0.2);
  SetSoundClipLooping(loop, true);
  // A call lands between the clock read before it and a mixer update after
  // the one read after it.
  const double playFrom = mixer.Seconds();
  PlaySoundClip(loop);
  const double playTo = mixer.Seconds();
  mixer.WaitUntil(playTo + 1.0);
  EXPECT_TRUE(IsSoundClipPlaying(loop));
  const double stopFrom = mixer.Seconds();
  StopSoundClip(loop);
  const double stopTo = mixer.Seconds();
  mixer.WaitUntil(stopTo + 0.5);
  FWShutdown();

  std::ifstream f(out, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
  WaveInfo info;
  std::string why;
  ASSERT_TRUE(ParseWave(bytes.data(), bytes.size(), info, &why)) << why;
  ASSERT_EQ(info.channels, 1);
  ASSERT_EQ(info.bits, 16);
  ASSERT_EQ(info.rate, static_cast<uint32_t>(kRate));
  if (const char* keep = std::getenv("KEEP_MIX"))
    fs::copy_file(out, keep, fs::copy_options::overwrite_existing);
  const auto* samples = reinterpret_cast<const int16_t*>(bytes.data() + info.dataOffset);
  const std::vector<SoundRun> runs = Runs(samples, info.dataSize / 2);

  ASSERT_EQ(runs.size(), 2u) << "one run per sound, silence between and after";
  EXPECT_NEAR(runs[0].hertz, ToneOf("Sounds\\Spin.wav"), 20.0) << "the first sound is Spin";
  EXPECT_NEAR(runs[0].seconds, datagen::kSoundSeconds, 0.08) << "played once, to its end";
  EXPECT_NEAR(runs[1].hertz, ToneOf("Sounds\\slowloop02.wav"), 20.0) << "the second is the loop";
  EXPECT_GT(runs[1].seconds, 2 * datagen::kSoundSeconds) << "looped past its length";
  // A loop left playing would sound to the end of the recording. Beside
  // where the calls land, a mixer update and the runs' 20 ms windows.
  EXPECT_GT(runs[1].seconds, stopFrom - playTo - 0.1) << "played until told to stop";
  EXPECT_LT(runs[1].seconds, stopTo - playFrom + 0.1) << "stopped when told";
  const double recorded = static_cast<double>(info.dataSize / 2) / kRate;
  EXPECT_GT(recorded - runs[1].endsAt, 0.3) << "silent after the stop";
}

}  // namespace
