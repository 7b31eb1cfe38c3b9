#!/usr/bin/env bash
# Writes a PNG of each of the game's windows on $DISPLAY into the folder
# given, screen0.png for the leftmost window, screen1.png for the next.
# Exits 1 when no game window is found.
set -euo pipefail
dir=${1:?usage: screenshot-game.sh FOLDER}
mkdir -p "$dir"

# shellcheck source=tools/game-display.sh
source "$(dirname "$0")/game-display.sh"
# Screen 0 opens left of (or above) screen 1; windows at the same place keep
# the order in which they were made.
order=$(game_windows)
if [ -z "$order" ]; then
  echo "screenshot-game: no game window on $DISPLAY" >&2
  exit 1
fi

# The screen's area of the root window: what the player sees there.
i=0
while read -r x y _ w h; do
  out="$dir/screen$i.png"
  rm -f "$out"
  ffmpeg -nostdin -loglevel error -y -f x11grab -draw_mouse 0 -video_size "${w}x${h}" \
    -i "$DISPLAY+$x,$y" -frames:v 1 "$out"
  if [ ! -s "$out" ]; then
    echo "screenshot-game: could not capture screen $i" >&2
    exit 1
  fi
  echo "screenshot: $out"
  i=$((i + 1))
done <<<"$order"
