#!/usr/bin/env bash
# The scripted player's hand and eye on the game's main screen (the leftmost
# of its windows on $DISPLAY): touches window pixel (X, Y) of it, then prints
# a digest of what the screen shows, one line that changes when the picture
# does. Exits 1 when the game has no window to touch.
#   bash tools/game-player.sh X Y
set -uo pipefail
# shellcheck source=tools/game-display.sh
source "$(dirname "$0")/game-display.sh"
x=${1:?usage: game-player.sh X Y} y=${2:?usage: game-player.sh X Y}
touch_main_screen "$x" "$y" || exit 1
at=$(game_windows | head -1)
[ -n "$at" ] || exit 1
read -r wx wy _ w h <<<"$at"
ffmpeg -nostdin -loglevel error -f x11grab -draw_mouse 0 -video_size "${w}x${h}" -i "$DISPLAY+$wx,$wy" \
  -frames:v 1 -f md5 - 2>/dev/null
