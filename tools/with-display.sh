#!/usr/bin/env bash
# Runs a command with an X display: the caller's when one is set and answers,
# otherwise a private Xvfb wide enough for two 1024x768 monitors side by side
# (the same one the run scripts start), stopped when the command ends. Exits
# with the command's status.
set -euo pipefail
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi
# shellcheck source=tools/game-display.sh
source "$(dirname "$0")/game-display.sh"
start_run_folder
start_private_display "$RUN" with-display
status=0
"$@" || status=$?
exit "$status"
