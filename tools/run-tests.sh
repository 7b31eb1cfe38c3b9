#!/usr/bin/env bash
# Sets up a fresh machine and runs every test: the formatting and layer
# checks, the normal build (g++, warnings as errors) with its tests and a
# brief run of every benchmark, the AddressSanitizer/UBSan build (clang) with
# the same tests, a ThreadSanitizer build of the tests that run threads, and
# a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
JOBS=$(nproc)
FUZZ_SECONDS=${FUZZ_SECONDS:-5}
# No picture, sound or pack entry the game reads needs a single allocation near this; a reader
# that lets a header ask for more fails the fuzz run at once instead of after minutes.
FUZZ_MALLOC_MB=${FUZZ_MALLOC_MB:-256}
# AddressSanitizer keeps freed memory in a quarantine of 256 MB by default, which the
# limit above counts: a fuzz run of more than a few seconds reached it with about 24 MB
# live. A quarter of the limit still catches a use after free of any recent input.
FUZZ_QUARANTINE_MB=$((FUZZ_MALLOC_MB / 4))

bash tools/setup.sh
# shellcheck source=tools/game-display.sh
source "$ROOT/tools/game-display.sh"

export ALSOFT_DRIVERS=null LIBGL_ALWAYS_SOFTWARE=1
# Ninja runs the build steps of several targets side by side (make builds the
# targets named on its command line one after another) and costs less per
# step. Trees configured before keep the generator they have.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}

echo "== formatting"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

echo "== build (g++)"
# The three trees are CMakePresets.json's configurations. Line tables are
# debug information enough for test failures and sanitizer reports, and cost
# far less to compile and link than full debug information. Builds take
# CMAKE_BUILD_PARALLEL_LEVEL when it is set, every core otherwise.
configure_tree gcc build >/dev/null
build_targets build

echo "== hardening (the program and the emulator)"
bash tools/check-hardening.sh build/app/velmorant build/tools/cabhost

echo "== layers"
(cd build && cmake --graphviz="$ROOT/build/graph/targets.dot" . >/dev/null)
python3 tools/check-layers.py --graph build/graph/targets.dot

echo "== function lengths (every folder of ours, at most 120 lines each)"
python3 tools/function-lengths.py

echo "== whole-program tests and benchmarks (g++), in the background"
# They run the real program in real time (its idle time-outs alone take four
# minutes), so they run beside everything that follows, none of which keeps
# real time. In a process group of their own (each test starts its own
# private X server), so that a failure stops them all. A new session is a
# scheduling group of its own where the kernel groups by session, as here,
# and it is that group's priority that counts against the rest. A program
# draws its frames at a limited rate and needs about a sixth of a core for
# them to keep the game's clock on real time; a slower one is waited for,
# but its game's time-outs then take longer. On eight cores or more the
# group runs at nice 5, a quarter of the machine, two cores or more, and the
# benchmarks run beside the tests. On fewer, a quarter is less than the
# tests need (half a core for three games on two cores), so the group has an
# equal share with the rest, half the machine while both want more, and the
# benchmarks, which take whatever they are given, run after the tests. One
# whole-program test more at once than there are cores, at most four (the
# three-minute idle test sets their span either way). The tests press each
# button again, held longer, until the program has seen it.
if [ "$JOBS" -ge 8 ]; then
  PROGRAM_NICE=5 BENCH_AFTER=0
else
  PROGRAM_NICE=0 BENCH_AFTER=1
fi
mkdir -p build/logs build/bench-logs
rm -f build/logs/background.rc
bench_one() {
  local b=$1 name
  name=$(basename "$b")
  GAME_DATA_DIR="$ROOT/build/data" bash tools/with-display.sh "$b" --benchmark_min_time=0.01 >"build/bench-logs/$name.log" 2>&1 \
    || { echo "-- $name"; tail -30 "build/bench-logs/$name.log"; echo "benchmark $name failed"; return 1; }
  echo "-- $name"
}
# The benchmarks are each run briefly, so that none rots; their figures are
# kept as logs and not asserted on.
benchmarks() {
  printf '%s\0' build/bench/bench_* | xargs -0 -n1 -P"$JOBS" bash -c 'bench_one "$1"' bench_one \
    >build/logs/benchmarks.log 2>&1 || { echo "a benchmark failed" >>build/logs/benchmarks.log; return 1; }
}
background_tests() {
  echo "$PROGRAM_NICE" >/proc/self/autogroup 2>/dev/null || true
  local rc=0 bench=
  ctest --test-dir build -j"$((JOBS < 3 ? JOBS + 1 : 4))" --output-on-failure -L program >build/logs/program-tests.log 2>&1 &
  local program=$!
  if [ "$BENCH_AFTER" = 0 ]; then
    benchmarks &
    bench=$!
  fi
  wait "$program" || rc=1
  if [ -n "$bench" ]; then
    wait "$bench" || rc=1
  else
    # Once the whole-program tests are done the group goes back to a
    # quarter: the benchmarks take whatever they are given, and at an equal
    # share they took half of two cores from the in-process game tests.
    echo 5 >/proc/self/autogroup 2>/dev/null || true
    benchmarks || rc=1
  fi
  echo "$rc" >build/logs/background.rc
}
export -f bench_one benchmarks background_tests
export ROOT JOBS PROGRAM_NICE BENCH_AFTER
setsid nice -n "$PROGRAM_NICE" bash -c background_tests &
background=$!
trap 'kill -- -"$background" 2>/dev/null || true' EXIT

