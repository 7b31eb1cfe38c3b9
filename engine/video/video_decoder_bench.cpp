// The decode rate of the clips the game plays: pictures per second that the
// decoder turns into BGRA, against the clip's own rate, for a generated
// big-win clip of the data folder (GAME_DATA_DIR). A realtime factor below 1
// means the player could not keep up with the clip.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <cstdlib>
#include <filesystem>

#include "engine/video/video_decoder.h"

namespace {

void BM_DecodeClip(benchmark::State& state, const char* clip) {
  const char* data = std::getenv("GAME_DATA_DIR");
  if (data == nullptr) {
    state.SkipWithError("GAME_DATA_DIR is not set");
    return;
  }
  std::filesystem::current_path(data);
  VideoDecoder* decoder = OpenVideoDecoder(clip, AV_PIX_FMT_BGRA);
  if (decoder == nullptr) {
    state.SkipWithError("the clip does not open");
    return;
  }
  int64_t pictures = 0;
  for (auto _ : state) {
    uint8_t* picture = decoder->NextFrame();
    if (picture == nullptr) {
      state.PauseTiming();
      decoder->Rewind();
      state.ResumeTiming();
      picture = decoder->NextFrame();
    }
    benchmark::DoNotOptimize(picture);
    if (picture != nullptr) ++pictures;
  }
  state.counters["pictures_per_second"] =
      benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
  state.counters["clip_rate"] = decoder->framesPerSecond;
  state.counters["realtime_factor"] = benchmark::Counter(
      static_cast<double>(pictures) / decoder->framesPerSecond, benchmark::Counter::kIsRate);
  delete decoder;
}

BENCHMARK_CAPTURE(BM_DecodeClip, bigwin_loop, "Graphics\\Video\\BigWin\\bigwin_loop.bik");
BENCHMARK_CAPTURE(BM_DecodeClip, shock_wave, "Graphics\\Video\\Shock_.bik");

}  // namespace
