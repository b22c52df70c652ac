#!/usr/bin/env bash
# Start-up cost and peak memory of dollar-euro. Start-up: a shell loop that runs the program on a
# 1-step input, against the same loop running c_hello (a C program linked like the program that
# writes one line) and /bin/true, all with standard input and output on files, alternating in
# the same run; prints the time per run of each (best of the rounds), the program's time as a
# ratio to c_hello's and its difference from /bin/true's in milliseconds. Where strace works, it
# also counts the system calls that the program and c_hello make before their first write (the
# banner, the line), from execve on, and lists them. Memory: the peak resident set (GNU time's
# %M, KiB) of a 1-step and of a long run, next to that of c_hello and /bin/true.
#
# Usage: startup_memory.sh [--quick] [--loops L] [--rounds R] [--steps N]
#                          [--session MAKE_SESSION] [--baseline C_HELLO] [PROGRAM]
# PROGRAM defaults to build/release/dollar-euro; the tools default to PROGRAM's build's bench/.
# Defaults: 200 runs per loop, 5 rounds, a 200000-step long run; --quick: 20 runs, 1 round,
# 200 steps. No figure is checked.
set -euo pipefail

script_dir=$(cd "$(dirname "$0")" && pwd)
loops=200
rounds=5
steps=200000
session_tool=
hello=
program=$script_dir/../build/release/dollar-euro
while [ $# -gt 0 ]; do
  case $1 in
    --quick) loops=20 rounds=1 steps=200 ;;
    --loops) loops=$2; shift ;;
    --rounds) rounds=$2; shift ;;
    --steps) steps=$2; shift ;;
    --session) session_tool=$2; shift ;;
    --baseline) hello=$2; shift ;;
    -*) echo "startup_memory.sh: unknown option $1" >&2; exit 2 ;;
    *) program=$1 ;;
  esac
  shift
done
build_dir=$(dirname "$program")
session_tool=${session_tool:-$build_dir/bench/make_session}
hello=${hello:-$build_dir/bench/c_hello}
for tool in "$program" "$session_tool" "$hello"; do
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
declare -A fastest=()
for ((round = 1; round <= rounds; round++)); do
  for who in program hello true; do
    case $who in
      program) time_loop "$program" ;;
      hello) time_loop "$hello" ;;
      true) time_loop "$true_program" ;;
    esac
    fastest[$who]=$(best "${fastest[$who]:-}" "$elapsed")
  done
done
echo "start-up to exit, 1-step input, $loops runs per loop, best of $rounds alternated round(s):"
awk -v p="${fastest[program]}" -v h="${fastest[hello]}" -v t="${fastest[true]}" -v n="$loops" 'BEGIN {
  printf "  dollar-euro %.3f ms per run, c_hello %.3f ms per run, /bin/true %.3f ms per run\n",
         1000 * p / n, 1000 * h / n, 1000 * t / n
  printf "  dollar-euro / c_hello = %.3f; dollar-euro - /bin/true = %.3f ms\n", p / h, 1000 * (p - t) / n }'

if command -v strace > /dev/null && strace -o /dev/null -qq true 2> /dev/null; then
  echo "system calls before the first write, 1-step input, input and output on files (strace):"
  for who in program hello; do
    if [ "$who" = program ]; then command=("$program"); else command=("$hello"); fi
    strace -qq -o "$work/$who.trace" "${command[@]}" < "$work/short.input" > "$work/out"
    calls=$(sed -n '/^write(/q; s/^\([a-z_0-9]*\)(.*/\1/p' "$work/$who.trace")
    printf '  %-12s %2d: %s\n' "$(basename "${command[0]}")" "$(wc -l <<< "$calls")" \
      "$(tr '\n' ' ' <<< "$calls")"
  done
else
  echo "strace is not available: the calls before the first write were not counted"
fi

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
    "c_hello:" "$(peak_of "$work/short.input" "$hello")" \
    "/bin/true:" "$(peak_of "$work/short.input" "$true_program")"
else
  echo "GNU time (/usr/bin/time) is not installed: peak memory not measured"
fi
