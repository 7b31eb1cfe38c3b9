#!/usr/bin/env bash
# The return-to-player command: its CSV holds the figures of its printed
# table; while the runs play it prints their progress from the program's own
# figures; a run whose program is killed is told at once with its status and
# the end of its log, the command ends non-zero, and nothing it started is
# left running, after that failure and after a Ctrl-C alike.
# Usage: simulation_command_test.sh SOURCE_DIR BUILD_DIR SCRATCH_DIR
set -uo pipefail
SRC=$1 BUILD=$2 SCRATCH=$3
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

rm -rf "$SCRATCH" && mkdir -p "$SCRATCH"
# Runs that never end by themselves, so that they are still playing when
# they are killed.
ENDLESS=1000000000

# start_command OUTPUT ARGS...: the command in the background, in a process
# group of its own (CMD, its pid and the group's), with its output, not a
# terminal, in OUTPUT.
start_command() {
  local out=$1
  shift
  set -m
  env -u DISPLAY bash "$SRC/tools/run-simulation.sh" --build "$BUILD" --categories C "$@" >"$out" 2>&1 </dev/null &
  CMD=$!
  set +m
}

# left_behind: the processes of the command's group still there.
left_behind() {
  ps -eo pid=,pgid=,stat=,args= | awk -v g="$CMD" '$2 == g'
}

# wait_for TEXT_REGEX FILE: true once a line of FILE matches, false when the
# command ends first.
wait_for() {
  until grep -Eq -- "$1" "$2"; do
    kill -0 "$CMD" 2>/dev/null || { grep -Eq -- "$1" "$2"; return; }
    sleep 0.2
  done
}

# The program of the run NAME (its data folder is the run's own).
program_of() {
  local pid
  for pid in $(ps -eo pid=,pgid=,comm= | awk -v g="$CMD" '$2 == g && $3 == "velmorant" { print $1 }'); do
    case "$(readlink "/proc/$pid/cwd")" in */"$1"/data) echo "$pid" ;; esac
  done
}

# finish: waits for the command; its status in STATUS.
finish() {
  STATUS=0
  wait "$CMD" || STATUS=$?
}
# A check that fails part way leaves no command playing.
trap 'kill -0 "${CMD:-}" 2>/dev/null && kill -INT -- "-$CMD" && wait "$CMD"' EXIT

# --- A short run of two stakes: the table and the CSV -------------------------
out=$SCRATCH/table.out
start_command "$out" --games 20000 --stakes "25 50" --jobs 2 --out "$SCRATCH/table"
finish
[ "$STATUS" -eq 0 ] || fail "a short run ended with status $STATUS: $(tail -5 "$out")"
[ -z "$(left_behind)" ] || fail "a short run left processes: $(left_behind)"
csv=$SCRATCH/table/simulation.csv
header="category,stake,games,outcomes,return,target,99% bound,seconds"
[ "$(head -1 "$csv" 2>/dev/null)" = "$header" ] || fail "the CSV's header is not \"$header\": $(head -1 "$csv" 2>&1)"
# The printed table's rows, as the CSV would write them.
sed -n '/^category /,/^== all runs/p' "$out" | sed '1d;$d' |
  awk '{ gsub(/%/, ""); if ($7 == "-") $7 = ""; print $1 "," $2 "," $3 "," $4 "," $5 "," $6 "," $7 "," $8 }' \
    >"$SCRATCH/table.rows"
tail -n +2 "$csv" >"$SCRATCH/csv.rows" 2>/dev/null
[ "$(wc -l <"$SCRATCH/table.rows")" -eq 2 ] || fail "the table has not two rows: $(cat "$SCRATCH/table.rows")"
diff "$SCRATCH/table.rows" "$SCRATCH/csv.rows" >/dev/null ||
  fail "the CSV's rows are not the table's: $(diff "$SCRATCH/table.rows" "$SCRATCH/csv.rows")"
