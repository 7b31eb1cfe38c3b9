#!/usr/bin/env bash
# The long return-to-player run: builds the program, the cabinet-host
# emulator and the data, then runs the program in simulation mode
# (GAME_SIMULATE) for N games at every stake of each machine category. The
# runs go side by side (--jobs at a time), each against a fresh emulator of
# its category on 127.0.0.1, in a scratch data folder of its own, on a
# private Xvfb of its own. Once a run's games are played (the program says
# so on its standard output) a picture of its final statistics screen is
# kept and a touch on the screen asks for the finish, so the run writes its
# report and ends. Prints, per category and stake, the games played and the
# games the report counts (won repeats are games without an outcome, which
# the report does not count), the return against the return-to-player
# setting with the 99 % bound, and the time the run took; keeps every
# report, picture and SimOut file under the output folder.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

GAMES=1000000
CATEGORIES="C B4 B3"
STAKES=""
RTP=88
BUILD=$ROOT/build
OUT=""
JOBS=$(nproc)
PORT=0
# The return-to-player settings the game keeps from the host's "rtp=": the
# host link hands every number to the setting, which keeps only these.
RTP_LOWEST=70
RTP_HIGHEST=98

usage() {
  cat >&2 <<'EOF'
usage: bash tools/run-simulation.sh [--games N] [--categories "C B4 B3"] [--stakes "25 50 100 200"]
                                    [--rtp PERCENT] [--jobs N] [--port N] [--build DIR] [--out DIR]
  --games N        games per category and stake (default 1000000; an operator's run is 100000000)
  --categories L   machine categories to run, of C, B4 and B3 (default "C B4 B3")
  --stakes L       stakes in pence (default every stake the category offers: 25 50 100, and 200 in B4)
  --rtp PERCENT    the return-to-player setting the host sends, 70 to 98 (default 88)
  --jobs N         runs side by side (default the machine's cores)
  --port N         the first run's emulator port; the others take the next ones (default 0: any free port)
  --build DIR      the build tree (default build/, configured when it has none)
  --out DIR        where the reports, pictures and SimOut files are kept (default <build>/simulation)
EOF
  exit 2
}

while [ $# -gt 0 ]; do
  case "$1" in
    --games) GAMES=${2:?}; shift 2 ;;
    --categories) CATEGORIES=${2:?}; shift 2 ;;
    --stakes) STAKES=${2:?}; shift 2 ;;
    --rtp) RTP=${2:?}; shift 2 ;;
    --jobs) JOBS=${2:?}; shift 2 ;;
    --port) PORT=${2:?}; shift 2 ;;
    --build) BUILD=$(realpath -m "${2:?}"); shift 2 ;;
    --out) OUT=$(realpath -m "${2:?}"); shift 2 ;;
    -h|--help) usage ;;
    *) echo "run-simulation: unknown option $1" >&2; usage ;;
  esac
done
for n in "$GAMES" "$RTP" "$JOBS" "$PORT" $STAKES; do
  case "$n" in ''|*[!0-9]*) echo "run-simulation: $n is not a whole number" >&2; usage ;; esac
done
[ "$GAMES" -gt 0 ] || { echo "run-simulation: --games must be above 0" >&2; usage; }
[ "$JOBS" -gt 0 ] || { echo "run-simulation: --jobs must be above 0" >&2; usage; }
if [ "$RTP" -lt "$RTP_LOWEST" ] || [ "$RTP" -gt "$RTP_HIGHEST" ]; then
  echo "run-simulation: --rtp $RTP lies outside what the game takes from the host ($RTP_LOWEST to $RTP_HIGHEST)" >&2
  usage
fi
[ -n "$CATEGORIES" ] || { echo "run-simulation: no category given" >&2; usage; }
for category in $CATEGORIES; do
  case "$category" in
    C|B4|B3) ;;
    *) echo "run-simulation: unknown category $category (C, B4 or B3)" >&2; usage ;;
  esac
