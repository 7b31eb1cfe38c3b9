# shellcheck shell=bash
# Sourced by the scripts that build and run the program: the one place for
# the build trees' configuration and parallelism, the private display, the
# run's scratch folder, the cabinet-host emulator, the data folder's lock and
# a simulation run.

# --- builds ---------------------------------------------------------------

# The parallelism of a build: the script's own --jobs (BUILD_JOBS) when
# given, else CMAKE_BUILD_PARALLEL_LEVEL, else every core. Passing -j would
# otherwise override the variable an operator set to spare the machine.
build_jobs() {
  echo "${BUILD_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}"
}

# build_targets DIR [cmake --build options...]: builds a tree with that
# parallelism.
build_targets() {
  local dir=$1
  shift
  cmake --build "$dir" -j "$(build_jobs)" "$@"
}

# configure_tree PRESET DIR: configures DIR with one of CMakePresets.json's
# configurations (gcc, asan, tsan). New trees use Ninja; a tree configured
# before keeps its generator.
configure_tree() {
  export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
  cmake --preset "$1" -B "$2"
}

# ensure_configured DIR: the g++ configuration of the test command, so that
# the run scripts and the tests share one tree; only when DIR has none.
ensure_configured() {
  [ -f "$1/CMakeCache.txt" ] && return
  echo "== configure $1"
  configure_tree gcc "$1" >/dev/null
}

# --- the display -------------------------------------------------------------

# start_private_display RUNDIR NAME: starts an Xvfb of 2048x768 (its pid in
# XVFB_PID; stop_run stops it) and points DISPLAY at it.
start_private_display() {
  local run=$1 name=$2
  rm -f "$run/display"
  # Not holding the data folder's lock (descriptor 9) for the server's life.
  Xvfb -displayfd 3 -screen 0 2048x768x24 +extension GLX +extension RANDR -nolisten tcp -noreset \
    3>"$run/display" >"$run/xvfb.log" 2>&1 9>&- &
  XVFB_PID=$!
  # A loaded machine can take a while to bring a server up.
  for _ in $(seq 600); do
    grep -q . "$run/display" 2>/dev/null && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q . "$run/display" 2>/dev/null; then
    echo "$name: Xvfb did not start" >&2
    cat "$run/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$(head -1 "$run/display")"
}

# use_game_display RUNDIR NAME gives the program a display with two 1024x768
# monitors side by side: it keeps the caller's display when one is set and
# answers, otherwise starts a private one with sound off.
use_game_display() {
  local run=$1 name=$2
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    echo "== display $DISPLAY"
    return
  fi
  start_private_display "$run" "$name"
  # Two monitors side by side: the game opens one window on each.
  xrandr --setmonitor GAME-0 1024/270x768/203+0+0 none
  xrandr --setmonitor GAME-1 1024/270x768/203+1024+0 none
  # No sound card on a machine without a display either.
  export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
  echo "== private display $DISPLAY (2048x768, two monitors)"
}

# --- the run's scratch folder -----------------------------------------------

# start_run_folder makes the run's scratch folder RUN and, at exit, stops
# what the run started (the pids in GAME_PID, CAB_PID and XVFB_PID) and
# removes the folder.
start_run_folder() {
  RUN=$(mktemp -d)
  XVFB_PID="" CAB_PID="" GAME_PID=""
  trap stop_run EXIT
}

stop_run() {
  for pid in "$GAME_PID" "$CAB_PID" "$XVFB_PID"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  rm -rf "$RUN"
}

# --- arguments -----------------------------------------------------------------

# is_port TEXT: a port the emulator can listen on, 0 (any free one) to 65535.
is_port() {
  case "$1" in '' | *[!0-9]*) return 1 ;; esac
  [ "${#1}" -le 5 ] && [ "$((10#$1))" -le 65535 ]
}

# --- the cabinet-host emulator ---------------------------------------------

# start_cabhost CABHOST LOG [emulator options...]: starts the emulator with
# its output in LOG and standard input from /dev/null (its pid in CAB_PID)
# and waits until it listens; its port in CAB_PORT. Returns 1 when it did
# not start listening.
start_cabhost() {
  local cabhost=$1 log=$2
  shift 2
  "$cabhost" "$@" </dev/null >"$log" 2>&1 9>&- &
  CAB_PID=$!
  wait_cabhost_port "$log"
}

