#!/usr/bin/env bash
# Whole-program throughput: conversion steps per second of dollar-euro on a generated session
# (answers d and e alternating, varied amounts, a last answer x), with standard input from a file
# and standard output to a file and to a pipe, against throughput_floor, which makes the same
# reads and writes with precomputed bytes and does nothing else. Prints both figures and their
# ratio (program / floor) for each kind of output, the median of the runs, all from the same run.
#
# Before timing, checks that the floor writes exactly the program's bytes and, where strace
# works, that both make the same read and write calls (count, sizes, bytes and order). A
# mismatch fails the script: the floor would not be the program's floor. No speed is checked.
#
# Usage: throughput.sh [--quick] [--steps N] [--runs R] [--session MAKE_SESSION]
#                      [--floor THROUGHPUT_FLOOR] [PROGRAM]
# PROGRAM defaults to build/release/dollar-euro; the tools default to PROGRAM's build's bench/.
# Defaults: 200000 steps, 5 runs; --quick: 200 steps, one run (a smoke test that the benchmark
# works).
set -euo pipefail

script_dir=$(cd "$(dirname "$0")" && pwd)
steps=200000
runs=5
trace_steps=60
session_tool=
floor=
program=$script_dir/../build/release/dollar-euro
while [ $# -gt 0 ]; do
  case $1 in
    --quick) steps=200 runs=1 ;;
    --steps) steps=$2; shift ;;
    --runs) runs=$2; shift ;;
    --session) session_tool=$2; shift ;;
    --floor) floor=$2; shift ;;
    -*) echo "throughput.sh: unknown option $1" >&2; exit 2 ;;
    *) program=$1 ;;
  esac
  shift
done
build_dir=$(dirname "$program")
session_tool=${session_tool:-$build_dir/bench/make_session}
floor=${floor:-$build_dir/bench/throughput_floor}
for tool in "$program" "$session_tool" "$floor"; do
  [ -x "$tool" ] || { echo "throughput.sh: $tool is not an executable (build it first)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Seconds (microsecond resolution) that a command line takes, in $elapsed.
time_it() {
  local start=$EPOCHREALTIME
  "$@"
  local end=$EPOCHREALTIME
  elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
}

run_to_file() { rm -f "$work/out"; "$@" < "$work/input" > "$work/out"; }
run_to_pipe() { "$@" < "$work/input" | cat > /dev/null; }

"$session_tool" "$steps" "$work/input" "$work/script"

# The floor must write the program's bytes.
"$program" < "$work/input" > "$work/program.out"
"$floor" "$work/script" < "$work/input" > "$work/floor.out"
if ! cmp -s "$work/program.out" "$work/floor.out"; then
  echo "throughput.sh: the floor's output differs from the program's:" >&2
  cmp "$work/program.out" "$work/floor.out" >&2 || true
  exit 1
fi
echo "output of $steps steps: program and floor write the same $(wc -c < "$work/program.out") bytes"

# The same read and write calls, on a short session that spans several input chunks.
if command -v strace > /dev/null && strace -o /dev/null -qq true 2> /dev/null; then
  "$session_tool" "$trace_steps" "$work/trace.input" "$work/trace.script"
  for output in file pipe; do
    for who in program floor; do
      if [ "$who" = program ]; then command=("$program"); else command=("$floor" "$work/trace.script"); fi
      trace=(strace -qq -s 1024 -e trace=read,write -o "$work/$who.$output.trace")
      if [ "$output" = file ]; then
        "${trace[@]}" "${command[@]}" < "$work/trace.input" > "$work/trace.out"
      else
        "${trace[@]}" "${command[@]}" < "$work/trace.input" | cat > /dev/null
      fi
    done
    if ! diff -q "$work/program.$output.trace" "$work/floor.$output.trace" > /dev/null; then
      echo "throughput.sh: output to a $output: the floor's reads and writes differ:" >&2
      diff "$work/program.$output.trace" "$work/floor.$output.trace" | head -20 >&2
      exit 1
    fi
    reads=$(grep -c '^read(' "$work/program.$output.trace" || true)
    writes=$(grep -c '^write(' "$work/program.$output.trace" || true)
    echo "strace, $trace_steps steps, output to a $output: program and floor make the same" \
         "$reads reads and $writes writes (same sizes, bytes and order)"
  done
  # Every other call is start-up or exit; list them for the record.
  for who in program floor; do
    if [ "$who" = program ]; then command=("$program"); else command=("$floor" "$work/trace.script"); fi
    strace -qq -o "$work/$who.all" "${command[@]}" < "$work/trace.input" > "$work/trace.out"
    others=$(sed -n 's/^\([a-z_0-9]*\)(.*/\1/p' "$work/$who.all" | grep -v -x -e read -e write |
             sort | uniq -c | awk '{ printf "%s%s %s", sep, $2, $1; sep = ", " }')
    echo "  other calls of the $who: $others"
  done
else
  echo "strace is not available: the read and write calls were not compared"
fi

# The median of the times listed in $1.
median() { tr ' ' '\n' <<< "$1" | sed '/^$/d' | sort -g | awk '{ t[NR] = $1 } END {
  print (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'; }
declare -A times=()
for ((run = 1; run <= runs; run++)); do
  for output in file pipe; do
    time_it "run_to_$output" "$program"; times[program.$output]+=" $elapsed"
    time_it "run_to_$output" "$floor" "$work/script"; times[floor.$output]+=" $elapsed"
  done
done

echo "throughput, $steps steps, median of $runs run(s) (program and floor alternating), input from a file:"
for output in file pipe; do
  awk -v steps="$steps" -v p="$(median "${times[program.$output]}")" -v f="$(median "${times[floor.$output]}")" \
      -v what="$output" 'BEGIN {
    printf "  output to a %-4s: dollar-euro %10.0f steps/s (%.3f s), floor %10.0f steps/s (%.3f s), program/floor %.3f\n",
           what, steps / p, p, steps / f, f, f / p }'
done