grep -Eqv '^C,(25|50),20000,[0-9]+,[0-9]+\.[0-9]+,88,[0-9]+\.[0-9]+,[0-9]+\.[0-9]$' "$SCRATCH/csv.rows" &&
  fail "a CSV row is not plain numbers: $(cat "$SCRATCH/csv.rows")"
# And the figures are the report's.
for stake in 25 50; do
  report="$SCRATCH/table/C-$stake/Pairpeel Stats.txt"
  outcomes=$(sed -n 's/^Number of games played:\t//p' "$report" 2>/dev/null)
  ret=$(sed -n 's/^Payout percentage:\t\(.*\)%$/\1/p' "$report" 2>/dev/null)
  grep -q "^C,$stake,20000,$outcomes,$ret," "$SCRATCH/csv.rows" ||
    fail "C-$stake: the CSV does not hold the report's $outcomes outcomes and $ret % return"
done

# --- Two runs, one of whose programs is killed; then a Ctrl-C -----------------
out=$SCRATCH/killed.out
start_command "$out" --games "$ENDLESS" --stakes "25 50" --jobs 2 --out "$SCRATCH/killed"
# Two progress lines of one run with its games played rising, the second
# one's number above the first's.
wait_for '^progress C-25: [1-9]' "$out" || fail "no progress line with games played: $(tail -5 "$out")"
first=$(grep -m1 '^progress C-25: [1-9]' "$out" | sed 's/^progress C-25: \([0-9,]*\) of.*/\1/; s/,//g')
until [ "$(grep -c '^progress C-25: [1-9]' "$out")" -ge 2 ] || ! kill -0 "$CMD" 2>/dev/null; do sleep 0.2; done
second=$(grep '^progress C-25: [1-9]' "$out" | sed -n '2s/^progress C-25: \([0-9,]*\) of.*/\1/p' | sed 's/,//g')
grep -q "^progress C-25: .* of 1,000,000,000 games (.* %), .* games/s, .* left$" "$out" ||
  fail "the progress line does not give the games asked for, the share, the rate and the time left: $(grep -m1 '^progress' "$out")"
[ -n "$second" ] && [ "${second:-0}" -gt "${first:-0}" ] 2>/dev/null ||
  fail "the games played did not rise from one progress line to the next ($first, then $second)"
victim=$(program_of C-25)
if [ -z "$victim" ]; then
  fail "no program of run C-25 to kill"
else
  kill -KILL "$victim"
  wait_for '^run-simulation: C-25 failed' "$out"
  kill -0 "$CMD" 2>/dev/null || fail "the command ended with the killed run, before the other run did"
  grep -q '^run-simulation: C-25 failed: .*status 137, killed by signal KILL' "$out" ||
    fail "the killed run is not told with its status: $(grep -A3 'C-25 failed' "$out")"
  grep -q '^  | SIMULATION PROGRESS' "$out" || fail "the killed run's failure does not show the end of its log"
  [ -n "$(program_of C-50)" ] || fail "the other run's program does not play on"
fi
# Ctrl-C: the terminal's interrupt goes to the whole group.
kill -INT -- "-$CMD"
finish
[ "$STATUS" -ne 0 ] || fail "the interrupted command ended with status 0"
[ -z "$(left_behind)" ] || fail "the interrupted command left processes: $(left_behind)"

# --- One run whose program is killed ------------------------------------------
out=$SCRATCH/one.out
start_command "$out" --games "$ENDLESS" --stakes 25 --jobs 1 --out "$SCRATCH/one"
wait_for '^progress C-25: [1-9]' "$out" || fail "one run: no progress line: $(tail -5 "$out")"
victim=$(program_of C-25)
if [ -n "$victim" ]; then kill -KILL "$victim"; else fail "one run: no program to kill"; kill -INT -- "-$CMD"; fi
finish
[ "$STATUS" -eq 1 ] || fail "the command whose one run was killed ended with status $STATUS, not 1"
grep -q '^run-simulation: C-25 failed: .*status 137' "$out" || fail "one run: the failure is not told: $(tail -5 "$out")"
[ -z "$(left_behind)" ] || fail "the command whose one run was killed left processes: $(left_behind)"

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all simulation command checks passed"
