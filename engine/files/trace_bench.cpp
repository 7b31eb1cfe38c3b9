// The switched-off trace sits inside the reel searches and the bulk
// simulation: it must cost a flag test.
#include <benchmark/benchmark.h>

#include "engine/files/trace.h"

static void BM_TraceOff(benchmark::State& state) {
  TraceFlags = 0;
  int i = 0;
  for (auto _ : state) {
    TraceLog("Endpos for reel %d = %d\n", i, i + 1);
    ++i;
  }
  benchmark::DoNotOptimize(i);
}
BENCHMARK(BM_TraceOff);

#include "engine/files/log_file.h"

static void BM_GameLogOff(benchmark::State& state) {
  TraceFlags = 0;
  int i = 0;
  for (auto _ : state) {
    GameLog.Printf("SymbolsOnLine - %d %d %d\n", i, i, i);
    ++i;
  }
  benchmark::DoNotOptimize(i);
}
BENCHMARK(BM_GameLogOff);
