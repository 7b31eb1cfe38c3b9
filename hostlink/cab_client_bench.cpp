// Round trips to the cabinet-host emulator over loopback TCP: what a request
// costs the main thread.
#include <benchmark/benchmark.h>

#include "hostlink/cab_client.h"
#include "tools/cabhost/host_emulator.h"

namespace {

// A request the host answers, waited for until its answer has been parsed.
void BM_AnsweredRequest(benchmark::State& state) {
  cabhost::HostEmulator host(0);
  CabClient client(LINK_CONNECTED, 24, 32, "127.0.0.1", host.Port());
  const char* text = "ini?ver=1.0.15&appId=Velmorant.?&";
  for (auto _ : state) {
    CabClient::QueryResult result = client.QueryWithAnswer(text, true, nullptr, false);
    if (result.answer.outcome != 1) state.SkipWithError("no answer");
  }
}
BENCHMARK(BM_AnsweredRequest)->Unit(benchmark::kMicrosecond);

// A lamp change: handed over and sent, no answer awaited.
void BM_LampRequest(benchmark::State& state) {
  cabhost::HostEmulator host(0);
  CabClient client(LINK_CONNECTED, 24, 32, "127.0.0.1", host.Port());
  int32_t lamp = 7;
  int32_t flip = 0;
  for (auto _ : state) {
    flip ^= 1;
    if (!client.Output(flip ? OUTPUT_ON : OUTPUT_OFF, 1, &lamp)) state.SkipWithError("not sent");
  }
}
BENCHMARK(BM_LampRequest)->Unit(benchmark::kMicrosecond);

}  // namespace
