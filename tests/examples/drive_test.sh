#!/usr/bin/env bash
# Runs examples/drive.py on the built program as its README shows, and compares the result
# lines and the exit status byte for byte; then an amount that is not a number, which must
# end the example with status 1, saying that the amount was refused, and the program's
# report; then its command lines: --help prints the usage (status 0), no argument or one it
# cannot use gives the usage on standard error and status 2.
#
#   drive_test.sh DRIVE_PY PROGRAM
set -uo pipefail

drive="$1"
program="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failed=0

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
if [ "$status" -ne 1 ] || [ -s "$scratch/out" ] || ! grep -q 'F6103' "$scratch/err" ||
  ! grep -q "^drive.py: the program refused the amount 'abc'" "$scratch/err"; then
  echo "an amount that is not a number: status $status, standard error:"
  cat "$scratch/err"
  failed=1
fi

usage='usage: drive.py PROGRAM [d:AMOUNT | e:AMOUNT]...'
python3 "$drive" --help >"$scratch/out" 2>"$scratch/err"
status=$?
if [ "$status" -ne 0 ] || [ "$(head -n 1 "$scratch/out")" != "$usage" ] || [ -s "$scratch/err" ]; then
  echo "--help: status $status, standard output and error:"
  cat "$scratch/out" "$scratch/err"
  failed=1
fi

# $1 what, then the arguments: usage on standard error, nothing on standard output, status 2.
expect_usage_error() {
  local what="$1" status
  shift
  python3 "$drive" "$@" >"$scratch/out" 2>"$scratch/err"
  status=$?
  if [ "$status" -ne 2 ] || [ -s "$scratch/out" ] || ! grep -qxF "$usage" "$scratch/err"; then
    echo "$what: status $status, standard output and error:"
    cat "$scratch/out" "$scratch/err"
    failed=1
  fi
}
expect_usage_error "no argument"
expect_usage_error "a conversion without its currency" "$program" 100
expect_usage_error "a program that is not there" "$scratch/no-such-program" d:100
exit "$failed"
