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