done
OUT=${OUT:-$BUILD/simulation}

bash tools/setup.sh
# shellcheck source=tools/game-display.sh
source "$ROOT/tools/game-display.sh"
ensure_configured "$BUILD"
DATA=$(sed -n 's/^GAME_DATA_DIR:PATH=//p' "$BUILD/CMakeCache.txt")
TARGETS=(velmorant cabhost_cmd category_stakes)
if [ -z "$DATA" ]; then
  DATA=$BUILD/data
  TARGETS+=(data)
fi
echo "== build"
build_targets "$BUILD" --target "${TARGETS[@]}" >/dev/null

# Every run, in order: category and stake. The stakes each category offers
# are the game's own table's, which a small tool of the build prints.
RUNS=()
for category in $CATEGORIES; do
  offered=$("$BUILD/tools/category_stakes" "$category")
  for stake in ${STAKES:-$offered}; do
    # A stake the category does not offer would run at its first stake.
    case " $offered " in
      *" $stake "*) ;;
      *) echo "run-simulation: category $category offers no stake of $stake pence (it offers $offered)" >&2; usage ;;
    esac
    RUNS+=("$category-$stake")
  done
done
if [ "$PORT" -gt 0 ] && [ $((PORT + ${#RUNS[@]} - 1)) -gt 65535 ]; then
  echo "run-simulation: ports $PORT and up do not leave one for each of the ${#RUNS[@]} runs" >&2
  usage
fi
PROGRAM=$BUILD/app/velmorant
CABHOST=$BUILD/tools/cabhost

start_run_folder
mkdir -p "$OUT"

# One run, in the background: its own folder, display, emulator and program.
# Leaves its summary line (or its failure) in $RUN/<name>/result.
run_one() {
  local name=$1 port=$2
  local category=${name%-*} stake=${name#*-}
  local dir=$RUN/$name
  local folder=$dir/data
  mkdir -p "$folder/System" "$folder/variable"
  XVFB_PID="" CAB_PID="" GAME_PID=""
  trap 'for pid in "$GAME_PID" "$CAB_PID" "$XVFB_PID"; do [ -n "$pid" ] && kill "$pid" 2>/dev/null; done' EXIT
  trap 'exit 143' TERM INT
  fail() {
    echo "run-simulation: $name: $*" >&2
    tail -5 "$dir/game.log" >&2 2>/dev/null || true
    echo "FAILED" >"$dir/result"
    exit 1
  }
  # A display of its own: the caller's is not shared between runs.
  unset DISPLAY
  use_game_display "$dir" "run-simulation $name" >/dev/null
  # A data folder of its own: the run writes its meters, balances and files.
  ln -s "$DATA/Graphics" "$folder/Graphics"
  ln -s "$DATA/Sounds" "$folder/Sounds"
  cp "$DATA/GameConfig.xml" "$folder/"
  cp "$DATA"/System/*.idx "$folder/System/" 2>/dev/null || true

  "$CABHOST" --port "$port" --category "$category" --rtp "$RTP" </dev/null >"$dir/cabhost.log" 2>&1 &
  CAB_PID=$!
  local listening=""
  for _ in $(seq 100); do
    listening=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$dir/cabhost.log" | head -1)
    [ -n "$listening" ] && break
    kill -0 "$CAB_PID" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$listening" ] || fail "the cabinet-host emulator did not start (is port $port taken?)"

  local start end
  start=$(date +%s.%N)
  (cd "$folder" && CABHOST_PORT=$listening GAME_SIMULATE=$GAMES GAME_SIMULATE_STAKE=$stake \
    GAME_DRIVE_ROOT="$folder/drives" exec "$PROGRAM") >"$dir/game.log" 2>&1 &
  GAME_PID=$!
  # The program says when its games are played; the screen then shows the
  # final figures until a touch asks for the report.
  while ! grep -q '^SIMULATION RUN COMPLETE' "$dir/game.log"; do
    kill -0 "$GAME_PID" 2>/dev/null || fail "the program ended before its run did"
    sleep 0.1
  done
  end=$(date +%s.%N)
  # A few frames at the restored pace, so the picture is of a whole frame.
  sleep 1
  mkdir -p "$OUT/$name"
  if bash "$ROOT/tools/screenshot-game.sh" "$dir/shots" >/dev/null; then
    cp "$dir/shots/screen0.png" "$OUT/$name/statistics.png"
  else
    echo "run-simulation: $name: no picture of the statistics screen" >&2
  fi
  # The touch is repeated while the program runs, since one that comes
  # before a frame has looked at the input is not one it sees.
  while kill -0 "$GAME_PID" 2>/dev/null; do
    touch_main_screen || true
    sleep 0.5
  done
  local game_status=0
  wait "$GAME_PID" || game_status=$?
  GAME_PID=""
  wait "$CAB_PID" 2>/dev/null || true
  CAB_PID=""

  local report="$folder/drives/c/OrchardglowStats/Pairpeel Stats.txt"
  if [ "$game_status" -ne 0 ] || [ ! -f "$report" ]; then
    fail "the run did not end with its report (status $game_status)"
  fi
  cp "$report" "$OUT/$name/"
  cp "$folder"/System/SimOut*.txt "$OUT/$name/" 2>/dev/null || true
  cp "$folder/System/Game.mtr" "$OUT/$name/" 2>/dev/null || true
  local ret outcomes bound seconds
  ret=$(sed -n 's/^Payout percentage:\t\(.*\)%$/\1/p' "$report")
  outcomes=$(sed -n 's/^Number of games played:\t\(.*\)$/\1/p' "$report")
  # The spread of the game wins in stakes over the SimOut file's games (the
  # first 40,000), taken as the spread of the whole run's games.
  bound=$(awk -v s="$stake" -v n="$GAMES" -F' = ' '{ m = $2 / s; a += m; q += m * m; k++ }
    END { if (k < 2) { print "-"; exit } mean = a / k; v = q / k - mean * mean; if (v < 0) v = 0;
          printf "%.4f", 100 * 2.576 * sqrt(v) / sqrt(n) }' "$folder"/System/SimOut*.txt)
  seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')
  printf '%-8s %5s %11s %11s %8s%% %7s%% %9s%% %9s\n' "$category" "$stake" "$GAMES" "$outcomes" "$ret" \
    "$RTP" "$bound" "$seconds" >"$dir/result"
}

# The runs' background shells, stopped with everything they started when
# this script ends early.
JOB_PIDS=()
stop_jobs() {
  for pid in "${JOB_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  stop_run
}
trap stop_jobs EXIT

echo "== ${#RUNS[@]} runs of $GAMES games, $JOBS at a time"
began=$(date +%s)
k=0
running=0
for name in "${RUNS[@]}"; do
  if [ "$running" -ge "$JOBS" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  port=0
  [ "$PORT" -gt 0 ] && port=$((PORT + k))
  mkdir -p "$RUN/$name"
  run_one "$name" "$port" >"$RUN/$name/run.log" 2>&1 &
  JOB_PIDS+=($!)
  running=$((running + 1))
  k=$((k + 1))
done
wait || true
JOB_PIDS=()

status=0
printf '%-8s %5s %11s %11s %9s %8s %10s %9s\n' category stake games outcomes return target "99% bound" seconds
# games: the games played, won repeats included; outcomes: the games the
# report counts ("Number of games played"), each decided by an outcome.
for name in "${RUNS[@]}"; do
  result=$(cat "$RUN/$name/result" 2>/dev/null || echo FAILED)
  if [ "$result" = FAILED ]; then
    echo "run-simulation: $name failed:" >&2
    cat "$RUN/$name/run.log" >&2 || true
    status=1
    continue
  fi
  echo "$result"
done
echo "== all runs took $(($(date +%s) - began)) s; reports, pictures and SimOut files in $OUT"
exit "$status"