echo "== configure (clang: ASan+UBSan with the fuzzers, ThreadSanitizer)"
# Configuring runs one step at a time, so the two trees configure side by side.
configure_tree asan build-asan >build/logs/configure-asan.log 2>&1 &
configure_asan=$!
TSAN_TESTS="hostlink_cab_client_test hostlink_hw_interface_test engine_graphics_texture_loader_test engine_audio_sound_test engine_audio_sound_record_test"
configure_tree tsan build-tsan >build/logs/configure-tsan.log 2>&1 &
configure_tsan=$!
wait "$configure_asan" || { cat build/logs/configure-asan.log; echo "configuring build-asan failed"; exit 1; }
wait "$configure_tsan" || { cat build/logs/configure-tsan.log; echo "configuring build-tsan failed"; exit 1; }

echo "== build (clang, ASan+UBSan, fuzzers)"
# Only what runs here: the test programs (the whole-program tests stay in the
# normal build) and the fuzz targets.
build_targets build-asan --target test_programs fuzzers

echo "== build (clang, ThreadSanitizer: the tests that run threads)"
# shellcheck disable=SC2086
build_targets build-tsan --target $TSAN_TESTS

echo "== tests (g++)"
# Twice as many at a time as there are cores: many tests spend much of
# their time waiting on the host link, the sound device or their X server.
bash tools/with-display.sh ctest --test-dir build -j"$((JOBS * 2))" --output-on-failure -LE program

echo "== tests (ASan+UBSan)"
# The whole-program tests (label "program") run the real executable in real
# time (a minute's idle exit and more); under the sanitizers' slowdown they
# measure the machine, not the game. The same code runs sanitized in the
# in-process game tests.
bash tools/with-display.sh ctest --test-dir build-asan -j"$JOBS" --output-on-failure -LE program

echo "== tests (ThreadSanitizer)"
bash tools/with-display.sh ctest --test-dir build-tsan -j"$JOBS" --output-on-failure -R "^($(echo $TSAN_TESTS | tr ' ' '|'))\$"

echo "== fuzz (${FUZZ_SECONDS}s each, allocations up to ${FUZZ_MALLOC_MB} MB, $JOBS at a time)"
# Each target runs on one core for its time, so as many run at once as there
# are cores.
fuzz_one() {
  local f=$1 name corpus
  name=$(basename "$f")
  # Absolute paths: a target may work in a scratch folder of its own.
  corpus="$ROOT/build-asan/fuzz-corpus/$name"
  mkdir -p "$corpus"
  local seeds=()
  [ -d "$ROOT/tests/fuzz-seeds/$name" ] && seeds=("$ROOT/tests/fuzz-seeds/$name")
  echo "-- $name"
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=$FUZZ_QUARANTINE_MB" \
    "$f" -max_total_time="$FUZZ_SECONDS" -malloc_limit_mb="$FUZZ_MALLOC_MB" -rss_limit_mb=2048 -print_final_stats=0 \
    "$corpus" "${seeds[@]}" 2>"build-asan/$name.log" \
    || { tail -50 "build-asan/$name.log"; echo "fuzz target $name failed"; return 1; }
}
export -f fuzz_one
export ROOT FUZZ_SECONDS FUZZ_MALLOC_MB FUZZ_QUARANTINE_MB
shopt -s nullglob
fuzzers=(build-asan/fuzz/fuzz_*)
if [ ${#fuzzers[@]} -gt 0 ]; then
  printf '%s\0' "${fuzzers[@]}" | xargs -0 -n1 -P"$JOBS" bash -c 'fuzz_one "$1"' fuzz_one \
    || { echo "fuzzing failed"; exit 1; }
fi

echo "== whole-program tests and benchmarks (g++): waiting for them"
wait "$background" || true
trap - EXIT
cat build/logs/program-tests.log build/logs/benchmarks.log
[ "$(cat build/logs/background.rc 2>/dev/null)" = 0 ] || { echo "whole-program tests or benchmarks failed"; exit 1; }

echo "all tests passed"
echo "every screen the layout test reached: build/screenshots/contact-sheet.png"
