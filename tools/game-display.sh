# shellcheck shell=bash
# Sourced by the scripts that run the program. start_run_folder makes the
# run's scratch folder RUN and, at exit, stops what the run started (the pids
# in GAME_PID, CAB_PID and XVFB_PID) and removes the folder.
# use_game_display RUNDIR NAME gives the program a display with two 1024x768
# monitors side by side: it keeps the caller's display when one is set and
# answers, otherwise starts a private Xvfb (its pid in XVFB_PID) with sound
# off.
use_game_display() {
  local run=$1 name=$2
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    echo "== display $DISPLAY"
    return
  fi
  rm -f "$run/display"
  Xvfb -displayfd 3 -screen 0 2048x768x24 +extension GLX +extension RANDR -nolisten tcp -noreset \
    3>"$run/display" >"$run/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 100); do
    grep -q . "$run/display" 2>/dev/null && break
    sleep 0.1
  done
  if ! grep -q . "$run/display" 2>/dev/null; then
    echo "$name: Xvfb did not start" >&2
    cat "$run/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$(head -1 "$run/display")"
  # Two monitors side by side: the game opens one window on each.
  xrandr --setmonitor GAME-0 1024/270x768/203+0+0 none
  xrandr --setmonitor GAME-1 1024/270x768/203+1024+0 none
  # No sound card on a machine without a display either.
  export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
  echo "== private display $DISPLAY (2048x768, two monitors)"
}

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
