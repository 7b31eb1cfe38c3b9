#!/usr/bin/env bash
# Plays the game on this machine: installs what is missing, builds the program,
# the cabinet-host emulator and the data generator, generates the data folder
# when it is absent, starts the emulator on 127.0.0.1 with credit and starts
# the game on two screens with the data folder as its working directory.
#
# The cabinet is one in service: compensated play is switched on in the data
# folder, and a folder without compensation balances yet has them brought to
# where play leaves them by the game's own simulation first (--new-cabinet
# starts them from nothing instead). A data folder a game is running in is
# refused, with nothing in it changed.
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
CREDIT=""
PORT=6669
BUILD=$ROOT/build
DATA=""
SHOTS=""
NEW_CABINET=0
BUILD_JOBS=""

usage() {
  cat >&2 <<'EOF'
usage: bash tools/run-game.sh [--games N] [--credit PENCE] [--port N] [--build DIR] [--data DIR]
                              [--screenshots DIR] [--new-cabinet] [--jobs N]
  --games N          scripted: the emulator presses START for N games, then the screens are
                     saved as PNG files, the summary printed and the game told to end
  --credit PENCE     the credit the emulator starts with (default 1000, ten pounds; with --games
                     what the games need, 100 pence a game)
  --port N           the emulator's port on 127.0.0.1, 0 to 65535 (default 6669; 0 takes a free one)
  --build DIR        the build tree (default build/, configured when it has none)
  --data DIR         the data folder to run in (default <build>/cabinet, made from the
                     generated one; generated when absent)
  --screenshots DIR  where scripted runs put screen0.png and screen1.png
                     (default <build>/screenshots/run-game)
  --new-cabinet      a factory-new cabinet: the folder's compensation balances start again
                     from nothing instead of where play has left them
  --jobs N           build with N jobs (default CMAKE_BUILD_PARALLEL_LEVEL, else every core)
EOF
  exit 2
}

# A cabinet in service has had its compensation balances brought to a steady
# level by play; a new one starts them from nothing, and until they have
# grown the game blocks every prize class they cannot cover (a player sees a
# hundred games or so without a line win). The game's own simulation plays
# this many games at each stake of category C, the emulator's, in a copy of
# the data folder with compensated play on, and its balances become the
# folder's. From about 50,000 games on a stake's balance stays in the band
# where play keeps it; each stake's run takes a few seconds once the program
# has opened. The stakes are category C's in the game's own table, which the
# build's category_stakes prints.
SETTLE_GAMES=100000

settle_balances() {
  local folder=$RUN/settle stake stakes start=$SECONDS
  stakes=$("$BUILD/tools/category_stakes" C)
  echo "== a cabinet in service: the game's simulation plays $SETTLE_GAMES games at each stake ($stakes)"
  echo "   to bring the compensation balances to where play leaves them (once per data folder)"
  make_play_folder "$DATA" "$folder"
  for stake in $stakes; do
    if ! start_cabhost "$CABHOST" "$RUN/settle-cabhost-$stake.log" --port 0; then
      echo "run-game: the cabinet-host emulator did not start for the simulation" >&2
      exit 1
    fi
    if ! run_simulation "$PROGRAM" "$folder" "$CAB_PORT" "$SETTLE_GAMES" "$stake" "$RUN/settle-game-$stake.log"; then
      echo "run-game: the simulation at stake $stake did not finish" >&2
      tail -5 "$RUN/settle-game-$stake.log" >&2 || true
      exit 1
    fi
    wait "$CAB_PID" 2>/dev/null || true
    CAB_PID=""
  done
  mkdir -p "$DATA/variable"
  # Whole or not at all: a run stopped here settles again next time.
  cp "$folder/variable/Comp.dat" "$COMP.tmp"
  mv "$COMP.tmp" "$COMP"
  echo "   settled in $((SECONDS - start)) s"
}

while [ $# -gt 0 ]; do
  case "$1" in
    --games|--credit|--port|--build|--data|--screenshots|--jobs)
      if [ $# -lt 2 ] || [ -z "$2" ]; then
        echo "run-game: $1 needs a value" >&2
        usage
      fi ;;
  esac
  case "$1" in
    --games) GAMES=$2; shift 2 ;;
    --credit) CREDIT=$2; shift 2 ;;
    --port) PORT=$2; shift 2 ;;
    --build) BUILD=$(realpath -m "$2"); shift 2 ;;
    --data) DATA=$(realpath -m "$2"); shift 2 ;;
    --screenshots) SHOTS=$(realpath -m "$2"); shift 2 ;;
    --jobs) BUILD_JOBS=$2; shift 2 ;;
    --new-cabinet) NEW_CABINET=1; shift ;;
    -h|--help) usage ;;
    *) echo "run-game: unknown option $1" >&2; usage ;;
  esac
done
# shellcheck source=tools/game-display.sh
source "$ROOT/tools/game-display.sh"
if ! is_port "$PORT"; then
  echo "run-game: --port $PORT is not a port from 0 to 65535" >&2
  usage
fi
for n in "$GAMES" "${CREDIT:-0}" "${BUILD_JOBS:-1}"; do
  case "$n" in ''|*[!0-9]*) echo "run-game: $n is not a whole number" >&2; usage ;; esac
