#!/usr/bin/env bash
# Runs examples/drive.py on the built program as its README shows, and compares the result
# lines and the exit status byte for byte; then an amount that is not a number, which must
# end the example with status 1 and the program's report.
#
#   drive_test.sh DRIVE_PY PROGRAM
set -uo pipefail

drive="$1"
program="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failed=0

# The program as the end-to-end sessions start it (tests/e2e/session_runner.h): the one that
# DOLLAR_EURO_PROGRAM names, if any, behind the words of DOLLAR_EURO_WRAPPER, if any.
if [ -n "${DOLLAR_EURO_WRAPPER:-}${DOLLAR_EURO_PROGRAM:-}" ]; then
  printf '#!/bin/sh\nexec %s "%s" "$@"\n' "${DOLLAR_EURO_WRAPPER:-}" \
    "${DOLLAR_EURO_PROGRAM:-$program}" >"$scratch/program"
  chmod +x "$scratch/program"
  program="$scratch/program"
fi

python3 "$drive" "$program" d:100 e:12.5 d:-2.5 >"$scratch/out" 2>"$scratch/err"
status=$?
printf '%s\n' '100.000000 dollar is       80.700000 euro' \
  '12.500000 euro is       15.487500 dollar' \
  '-2.500000 dollar is       -2.017500 euro' >"$scratch/expected"
if ! cmp -s "$scratch/expected" "$scratch/out" || [ -s "$scratch/err" ] || [ "$status" -ne 0 ]; then
  echo "three amounts: status $status; output:"
  od -c "$scratch/out"
  echo "expected:"
  od -c "$scratch/expected"
  cat "$scratch/err"
  failed=1
fi

python3 "$drive" "$program" d:abc >"$scratch/out" 2>"$scratch/err"
status=$?
if [ "$status" -ne 1 ] || [ -s "$scratch/out" ] || ! grep -q 'F6103' "$scratch/err"; then
  echo "an amount that is not a number: status $status, standard error:"
  cat "$scratch/err"
  failed=1
fi
exit "$failed"
