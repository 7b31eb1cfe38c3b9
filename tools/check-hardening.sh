#!/usr/bin/env bash
# Checks that the programs of a normal build carry the usual hardening: a
# position-independent executable, a read-only relocation table bound at
# start (RELRO with BIND_NOW), the stack protector and the checked C library
# functions of _FORTIFY_SOURCE. Usage: check-hardening.sh PROGRAM...
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 PROGRAM..." >&2; exit 2; }
status=0
for program in "$@"; do
  missing=()
  header=$(readelf -hW "$program")
  dynamic=$(readelf -dW "$program")
  segments=$(readelf -lW "$program")
  symbols=$(readelf --dyn-syms -W "$program")
  grep -q 'Type:[[:space:]]*DYN' <<<"$header" || missing+=("PIE")
  grep -q 'GNU_RELRO' <<<"$segments" || missing+=("RELRO")
  grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic" || missing+=("BIND_NOW")
  grep -q '__stack_chk_fail' <<<"$symbols" || missing+=("stack protector")
  grep -Eq '__[a-z_]+_chk@' <<<"$symbols" || missing+=("_FORTIFY_SOURCE")
  if [ ${#missing[@]} -eq 0 ]; then
    echo "hardened: $program"
  else
    echo "not hardened: $program lacks ${missing[*]}" >&2
    status=1
  fi
done
exit $status
