#!/usr/bin/env bash
# Start-up cost and peak memory of dollar-euro. Start-up: a shell loop that runs the program on a
# 1-step input against the same loop running /bin/true, both with standard input and output on
# files, in the same run; prints the time per run of each and their difference in milliseconds
# (best of the rounds). Memory: the peak resident set (GNU time's %M, KiB) of a 1-step and of a
# long run, next to that of /bin/true.
#
# Usage: startup_memory.sh [--quick] [--loops L] [--rounds R] [--steps N]
#                          [--session MAKE_SESSION] [PROGRAM]
# PROGRAM defaults to build/release/dollar-euro; make_session defaults to PROGRAM's build's
# bench/. Defaults: 200 runs per loop, 3 rounds, a 200000-step long run; --quick: 20 runs,
# 1 round, 200 steps. No figure is checked.
set -euo pipefail

script_dir=$(cd "$(dirname "$0")" && pwd)
loops=200
rounds=3
steps=200000
session_tool=
program=$script_dir/../build/release/dollar-euro
while [ $# -gt 0 ]; do
  case $1 in
    --quick) loops=20 rounds=1 steps=200 ;;
    --loops) loops=$2; shift ;;
    --rounds) rounds=$2; shift ;;
    --steps) steps=$2; shift ;;
    --session) session_tool=$2; shift ;;
    -*) echo "startup_memory.sh: unknown option $1" >&2; exit 2 ;;
    *) program=$1 ;;
  esac
  shift
done
build_dir=$(dirname "$program")
session_tool=${session_tool:-$build_dir/bench/make_session}
for tool in "$program" "$session_tool"; do
  [ -x "$tool" ] || { echo "startup_memory.sh: $tool is not an executable" >&2; exit 2; }
done
true_program=/bin/true

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$session_tool" 1 "$work/short.input"
"$session_tool" "$steps" "$work/long.input"

# Seconds that $loops runs of the command take, in $elapsed.
time_loop() {
  local start=$EPOCHREALTIME
  for ((i = 0; i < loops; i++)); do
    "$@" < "$work/short.input" > "$work/out"
  done
  local end=$EPOCHREALTIME
  elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
}

best() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }
program_best=
true_best=
for ((round = 1; round <= rounds; round++)); do
  time_loop "$program"; program_best=$(best "$program_best" "$elapsed")
  time_loop "$true_program"; true_best=$(best "$true_best" "$elapsed")
done
echo "start-up to exit, 1-step input, $loops runs per loop, best of $rounds round(s):"
awk -v p="$program_best" -v t="$true_best" -v n="$loops" 'BEGIN {
  printf "  dollar-euro %.3f ms per run, /bin/true %.3f ms per run, difference %.3f ms\n",
         1000 * p / n, 1000 * t / n, 1000 * (p - t) / n }'

if [ -x /usr/bin/time ]; then
  peak_of() {
    local input=$1
    shift
    /usr/bin/time -f %M -o "$work/peak" "$@" < "$input" > "$work/out"
    cat "$work/peak"
  }
  echo "peak resident set (GNU time %M):"
  printf '  %-26s %6s KiB\n' "dollar-euro, 1 step:" "$(peak_of "$work/short.input" "$program")" \
    "dollar-euro, $steps steps:" "$(peak_of "$work/long.input" "$program")" \
    "/bin/true:" "$(peak_of "$work/short.input" "$true_program")"
else
  echo "GNU time (/usr/bin/time) is not installed: peak memory not measured"
fi
