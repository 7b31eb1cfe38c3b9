#!/usr/bin/env bash
# The run command, the emulator and the program refuse bad uses with a
# message and a failing status, and a data folder a game holds is left as it
# was. Usage: bad_uses_test.sh SOURCE_DIR BUILD_DIR DATA_DIR SCRATCH_DIR
# (DATA_DIR the generated data folder).
set -uo pipefail
SRC=$1 BUILD=$2 GENERATED=$3 SCRATCH=$4
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# expect NAME STATUS TEXT COMMAND...: the command exits with STATUS and its
# output holds TEXT.
expect() {
  local name=$1 want=$2 text=$3 status=0
  shift 3
  "$@" >"$SCRATCH/out" 2>&1 </dev/null || status=$?
  [ "$status" -eq "$want" ] || fail "$name: status $status, wanted $want; output: $(head -3 "$SCRATCH/out")"
  grep -qF -- "$text" "$SCRATCH/out" || fail "$name: no \"$text\" in: $(head -3 "$SCRATCH/out")"
}

rm -rf "$SCRATCH" && mkdir -p "$SCRATCH"
CABHOST=$BUILD/tools/cabhost
RUN_GAME=(bash "$SRC/tools/run-game.sh" --build "$BUILD")

# Ports: beyond the top, below zero, not a number.
for port in 65536 99999 -1 12ab; do
  expect "cabhost --port $port" 2 "--port $port is not a port from 0 to 65535" "$CABHOST" --port "$port"
  expect "run-game --port $port" 2 "--port $port is not a port from 0 to 65535" "${RUN_GAME[@]}" --port "$port"
done

# Every option that takes a value, given none.
for option in --games --credit --port --build --data --screenshots --jobs; do
  expect "run-game $option" 2 "$option needs a value" bash "$SRC/tools/run-game.sh" --games 1 "$option"
  grep -q "^usage: bash tools/run-game.sh" "$SCRATCH/out" || fail "run-game $option: no usage"
done
for option in --port --credit --bank --category --rtp --version --games --before-term; do
  expect "cabhost $option" 2 "usage: cabhost" "$CABHOST" "$option"
done

# The emulator's other number options: a word, a sign, a number with more
# after it, one out of range.
for use in "--credit 12x" "--credit -5" "--bank ten" "--bank 1000000001" "--rtp 101" "--rtp 8.5" \
  "--games abc" "--games 0" "--games 12 --credit 99999999999"; do
  # shellcheck disable=SC2086
  expect "cabhost $use" 2 "is not" "$CABHOST" $use
done
# A scripted run whose credit pays for fewer games than asked is refused up
# front, by the emulator and by the run command, before anything is built.
expect "cabhost --games 30 --credit 1000" 2 "pays for 10 games at 100p, not the 30 asked for" \
  "$CABHOST" --games 30 --credit 1000 --port 0
expect "run-game --games 30 --credit 1000" 2 "pays for 10 games at 100p, not 30" \
  "${RUN_GAME[@]}" --games 30 --credit 1000 --port 0

# Without a credit given, a scripted run's credit pays for its games: 12
# games at the largest stake of category C, of B4.
for category in C B4; do
  "$CABHOST" --port 0 --games 12 --category "$category" </dev/null >"$SCRATCH/scripted.log" 2>&1 &
  scripted=$!
  for _ in $(seq 100); do
    grep -q "scripted run" "$SCRATCH/scripted.log" && break
    sleep 0.1
  done
  kill "$scripted" 2>/dev/null
  wait "$scripted" 2>/dev/null
  want=$([ "$category" = B4 ] && echo 2400 || echo 1200)
  grep -q "scripted run of 12 games on a credit of $want pence" "$SCRATCH/scripted.log" ||
    fail "cabhost --games 12 --category $category: $(head -3 "$SCRATCH/scripted.log")"
done

# An X server without GLX: the program says that it could make no OpenGL
# context. The host it needs first is an emulator of its own.
"$CABHOST" --port 0 --credit 500 </dev/null >"$SCRATCH/cabhost.log" 2>&1 &
cab=$!
Xvfb -displayfd 3 -screen 0 2048x768x24 -extension GLX -nolisten tcp -noreset \
  3>"$SCRATCH/display" >"$SCRATCH/xvfb.log" 2>&1 &