done
[ "${BUILD_JOBS:-1}" -gt 0 ] || { echo "run-game: --jobs needs at least 1" >&2; usage; }
# Each scripted game takes its stake from the credit: without --credit the
# emulator starts with what the games need (at the largest stake of its
# category C, 100 pence); a credit given that pays for fewer games is refused
# here, before anything is built.
STAKE=100
if [ "${#GAMES}" -gt 7 ] || [ "$((10#$GAMES))" -gt 1000000 ]; then
  echo "run-game: --games $GAMES is more than the 1000000 games a run plays" >&2
  usage
fi
GAMES=$((10#$GAMES))
if [ "$GAMES" -gt 0 ] && [ -n "$CREDIT" ] && [ "${#CREDIT}" -le 10 ] && [ "$((10#$CREDIT))" -lt $((GAMES * STAKE)) ]; then
  echo "run-game: --credit $CREDIT pays for $((10#$CREDIT / STAKE)) games at ${STAKE}p, not $GAMES;" \
    "give --credit $((GAMES * STAKE)) or leave it out" >&2
  exit 2
fi
SHOTS=${SHOTS:-$BUILD/screenshots/run-game}

bash tools/setup.sh

# The same configuration as the test command, so both share one build tree.
ensure_configured "$BUILD"
GENERATED=$(sed -n 's/^GAME_DATA_DIR:PATH=//p' "$BUILD/CMakeCache.txt")
TARGETS=(velmorant cabhost_cmd datagen category_stakes)
if [ -z "$GENERATED" ]; then
  GENERATED=$BUILD/data
  TARGETS+=(data)
fi
# The generated data folder stays as generated, for the tests that read it:
# by default the cabinet runs in a folder of its own made from it.
MAKE_CABINET=0
if [ -z "$DATA" ]; then
  DATA=$BUILD/cabinet
  [ -d "$DATA" ] || MAKE_CABINET=1
fi
start_run_folder
# Before anything in the folder changes: a game running in it refuses the
# run (and a folder still to be generated has no game in it).
[ -d "$DATA" ] && lock_data_folder "$DATA" run-game
echo "== build"
build_targets "$BUILD" --target "${TARGETS[@]}" >/dev/null 9>&-
PROGRAM=$BUILD/app/velmorant
CABHOST=$BUILD/tools/cabhost
if [ "$MAKE_CABINET" -eq 1 ]; then
  echo "== the cabinet's data folder $DATA, made from $GENERATED"
  make_play_folder "$GENERATED" "$DATA"
  lock_data_folder "$DATA" run-game
elif [ ! -d "$DATA" ]; then
  echo "== generate the data folder $DATA"
  "$BUILD/tools/datagen" "$DATA" >/dev/null
  lock_data_folder "$DATA" run-game
fi
use_game_display "$RUN" run-game

# A cabinet in service: compensated play is on, as an operator configures
# it, so the balances persist from run to run.
if ! grep -q '<Comp>true</Comp>' "$DATA/GameConfig.xml"; then
  if grep -q '<Comp>' "$DATA/GameConfig.xml"; then
    sed -i 's#<Comp>[^<]*</Comp>#<Comp>true</Comp>#' "$DATA/GameConfig.xml"
  else
    sed -i 's#</GameConfig>#  <Comp>true</Comp>\n</GameConfig>#' "$DATA/GameConfig.xml"
  fi
fi
COMP=$DATA/variable/Comp.dat
if [ "$NEW_CABINET" -eq 1 ]; then
  echo "== a factory-new cabinet: the compensation balances start from nothing"
  rm -f "$COMP"
elif [ ! -f "$COMP" ]; then
  settle_balances
fi

# Each run starts a fresh host with a fresh wallet: a play that an earlier
# run's host left unbooked belongs to a host that is gone.
rm -f "$DATA/variable/HostPlay.dat"

CAB_ARGS=(--port "$PORT")
if [ -n "$CREDIT" ]; then
  CAB_ARGS+=(--credit "$CREDIT")
elif [ "$GAMES" -eq 0 ]; then
  CAB_ARGS+=(--credit 1000)
fi
# The emulator and its echo must not hold the folder's lock (descriptor 9).
if [ "$GAMES" -gt 0 ]; then
  rm -rf "$SHOTS"
  export GAME_ROOT=$ROOT GAME_SHOTS=$SHOTS
  # The emulator runs this when the games are done and before it says "term".
  CAB_ARGS+=(--games "$GAMES" --before-term 'bash "$GAME_ROOT/tools/screenshot-game.sh" "$GAME_SHOTS"')
  # The player at the screen: a feature's picks are touched as a player
  # touches them, and a play is waited for while the screen changes.
  CAB_ARGS+=(--player 'bash "$GAME_ROOT/tools/game-player.sh"')
  "$CABHOST" "${CAB_ARGS[@]}" </dev/null > >(exec 9>&- tee "$RUN/cabhost.log") 2>&1 9>&- &
else
  exec 3<&0
  "$CABHOST" "${CAB_ARGS[@]}" <&3 > >(exec 9>&- tee "$RUN/cabhost.log") 2>&1 9>&- &
fi
CAB_PID=$!

# The emulator names its port once it listens.
if ! wait_cabhost_port "$RUN/cabhost.log"; then
  echo "run-game: the cabinet-host emulator did not start listening (is port $PORT taken?)" >&2
  exit 1
fi
PORT=$CAB_PORT

# The game takes the folder's lock as it starts.
unlock_data_folder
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
