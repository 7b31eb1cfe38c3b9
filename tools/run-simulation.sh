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
# setting with the 99 % bound, and the time the run took, and writes the
# same table as simulation.csv; keeps every report, picture and SimOut file
# under the output folder. While the runs play it shows how far each is, from
# the progress lines the program writes: in place on a terminal, as plain
# lines every few seconds otherwise. A run that fails is told at once, with
# the end of its log, and the command then ends with status 1.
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
CSV=$OUT/simulation.csv

# describe_status STATUS: a process's exit status in words.
describe_status() {
  if [ "$1" -gt 128 ]; then
    echo "status $1, killed by signal $(kill -l "$(($1 - 128))" 2>/dev/null || echo "$(($1 - 128))")"
  else
    echo "status $1"
  fi
}

# stop_and_wait SECONDS PID...: asks each process to end and waits until it
# has, asking again every second and killing one still there after SECONDS.
# Waits by looking, since a wait builtin that a signal interrupts returns
# at once, and a process left to end by itself outlives the script.
stop_and_wait() {
  local seconds=$1 pid tick
  shift
  for pid in "$@"; do
    [ -n "$pid" ] || continue
    for tick in $(seq $((seconds * 10))); do
      kill -0 "$pid" 2>/dev/null || break
      [ $((tick % 10)) -ne 1 ] || kill "$pid" 2>/dev/null || true
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}