xvfb=$!
port="" display=""
for _ in $(seq 300); do
  port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$SCRATCH/cabhost.log")
  display=$(head -1 "$SCRATCH/display" 2>/dev/null)
  [ -n "$port" ] && [ -n "$display" ] && break
  sleep 0.1
done
NOGLX=$SCRATCH/noglx
mkdir -p "$NOGLX/variable"
cp "$GENERATED/GameConfig.xml" "$NOGLX/"
cp -r "$GENERATED/System" "$NOGLX/"
for entry in "$GENERATED"/*/; do
  leaf=$(basename "$entry")
  case "$leaf" in System | variable | drives) ;; *) ln -s "$GENERATED/$leaf" "$NOGLX/$leaf" ;; esac
done
if [ -n "$port" ] && [ -n "$display" ]; then
  expect "program without GLX" 1 "velmorant: no OpenGL context could be made (the X display has no GLX" \
    env -C "$NOGLX" DISPLAY=":$display" CABHOST_PORT="$port" ALSOFT_DRIVERS=null "$BUILD/app/velmorant"
else
  fail "the emulator or the display without GLX did not start"
fi
kill "$cab" "$xvfb" 2>/dev/null
wait "$cab" "$xvfb" 2>/dev/null

# A data folder that cannot be written: the program and the run scripts say
# so, not that it is in use. Permission bits do not stop root, so the folder
# is mounted read-only in a mount namespace of its own (in a user namespace,
# or as root), else (not root) its write permission is taken away.
ROFOLDER=$SCRATCH/readonly
mkdir -p "$ROFOLDER/System"
cp "$GENERATED/GameConfig.xml" "$ROFOLDER/"
read_only() {
  local ns
  for ns in -rm -m; do
    if unshare "$ns" true 2>/dev/null; then
      unshare "$ns" sh -c 'mount --bind -o ro "$0" "$0" && exec "$@"' "$ROFOLDER" "$@"
      return
    fi
  done
  if [ "$(id -u)" -ne 0 ]; then
    chmod a-w "$ROFOLDER"
    "$@"
    local status=$?
    chmod u+w "$ROFOLDER"
    return "$status"
  else
    echo "no read-only data folder can be made here (no user namespaces, and root ignores permissions)"
    return 99
  fi
}
expect "program on a read-only folder" 1 "the data folder $ROFOLDER cannot be written" \
  read_only env -C "$ROFOLDER" CABHOST_PORT=1 "$BUILD/app/velmorant"
expect "run-game's lock on a read-only folder" 1 "the data folder $ROFOLDER cannot be written" \
  read_only bash -c 'source "$0/tools/game-display.sh" && lock_data_folder "$1" run-game' "$SRC" "$ROFOLDER"

# A data folder held by a running game: the run command and a second
# program refuse it and change nothing in it, not even the play record a
# run would otherwise clear.
DATA=$SCRATCH/data
mkdir -p "$DATA/variable" "$DATA/System"
cp "$GENERATED/GameConfig.xml" "$DATA/"
echo "play" >"$DATA/variable/HostPlay.dat"
: >"$DATA/Game.lock"
snapshot() { (cd "$DATA" && find . -printf '%p %s %T@\n' | sort && find . -type f -exec sha256sum {} + | sort); }
before=$(snapshot)
# The same lock the program takes, held by this script as by a running game.
exec 8<>"$DATA/Game.lock"
flock -n 8 || fail "cannot take the lock of $DATA"
expect "run-game on a held folder" 1 "is in use by another running game" \
  env -u DISPLAY "${RUN_GAME[@]}" --data "$DATA" --port 0 --games 1
(cd "$DATA" && CABHOST_PORT=1 "$BUILD/app/velmorant") >"$SCRATCH/out" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "second program: status $status, wanted 1"
grep -q "the data folder $DATA is in use" "$SCRATCH/out" || fail "second program: $(cat "$SCRATCH/out")"
exec 8>&-
[ "$(snapshot)" = "$before" ] || fail "the held folder changed: $(diff <(echo "$before") <(snapshot))"

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "every bad use refused"
