#!/usr/bin/env bash
# Runs a command with an X display: the caller's when one is set and answers,
# otherwise a fresh Xvfb wide enough for two 1024x768 monitors side by side.
set -euo pipefail
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi
exec xvfb-run -a -s "-screen 0 2048x768x24 +extension GLX +extension RANDR -nolisten tcp" "$@"