# One run, in the background: its own folder, display, emulator and program.
# Leaves its figures (category, stake, games, outcomes, return, target,
# bound, seconds), or "FAILED <why>", in $RUN/<name>/result.
run_one() {
  local name=$1 port=$2
  local category=${name%-*} stake=${name#*-}
  local dir=$RUN/$name
  local folder=$dir/data
  mkdir -p "$folder/System" "$folder/variable"
  XVFB_PID="" CAB_PID="" GAME_PID=""
  # Each one is stopped, and waited for, whether or not the others are
  # still there: a program that died must not leave its display running.
  # A second request to stop does not cut this short.
  stop_run_processes() {
    trap '' TERM INT HUP
    stop_and_wait 10 "$GAME_PID" "$CAB_PID" "$XVFB_PID"
  }
  trap stop_run_processes EXIT
  trap 'exit 143' TERM INT HUP
  fail() {
    echo "FAILED $*" >"$dir/result"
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

  local start end game_status=0
  start=$(date +%s.%N)
  (cd "$folder" && CABHOST_PORT=$listening GAME_SIMULATE=$GAMES GAME_SIMULATE_STAKE=$stake \
    GAME_DRIVE_ROOT="$folder/drives" exec "$PROGRAM") >"$dir/game.log" 2>&1 &
  GAME_PID=$!
  # The program says when its games are played; the screen then shows the
  # final figures until a touch asks for the report.
  while ! grep -q '^SIMULATION RUN COMPLETE' "$dir/game.log"; do
    if ! kill -0 "$GAME_PID" 2>/dev/null; then
      wait "$GAME_PID" || game_status=$?
      GAME_PID=""
      fail "the program ended ($(describe_status "$game_status")) before its games were played"
    fi
    sleep 0.1
  done
  end=$(date +%s.%N)
  # A few frames at the restored pace, so the picture is of a whole frame.
  sleep 1
  mkdir -p "$OUT/$name"
  if ! bash "$ROOT/tools/screenshot-game.sh" "$dir/shots" >/dev/null ||
    ! cp "$dir/shots/screen0.png" "$OUT/$name/statistics.png"; then
    echo "run-simulation: $name: no picture of the statistics screen" >&2
  fi
  # The touch is repeated while the program runs, since one that comes
  # before a frame has looked at the input is not one it sees.
  while kill -0 "$GAME_PID" 2>/dev/null; do
    touch_main_screen || true
    sleep 0.5
  done
  wait "$GAME_PID" || game_status=$?
  GAME_PID=""
  wait "$CAB_PID" 2>/dev/null || true
  CAB_PID=""

  local report="$folder/drives/c/OrchardglowStats/Pairpeel Stats.txt"
  [ "$game_status" -eq 0 ] || fail "the program ended ($(describe_status "$game_status")) before its report"
  [ -f "$report" ] || fail "the program ended without its report"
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
  echo "$category $stake $GAMES $outcomes $ret $RTP $bound $seconds" >"$dir/result"
}

# progress_text NAME: how far a run is, from the last progress line its
# program wrote: games played of games asked for, the rate and the time left.
progress_text() {
  local log=$RUN/$1/game.log
  if grep -q '^SIMULATION RUN COMPLETE' "$log" 2>/dev/null; then
    echo "$1: $GAMES games played, writing the report"
    return
  fi
  local last
  # The log's end is read first: the last progress line is near it.
  last=$(tac "$log" 2>/dev/null | grep -m1 '^SIMULATION PROGRESS' || true)
  awk -v name="$1" '
    function grouped(n,   s, t) { s = sprintf("%d", n); t = ""
      while (length(s) > 3) { t = "," substr(s, length(s) - 2) t; s = substr(s, 1, length(s) - 3) }
      return s t }
    NF >= 10 { played = $5; asked = $7; seconds = $10
      rate = seconds > 0 ? played / seconds : 0
      left = rate > 0 ? (asked - played) / rate : -1
      if (left < 0) eta = "time left unknown"
      else if (left < 60) eta = sprintf("%d s left", left + 0.5)
      else eta = sprintf("%d min %02d s left", int(left / 60), int(left) % 60)
      speed = rate >= 1e6 ? sprintf("%.2f M", rate / 1e6) : sprintf("%.0f k", rate / 1e3)
      printf "%s: %s of %s games (%.1f %%), %s games/s, %s\n", name, grouped(played), grouped(asked),
        100 * played / asked, speed, eta; found = 1 }
    END { if (!found) print name ": starting" }' <<<"$last"
}

# The runs' background shells, stopped with everything they started when
# this script ends early.
JOB_PIDS=()
stop_jobs() {
  trap '' TERM INT HUP
  local pid
  for pid in "${JOB_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  # Each has its own processes to stop first.
  stop_and_wait 60 "${JOB_PIDS[@]}"
  stop_run
}
trap stop_jobs EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# On a terminal the running runs' lines are redrawn in place (SHOWN lines
# of it are on the screen); elsewhere they are printed every PLAIN_SECONDS.
TERMINAL=0
[ -t 1 ] && TERMINAL=1
PLAIN_SECONDS=5
SHOWN=0
clear_progress() {
  if [ "$SHOWN" -gt 0 ]; then printf '\r\033[%dA\033[J' "$SHOWN"; fi
  SHOWN=0
}
# The lines are made first and drawn in one write, so that the screen never
# shows half of them.
show_progress() {
  local name line width block=""
  width=$(tput cols 2>/dev/null || echo 80)
  for name in "${ACTIVE[@]}"; do
    line=$(progress_text "$name")
    block+="${line:0:$((width - 1))}"$'\n'
  done
  if [ "$SHOWN" -gt 0 ]; then block=$'\r\033['"$SHOWN"$'A\033[J'"$block"; fi
  printf '%s' "$block"
  SHOWN=${#ACTIVE[@]}
}
# A run's background shell has ended: its result, or its failure at once.
run_ended() {
  local name=$1 pid=$2 job_status=0 result
  wait "$pid" || job_status=$?
  # A run that could not even say why it failed has said so in its own log.
  result=$(cat "$RUN/$name/result" 2>/dev/null ||
    echo "FAILED the run ended ($(describe_status "$job_status")) with no result: $(tail -3 "$RUN/$name/run.log")")
  if [ "$TERMINAL" -eq 1 ]; then clear_progress; fi
  case "$result" in
    FAILED*)
      echo "run-simulation: $name failed: ${result#FAILED }" >&2
      if [ -s "$RUN/$name/game.log" ]; then
        echo "run-simulation: $name: the last lines of its log:" >&2
        tail -5 "$RUN/$name/game.log" | sed 's/^/  | /' >&2
      else
        echo "run-simulation: $name: its program wrote nothing" >&2
      fi
      # Its logs are kept with the others' reports.
      mkdir -p "$OUT/$name"
      cp "$RUN/$name"/*.log "$OUT/$name/" 2>/dev/null || true
      ;;
    *) echo "$name: done in $(echo "$result" | awk '{ print $8 }') s" ;;
  esac
}

echo "== ${#RUNS[@]} runs of $GAMES games, $JOBS at a time"
began=$(date +%s)
k=0
declare -A JOB_OF=()
ACTIVE=()
next_plain=$((began + PLAIN_SECONDS))
while [ "$k" -lt "${#RUNS[@]}" ] || [ "${#ACTIVE[@]}" -gt 0 ]; do
  while [ "$k" -lt "${#RUNS[@]}" ] && [ "${#ACTIVE[@]}" -lt "$JOBS" ]; do
    name=${RUNS[$k]}
    port=0
    [ "$PORT" -gt 0 ] && port=$((PORT + k))
    mkdir -p "$RUN/$name"
    run_one "$name" "$port" >"$RUN/$name/run.log" 2>&1 &
    JOB_OF[$name]=$!
    JOB_PIDS+=($!)
    ACTIVE+=("$name")
    k=$((k + 1))
  done
  still=()
  for name in "${ACTIVE[@]}"; do
    if kill -0 "${JOB_OF[$name]}" 2>/dev/null; then
      still+=("$name")
    else
      run_ended "$name" "${JOB_OF[$name]}"
    fi
  done
  ACTIVE=("${still[@]}")
  if [ "$TERMINAL" -eq 1 ]; then
    show_progress
  elif [ "$(date +%s)" -ge "$next_plain" ]; then
    for name in "${ACTIVE[@]}"; do echo "progress $(progress_text "$name")"; done
    next_plain=$(($(date +%s) + PLAIN_SECONDS))
  fi
  sleep 0.25
done
if [ "$TERMINAL" -eq 1 ]; then clear_progress; fi
JOB_PIDS=()

status=0
printf '%-8s %5s %11s %11s %9s %8s %10s %9s\n' category stake games outcomes return target "99% bound" seconds
echo "category,stake,games,outcomes,return,target,99% bound,seconds" >"$CSV"
# games: the games played, won repeats included; outcomes: the games the
# report counts ("Number of games played"), each decided by an outcome. A
# failed run, told as it failed, has no row.
for name in "${RUNS[@]}"; do
  result=$(cat "$RUN/$name/result" 2>/dev/null || echo FAILED)
  case "$result" in FAILED*) status=1; continue ;; esac
  read -r category stake games outcomes ret target bound seconds <<<"$result"
  printf '%-8s %5s %11s %11s %8s%% %7s%% %9s%% %9s\n' "$category" "$stake" "$games" "$outcomes" "$ret" \
    "$target" "$bound" "$seconds"
  [ "$bound" = - ] && bound=""
  echo "$category,$stake,$games,$outcomes,$ret,$target,$bound,$seconds" >>"$CSV"
done
echo "== all runs took $(($(date +%s) - began)) s; reports, pictures, SimOut files and $(basename "$CSV") in $OUT"
[ "$status" -eq 0 ] || echo "run-simulation: a run failed (told above); its logs are kept in $OUT/<category>-<stake>/" >&2
exit "$status"
