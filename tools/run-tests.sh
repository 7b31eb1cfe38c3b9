#!/usr/bin/env bash
# Sets up a fresh machine and runs every test: the normal build (g++, warnings
# as errors) with its tests, the AddressSanitizer/UBSan build (clang) with the
# same tests, and a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
JOBS=$(nproc)
FUZZ_SECONDS=${FUZZ_SECONDS:-5}

bash tools/setup.sh

export ALSOFT_DRIVERS=null LIBGL_ALWAYS_SOFTWARE=1

echo "== build (g++)"
# Line tables are debug information enough for test failures and sanitizer
# reports, and cost far less to compile and link than full debug information.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGAME_WERROR=ON \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ >/dev/null
cmake --build build -j"$JOBS"

echo "== tests (g++)"
bash tools/with-display.sh ctest --test-dir build -j"$JOBS" --output-on-failure

echo "== build (clang, ASan+UBSan, fuzzers)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DGAME_SANITIZE=ON -DGAME_FUZZ=ON \
  -DGAME_BENCH=OFF -DGAME_DATA_DIR="$ROOT/build/data" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" >/dev/null
cmake --build build-asan -j"$JOBS"

echo "== tests (ASan+UBSan)"
bash tools/with-display.sh ctest --test-dir build-asan -j"$JOBS" --output-on-failure

echo "== fuzz (${FUZZ_SECONDS}s each)"
shopt -s nullglob
for f in build-asan/fuzz/fuzz_*; do
  name=$(basename "$f")
  # Absolute paths: a target may work in a scratch folder of its own.
  corpus="$ROOT/build-asan/fuzz-corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$ROOT/tests/fuzz-seeds/$name" ] && seeds=("$ROOT/tests/fuzz-seeds/$name")
  echo "-- $name"
  "$f" -max_total_time="$FUZZ_SECONDS" -print_final_stats=0 "$corpus" "${seeds[@]}" 2>"build-asan/$name.log" \
    || { tail -50 "build-asan/$name.log"; echo "fuzz target $name failed"; exit 1; }
done
echo "all tests passed"