# wait_cabhost_port LOG: waits until the emulator whose output goes to LOG
# (pid CAB_PID) names its port; the port in CAB_PORT.
wait_cabhost_port() {
  local log=$1
  CAB_PORT=""
  for _ in $(seq 100); do
    CAB_PORT=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log" 2>/dev/null | head -1)
    [ -n "$CAB_PORT" ] && return 0
    kill -0 "$CAB_PID" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# --- the data folder ---------------------------------------------------------

# lock_data_folder DATA NAME: takes the lock the program takes on its data
# folder (see engine/files/folder_lock.h) on file descriptor 9, so that the
# script's own changes to the folder wait for no running game and race no
# second run. Exits 1, having touched nothing, when a game holds it.
# Whatever the script starts while holding it must close descriptor 9
# (9>&-), or it would keep the folder locked against the game.
lock_data_folder() {
  local data=$1 name=$2
  # `exec` with a failed redirection would end the script with the shell's
  # own words; the folder's state is told instead.
  if ! { exec 9<>"$data/Game.lock"; } 2>/dev/null; then
    echo "$name: the data folder $data cannot be written (cannot open its lock file Game.lock); not starting" >&2
    exit 1
  fi
  if ! flock -n 9; then
    exec 9>&-
    echo "$name: the data folder $data is in use by another running game; not starting" >&2
    exit 1
  fi
}

# unlock_data_folder: lets the game take the lock, just before it starts.
unlock_data_folder() {
  exec 9>&-
}

# make_play_folder DATA FOLDER: a data folder of its own made from DATA, for
# a run that writes its meters, balances and settings: the folders of
# pictures, sounds and clips by link, a copy of the settings and of the
# System folder (the game indexes), an empty variable folder. Nothing else is
# taken: not the lock, logs or records of a folder that has been played in.
make_play_folder() {
  local data=$1 folder=$2 entry leaf
  mkdir -p "$folder/variable"
  cp "$data/GameConfig.xml" "$folder/"
  for entry in "$data"/*/; do
    leaf=$(basename "$entry")
    case "$leaf" in
      System) cp -r "$data/System" "$folder/" ;;
      variable | drives) ;;
      *) ln -s "$data/$leaf" "$folder/$leaf" ;;
    esac
  done
}

# game_windows: a line "x y n width height" for each of the game's visible
# windows, its client area's place on the root window (inside any border) and
# its size, sorted left to right, top to bottom, then in the order the
# windows were made (n). A window that goes between the search and the look
# (the game ending) is left out, silently.
game_windows() {
  local id n=0
  for id in $(xdotool search --onlyvisible --class '^Velmorant$' 2>/dev/null); do
    xwininfo -id "$id" 2>/dev/null | awk -v n="$n" '
      /Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
      /Width:/ { w = $2 } /Height:/ { h = $2 }
      END { if (h != "") print x, y, n, w, h }'
    n=$((n + 1))
  done | sort -n -k1,1 -k2,2 -k3,3
}

# touch_main_screen [X Y]: one click on the game's main screen, the leftmost
# of its windows, at window pixel (X, Y) (default (200, 200)); false while it
# has no window to click.
touch_main_screen() {
  local at wx wy
  at=$(game_windows | head -1)
  [ -n "$at" ] || return 1
  read -r wx wy _ <<<"$at"
  xdotool mousemove "$((wx + ${1:-200}))" "$((wy + ${2:-200}))" click 1 2>/dev/null
}

# run_simulation PROGRAM FOLDER PORT GAMES STAKE LOG: runs the program in
# simulation mode in FOLDER against the emulator on PORT until the run has
# written its report, output in LOG. The finish is asked for from the start
# (a touch on the statistics screen), so the run ends by itself once its
# games are played. Returns the program's status, or 1 when no touch reached
# it.
run_simulation() {
  local program=$1 folder=$2 port=$3 games=$4 stake=$5 log=$6
  (cd "$folder" && CABHOST_PORT=$port GAME_SIMULATE=$games GAME_SIMULATE_STAKE=$stake \
    GAME_DRIVE_ROOT="$folder/drives" exec "$program") >"$log" 2>&1 9>&- &
  GAME_PID=$!
  # The touch is repeated while the program runs, since one that comes
  # before the simulation has started is not one it sees.
  # A touch a second; the run's end is seen within a tenth of one.
  local touched=0 tick=0
  while kill -0 "$GAME_PID" 2>/dev/null; do
    if [ $((tick % 10)) -eq 0 ]; then
      touch_main_screen && touched=1
    fi
    tick=$((tick + 1))
    sleep 0.1
  done
  local status=0
  wait "$GAME_PID" || status=$?
  GAME_PID=""
  [ "$touched" -eq 1 ] || return 1
  return "$status"
}
