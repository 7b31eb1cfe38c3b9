#!/usr/bin/env bash
# The long return-to-player run: builds the program, the cabinet-host
# emulator and the data, then runs the program in simulation mode
# (GAME_SIMULATE) for N games at every stake of each machine category, each
# run against a fresh emulator of that category on 127.0.0.1, in a scratch
# data folder, on a private Xvfb unless a display answers. A touch on the
# statistics screen at the start asks for the finish, so each run writes its
# report and ends by itself once its games are played. Prints, per category
# and stake, the return against the return-to-player setting with the 99 %
# bound of the first 40,000 games' spread, and the time the run took; keeps
# every report and SimOut file under the output folder.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

GAMES=1000000
CATEGORIES="C B4"
STAKES=""
RTP=88
BUILD=$ROOT/build
OUT=""

usage() {
  cat >&2 <<'EOF'
usage: bash tools/run-simulation.sh [--games N] [--categories "C B4"] [--stakes "25 50 100 200"]
                                    [--rtp PERCENT] [--build DIR] [--out DIR]
  --games N        games per category and stake (default 1000000; an operator's run is 100000000)
  --categories L   machine categories to run (default "C B4")
  --stakes L       stakes in pence (default every stake the category offers: 25 50 100, and 200 in B4)
  --rtp PERCENT    the return-to-player setting the host sends, 70 to 98 (default 88)
  --build DIR      the build tree (default build/, configured when it has none)
  --out DIR        where the reports and SimOut files are kept (default <build>/simulation)
EOF
  exit 2
}

while [ $# -gt 0 ]; do
  case "$1" in
    --games) GAMES=${2:?}; shift 2 ;;
    --categories) CATEGORIES=${2:?}; shift 2 ;;
    --stakes) STAKES=${2:?}; shift 2 ;;
    --rtp) RTP=${2:?}; shift 2 ;;
    --build) BUILD=$(realpath -m "${2:?}"); shift 2 ;;
    --out) OUT=$(realpath -m "${2:?}"); shift 2 ;;
    -h|--help) usage ;;
    *) echo "run-simulation: unknown option $1" >&2; usage ;;
  esac
done
for n in "$GAMES" "$RTP"; do
  case "$n" in ''|*[!0-9]*) echo "run-simulation: $n is not a whole number" >&2; usage ;; esac
done
OUT=${OUT:-$BUILD/simulation}

bash tools/setup.sh
# shellcheck source=tools/game-display.sh
source "$ROOT/tools/game-display.sh"
ensure_configured "$BUILD"
DATA=$(sed -n 's/^GAME_DATA_DIR:PATH=//p' "$BUILD/CMakeCache.txt")
TARGETS=(velmorant cabhost_cmd)
if [ -z "$DATA" ]; then
  DATA=$BUILD/data
  TARGETS+=(data)
fi
echo "== build"
build_targets "$BUILD" --target "${TARGETS[@]}" >/dev/null
PROGRAM=$BUILD/app/velmorant
CABHOST=$BUILD/tools/cabhost

start_run_folder
use_game_display "$RUN" run-simulation

mkdir -p "$OUT"
status=0
printf '%-8s %5s %11s %9s %8s %10s %9s\n' category stake games return target "99% bound" seconds
for category in $CATEGORIES; do
  stakes=$STAKES
  if [ -z "$stakes" ]; then
    stakes="25 50 100"
    [ "$category" = B4 ] && stakes="25 50 100 200"
  fi
  for stake in $stakes; do
    name="$category-$stake"
    # A data folder of its own: the run writes its meters, balances and files.
    folder=$RUN/data-$name
    mkdir -p "$folder/System" "$folder/variable"
    ln -s "$DATA/Graphics" "$folder/Graphics"
    ln -s "$DATA/Sounds" "$folder/Sounds"
    cp "$DATA/GameConfig.xml" "$folder/"
    cp "$DATA"/System/*.idx "$folder/System/" 2>/dev/null || true

    log=$RUN/cabhost-$name.log
    "$CABHOST" --port 0 --category "$category" --rtp "$RTP" </dev/null >"$log" 2>&1 &
    CAB_PID=$!
    port=""
    for _ in $(seq 100); do
      port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log" | head -1)
      [ -n "$port" ] && break
      sleep 0.1
    done
    if [ -z "$port" ]; then
      echo "run-simulation: the cabinet-host emulator did not start" >&2
      exit 1
    fi

    start=$(date +%s.%N)
    (cd "$folder" && CABHOST_PORT=$port GAME_SIMULATE=$GAMES GAME_SIMULATE_STAKE=$stake \
      GAME_DRIVE_ROOT="$folder/drives" exec "$PROGRAM") >"$RUN/game-$name.log" 2>&1 &
    GAME_PID=$!
    # The finish is asked for from the start: the report follows the run's
    # end. The touch is repeated while the program runs, since one that
    # comes before the simulation has started is not one it sees.
    touched=0
    while kill -0 "$GAME_PID" 2>/dev/null; do
      # The main screen is the leftmost of the game's windows.
      at=$(for id in $(xdotool search --onlyvisible --class '^Velmorant$' 2>/dev/null); do
        xwininfo -id "$id" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
          END { print x, y }'
      done | sort -n | head -1)
      if [ -n "$at" ]; then
        read -r wx wy <<<"$at"
        xdotool mousemove "$((wx + 200))" "$((wy + 200))" click 1 2>/dev/null && touched=1
      fi
      sleep 1
    done
    game_status=0
    wait "$GAME_PID" || game_status=$?
    GAME_PID=""
    end=$(date +%s.%N)
    wait "$CAB_PID" 2>/dev/null || true
    CAB_PID=""

    report="$folder/drives/c/OrchardglowStats/Pairpeel Stats.txt"
    if [ "$touched" -ne 1 ] || [ "$game_status" -ne 0 ] || [ ! -f "$report" ]; then
      echo "run-simulation: $name: the run did not end with its report (status $game_status)" >&2
      tail -5 "$RUN/game-$name.log" >&2 || true
      status=1
      continue
    fi
    mkdir -p "$OUT/$name"
    cp "$report" "$OUT/$name/"
    cp "$folder"/System/SimOut*.txt "$OUT/$name/" 2>/dev/null || true
    cp "$folder/System/Game.mtr" "$OUT/$name/" 2>/dev/null || true
    ret=$(sed -n 's/^Payout percentage:\t\(.*\)%$/\1/p' "$report")
    # The spread of the game wins, in stakes, from the SimOut file's games.
    bound=$(awk -v s="$stake" -v n="$GAMES" -F' = ' '{ m = $2 / s; a += m; q += m * m; k++ }
      END { if (k < 2) { print "-"; exit } mean = a / k; v = q / k - mean * mean; if (v < 0) v = 0;
            printf "%.4f", 100 * 2.576 * sqrt(v) / sqrt(n) }' "$folder"/System/SimOut*.txt)
    seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')
    printf '%-8s %5s %11s %8s%% %7s%% %9s%% %9s\n' "$category" "$stake" "$GAMES" "$ret" "$RTP" "$bound" "$seconds"
  done
done
echo "== reports and SimOut files in $OUT"
exit "$status"
