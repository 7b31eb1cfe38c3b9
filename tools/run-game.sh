#!/usr/bin/env bash
# Plays the game on this machine: installs what is missing, builds the program,
# the cabinet-host emulator and the data generator, generates the data folder
# when it is absent, starts the emulator on 127.0.0.1 with credit and starts
# the game on two screens with the data folder as its working directory.
#
# On a desktop (DISPLAY set and answering) the game's two windows appear there;
# otherwise a private Xvfb of 2048x768 split into two 1024x768 monitors is
# started for the run. With --games N the emulator plays N games by pressing
# the cabinet's START button, screenshots of both screens are taken, the
# emulator prints its summary and tells the game to end; the exit status is 0
# only when every game was played, the ledger balances and the game exited
# normally. Without --games the run lasts until the game ends (Escape, the
# EXIT button, an idle time-out); the emulator takes commands on standard
# input meanwhile (credit 500, press 7, term, status; see tools/cabhost/main.cpp).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

GAMES=0
CREDIT=1000
PORT=6669
BUILD=$ROOT/build
DATA=""
SHOTS=""

usage() {
  cat >&2 <<'EOF'
usage: bash tools/run-game.sh [--games N] [--credit PENCE] [--port N] [--build DIR] [--data DIR]
                              [--screenshots DIR]
  --games N          scripted: the emulator presses START for N games, then the screens are
                     saved as PNG files, the summary printed and the game told to end
  --credit PENCE     the credit the emulator starts with (default 1000, ten pounds)
  --port N           the emulator's port on 127.0.0.1 (default 6669; 0 takes a free one)
  --build DIR        the build tree (default build/, configured when it has none)
  --data DIR         the data folder to run in (default the build's; generated when absent)
  --screenshots DIR  where scripted runs put screen0.png and screen1.png
                     (default <build>/screenshots/run-game)
EOF
  exit 2
}

while [ $# -gt 0 ]; do
  case "$1" in
    --games) GAMES=${2:?}; shift 2 ;;
    --credit) CREDIT=${2:?}; shift 2 ;;
    --port) PORT=${2:?}; shift 2 ;;
    --build) BUILD=$(realpath -m "${2:?}"); shift 2 ;;
    --data) DATA=$(realpath -m "${2:?}"); shift 2 ;;
    --screenshots) SHOTS=$(realpath -m "${2:?}"); shift 2 ;;
    -h|--help) usage ;;
    *) echo "run-game: unknown option $1" >&2; usage ;;
  esac
done
for n in "$GAMES" "$CREDIT" "$PORT"; do
  case "$n" in ''|*[!0-9]*) echo "run-game: $n is not a whole number" >&2; usage ;; esac
done
SHOTS=${SHOTS:-$BUILD/screenshots/run-game}

bash tools/setup.sh
# shellcheck source=tools/run-common.sh
source "$ROOT/tools/run-common.sh"

# The same configuration as the test command, so both share one build tree.
ensure_configured "$BUILD"
CACHED_DATA=$(sed -n 's/^GAME_DATA_DIR:PATH=//p' "$BUILD/CMakeCache.txt")
TARGETS=(velmorant cabhost_cmd datagen)
if [ -z "$DATA" ]; then
  if [ -n "$CACHED_DATA" ]; then
    DATA=$CACHED_DATA
  else
    DATA=$BUILD/data
    TARGETS+=(data)
  fi
fi
echo "== build"
build_targets "$BUILD" --target "${TARGETS[@]}" >/dev/null
PROGRAM=$BUILD/app/velmorant
CABHOST=$BUILD/tools/cabhost
if [ ! -d "$DATA" ]; then
  echo "== generate the data folder $DATA"
  "$BUILD/tools/datagen" "$DATA" >/dev/null
fi

start_run_folder
use_game_display "$RUN" run-game

# Each run starts a fresh host with a fresh wallet: a play that an earlier
# run's host left unbooked belongs to a host that is gone.
rm -f "$DATA/variable/HostPlay.dat"

CAB_ARGS=(--port "$PORT" --credit "$CREDIT")
if [ "$GAMES" -gt 0 ]; then
  rm -rf "$SHOTS"
  export GAME_ROOT=$ROOT GAME_SHOTS=$SHOTS
  # The emulator runs this when the games are done and before it says "term".
  CAB_ARGS+=(--games "$GAMES" --before-term 'bash "$GAME_ROOT/tools/screenshot-game.sh" "$GAME_SHOTS"')
  "$CABHOST" "${CAB_ARGS[@]}" </dev/null > >(tee "$RUN/cabhost.log") 2>&1 &
else
  exec 3<&0
  "$CABHOST" "${CAB_ARGS[@]}" <&3 > >(tee "$RUN/cabhost.log") 2>&1 &
fi
CAB_PID=$!

# The emulator names its port once it listens.
for _ in $(seq 100); do
  grep -q "listening on" "$RUN/cabhost.log" 2>/dev/null && break
  if ! kill -0 "$CAB_PID" 2>/dev/null; then
    echo "run-game: the cabinet-host emulator did not start (is port $PORT taken?)" >&2
    exit 1
  fi
  sleep 0.1
done
PORT=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$RUN/cabhost.log" | head -1)
if [ -z "$PORT" ]; then
  echo "run-game: the cabinet-host emulator did not start listening" >&2
  exit 1
fi

echo "== game (data folder $DATA, host port $PORT)"
(cd "$DATA" && CABHOST_PORT=$PORT exec "$PROGRAM") &
GAME_PID=$!

if [ "$GAMES" -eq 0 ]; then
  status=0
  wait "$GAME_PID" || status=$?
  GAME_PID=""
  echo "== the game ended with status $status"
  exit "$status"
fi

cab_status=0
wait "$CAB_PID" || cab_status=$?
CAB_PID=""
# The emulator has said "term" and seen the game go; the game must be ending.
for _ in $(seq 100); do
  kill -0 "$GAME_PID" 2>/dev/null || break
  sleep 0.1
done
game_status=0
if kill -0 "$GAME_PID" 2>/dev/null; then
  echo "run-game: the game did not exit after term" >&2
  kill -9 "$GAME_PID" 2>/dev/null || true
  wait "$GAME_PID" 2>/dev/null || true
  game_status=124
else
  wait "$GAME_PID" || game_status=$?
fi
GAME_PID=""
echo "== the game exited with status $game_status; the emulator with status $cab_status"
echo "== screenshots in $SHOTS"
[ "$game_status" -eq 0 ] && [ "$cab_status" -eq 0 ]
