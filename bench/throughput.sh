#!/usr/bin/env bash
# Whole-program throughput of dollar-euro against throughput_floor, which makes the same reads
# and writes with precomputed bytes and does nothing else, in alternated runs of the same
# invocation. Standard input is a file throughout. Three sessions are timed:
#   typical   answers d and e alternating, varied amounts, a last answer x; output to a file
#             and to a pipe read by pipe_sink, once with writer and reader on one CPU and once
#             on two; printed as steps per second and as the program's speed over the floor's
#             (program/floor, 1 is the floor);
#   leading   a few steps whose amount lines start with many blanks; output to a file;
#   trailing  the same with the blanks after the amount; both printed as the program's time
#             over the floor's (program/floor, 1 is the floor).
# For each figure the median of the runs, and of the per-run ratios the median, the quartiles
# and the range. Every timed process is pinned with taskset: where the scheduler places the
# pipe's reader decides what a pipe write costs (on the writer's CPU the reader preempts the
# writer after a few microseconds of the writer's CPU time, about once a step, and takes the
# records written by then, so that more work a step also brings more preemptions; on another
# CPU it keeps pace, and every write and read contend for the pipe across the two CPUs), and
# unpinned runs drift between the two. Program and floor take turns at going first, and a run to
# a file starts after the previous output file is removed, outside the clock.
#
# The floor must be the program's floor, so before timing, for every session: the floor writes
# exactly the program's bytes to a file and through a pipe; and, where strace works, both make
# the same read and write calls (count, sizes, bytes and order) on short sessions of each kind,
# also when a leading-blank and a trailing-blank session come through a pipe in pieces
# (pipe_pieces) cut inside their long lines, so that reads end short in the middle of a line.
# Every timed run's output is checked too: the file against the program's output, the pipe by
# pipe_sink's byte count and hash. A mismatch fails the script. No speed is checked.
#
# Usage: throughput.sh [--quick] [--steps N] [--runs R] [--blanks B] [--long-steps L]
#                      [--cpus FIRST,SECOND] [--pipe-size BYTES] [--reader-batch]
#                      [--session MAKE_SESSION] [--floor THROUGHPUT_FLOOR] [--sink PIPE_SINK]
#                      [--pieces PIPE_PIECES] [PROGRAM]
# PROGRAM defaults to build/release/dollar-euro; the tools default to PROGRAM's build's bench/.
# Defaults: 200000 typical steps, 11 runs, padded sessions of 10 steps with 10000000 blanks on
# each amount line; --quick: 200 steps, one run, 2 padded steps of 1000 blanks (a smoke test
# that the benchmark works). Writers run on the FIRST CPU, the pipe's reader on the FIRST or
# the SECOND (default: the last two CPUs the script may use). --pipe-size makes the reader set
# the pipe's buffer size (F_SETPIPE_SZ) first. --reader-batch runs the reader as SCHED_BATCH
# (chrt --batch 0): it never preempts the writer when it wakes, so on one CPU it runs only when
# the pipe is full, and the figures show the pipe without the wake-up preemptions.
set -euo pipefail

script_dir=$(cd "$(dirname "$0")" && pwd)
steps=200000
runs=11
blanks=10000000
long_steps=10
trace_steps=60
trace_blanks=1000
trace_long_steps=3
cpus=
pipe_size=
reader_batch=0
session_tool=
floor=
sink=
pieces_tool=
program=$script_dir/../build/release/dollar-euro
while [ $# -gt 0 ]; do
  case $1 in
    --quick) steps=200 runs=1 blanks=1000 long_steps=2 ;;
    --steps) steps=$2; shift ;;
    --runs) runs=$2; shift ;;
    --blanks) blanks=$2; shift ;;
    --long-steps) long_steps=$2; shift ;;
    --cpus) cpus=$2; shift ;;
    --pipe-size) pipe_size=$2; shift ;;
    --reader-batch) reader_batch=1 ;;
    --session) session_tool=$2; shift ;;
    --floor) floor=$2; shift ;;
    --sink) sink=$2; shift ;;
    --pieces) pieces_tool=$2; shift ;;
    -*) echo "throughput.sh: unknown option $1" >&2; exit 2 ;;
    *) program=$1 ;;
  esac
  shift
done
build_dir=$(dirname "$program")
session_tool=${session_tool:-$build_dir/bench/make_session}
floor=${floor:-$build_dir/bench/throughput_floor}
sink=${sink:-$build_dir/bench/pipe_sink}
pieces_tool=${pieces_tool:-$build_dir/bench/pipe_pieces}
for tool in "$program" "$session_tool" "$floor" "$sink" "$pieces_tool"; do
  [ -x "$tool" ] || { echo "throughput.sh: $tool is not an executable (build it first)" >&2; exit 2; }
done

if [ -z "$cpus" ]; then
  allowed=$(taskset -c -p $$ | sed 's/.*: //' | tr ',' '\n' |
            awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); c++) print c }')
  cpus=$(tail -n 2 <<< "$allowed" | head -n 1),$(tail -n 1 <<< "$allowed")
fi
first_cpu=${cpus%,*}
second_cpu=${cpus#*,}
sink_command=("$sink")
[ -z "$pipe_size" ] || sink_command+=(--pipe-size "$pipe_size")
[ "$reader_batch" = 0 ] || sink_command=(chrt --batch 0 "${sink_command[@]}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "throughput.sh: $*" >&2; exit 1; }

# The command line of "program" or "floor" for the session named $2, in $command.
command_of() {
  if [ "$1" = program ]; then command=("$program"); else command=("$floor" "$work/$2.script"); fi
}

# Writes the session $1's input and script: $2 steps, then make_session's padding options.
make() {
  local name=$1 count=$2
  shift 2
  "$session_tool" "$@" "$count" "$work/$name.input" "$work/$name.script"
}

make typical "$steps"
make leading "$long_steps" --leading-blanks "$blanks"
make trailing "$long_steps" --trailing-blanks "$blanks"

# --- The floor writes the program's bytes, to a file and through a pipe.
for session in typical leading trailing; do
  for who in program floor; do
    command_of "$who" "$session"
    "${command[@]}" < "$work/$session.input" > "$work/$session.$who.out" ||
      fail "$session session: the $who failed (status $?)"
  done
  cmp -s "$work/$session.program.out" "$work/$session.floor.out" ||
    fail "$session session: the floor's output differs from the program's:" \
         "$(cmp "$work/$session.program.out" "$work/$session.floor.out" 2>&1)"
  "$sink" < "$work/$session.program.out" > "$work/$session.expected.sink"
  for who in program floor; do
    command_of "$who" "$session"
    "${command[@]}" < "$work/$session.input" | "${sink_command[@]}" > "$work/$session.$who.sink"
    cmp -s "$work/$session.expected.sink" "$work/$session.$who.sink" ||
      fail "$session session: the $who's output through a pipe differs from its output to a file"
  done
  echo "$session session: program and floor write the same $(wc -c < "$work/$session.program.out")" \
       "bytes to a file and through a pipe"
done

# --- The same read and write calls, on short sessions that span several input chunks.
if command -v strace > /dev/null && strace -o /dev/null -qq true 2> /dev/null; then
  make trace.typical "$trace_steps"
  make trace.leading "$trace_long_steps" --leading-blanks "$trace_blanks"
  make trace.trailing "$trace_long_steps" --trailing-blanks "$trace_blanks"
  for session in trace.typical trace.leading trace.trailing; do
    for output in file pipe; do
      for who in program floor; do
        command_of "$who" "$session"
        trace=(strace -qq -s 1024 -e trace=read,write -o "$work/$who.$output.trace")
        if [ "$output" = file ]; then
          "${trace[@]}" "${command[@]}" < "$work/$session.input" > "$work/trace.out"
        else
          "${trace[@]}" "${command[@]}" < "$work/$session.input" | cat > /dev/null
        fi
      done
      if ! diff -q "$work/program.$output.trace" "$work/floor.$output.trace" > /dev/null; then
        echo "throughput.sh: $session session, output to a $output: the floor's reads and writes differ:" >&2
        diff "$work/program.$output.trace" "$work/floor.$output.trace" | head -20 >&2
        exit 1
      fi
      reads=$(grep -c '^read(' "$work/program.$output.trace" || true)
      writes=$(grep -c '^write(' "$work/program.$output.trace" || true)
      echo "strace, ${session#trace.} session, output to a $output: program and floor make the same" \
           "$reads reads and $writes writes (same sizes, bytes and order)"
    done
  done
  # The padded sessions through a pipe, each amount line cut in the middle of its blanks,
  # written by pipe_pieces: a read then ends short inside a line, before or after the value,
  # which must not end the line.
  for session in trace.leading trace.trailing; do
    kind=${session#trace.}
    cuts=()
    line_start=0
    while IFS= read -r line; do
      [ ${#line} -le "$trace_blanks" ] || cuts+=($((line_start + ${#line} / 2)))
      line_start=$((line_start + ${#line} + 1))
    done < "$work/$session.input"
    "$program" < "$work/$session.input" > "$work/$session.out"
    for who in program floor; do
      command_of "$who" "$session"
      set +e
      "$pieces_tool" "$work/$session.input" "${cuts[@]}" |
        strace -qq -s 1024 -e trace=read,write -o "$work/$who.pieces.trace" "${command[@]}" \
          > "$work/$who.pieces.out"
      statuses=("${PIPESTATUS[@]}")
      set -e
      [ "${statuses[*]}" = "0 0" ] ||
        fail "$kind session through a pipe in pieces: the $who failed (statuses ${statuses[*]})"
      cmp -s "$work/$session.out" "$work/$who.pieces.out" ||
        fail "$kind session through a pipe in pieces: the $who's output differs"
    done
    if ! diff -q "$work/program.pieces.trace" "$work/floor.pieces.trace" > /dev/null; then
      echo "throughput.sh: $kind session through a pipe in pieces: the floor's reads and writes differ:" >&2
      diff "$work/program.pieces.trace" "$work/floor.pieces.trace" | head -20 >&2
      exit 1
    fi
    reads=$(grep -c '^read(' "$work/program.pieces.trace" || true)
    echo "strace, $kind session through a pipe in $((${#cuts[@]} + 1)) pieces, each cut inside a long" \
         "line: program and floor make the same $reads reads and the same writes"
  done
  # Every other call is start-up or exit; list them for the record.
  for who in program floor; do
    command_of "$who" trace.typical
    strace -qq -o "$work/$who.all" "${command[@]}" < "$work/trace.typical.input" > "$work/trace.out"
    others=$(sed -n 's/^\([a-z_0-9]*\)(.*/\1/p' "$work/$who.all" | grep -v -x -e read -e write |
             sort | uniq -c | awk '{ printf "%s%s %s", sep, $2, $1; sep = ", " }')
    echo "  other calls of the $who: $others"
  done
else
  echo "strace is not available: the read and write calls were not compared"
fi

# --- Timing.
# Seconds (microsecond resolution) that a command line takes, in $elapsed.
time_it() {
  local start=$EPOCHREALTIME
  "$@"
  local end=$EPOCHREALTIME
  elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
}

# One run of the session $1 with output to a file, and through a pipe to pipe_sink on the
# writer's CPU or on the other one. The file is new: the previous run's output is removed before
# the clock starts (see the timing loop), as freeing the blocks of a large file takes time that
# would fall on whichever run comes next.
run_to_file() {
  local session=$1
  shift
  taskset -c "$first_cpu" "$@" < "$work/$session.input" > "$work/out"
}
run_to_pipe() {
  local session=$1 reader_cpu=$2
  shift 2
  taskset -c "$first_cpu" "$@" < "$work/$session.input" |
    taskset -c "$reader_cpu" "${sink_command[@]}" > "$work/sink"
}
run_to_pipe_on_one_cpu() { run_to_pipe "$1" "$first_cpu" "${@:2}"; }
run_to_pipe_on_two_cpus() { run_to_pipe "$1" "$second_cpu" "${@:2}"; }

# Checks the output of the run just timed.
check_run() {
  local session=$1 output=$2 who=$3
  if [ "$output" = file ]; then
    cmp -s "$work/$session.program.out" "$work/out" ||
      fail "a timed run of the $who, $session session, output to a file, wrote other bytes"
  else
    cmp -s "$work/$session.expected.sink" "$work/sink" ||
      fail "a timed run of the $who, $session session, output to a pipe, wrote other bytes"
  fi
}

declare -A times=()
timed=("typical file" "typical pipe_on_one_cpu" "typical pipe_on_two_cpus" "leading file"
       "trailing file")
# The program goes first in odd runs and the floor in even ones, so that neither always runs
# in the state the other leaves behind.
for ((run = 1; run <= runs; run++)); do
  order=(program floor)
  ((run % 2 == 1)) || order=(floor program)
  for kind in "${timed[@]}"; do
    read -r session output <<< "$kind"
    for who in "${order[@]}"; do
      command_of "$who" "$session"
      rm -f "$work/out"
      time_it "run_to_$output" "$session" "${command[@]}"
      check_run "$session" "$output" "$who"
      times[$who.$session.$output]+=" $elapsed"
    done
  done
done

# The statistics of the program's and the floor's times, run by run: their medians, then the
# median, quartiles and range of the per-run ratio, speed (floor time / program time) or time
# (program time / floor time).
summary() {
  local kind=$1 program_times=$2 floor_times=$3
  awk -v kind="$kind" -v p="$program_times" -v f="$floor_times" '
    function sort(a, n,   i, j, t) {
      for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j > 0 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    }
    # The q-quantile of the sorted a[1..n], by linear interpolation.
    function quantile(a, n, q,   h, l) { h = 1 + (n - 1) * q; l = int(h); return (l >= n) ? a[n] : a[l] + (h - l) * (a[l + 1] - a[l]) }
    BEGIN {
      n = split(p, pt, " "); split(f, ft, " ")
      for (i = 1; i <= n; i++) { r[i] = (kind == "speed") ? ft[i] / pt[i] : pt[i] / ft[i]; ps[i] = pt[i]; fs[i] = ft[i] }
      sort(r, n); sort(ps, n); sort(fs, n)
      printf "%.6f %.6f %.3f %.3f %.3f %.3f %.3f\n", quantile(ps, n, 0.5), quantile(fs, n, 0.5),
             quantile(r, n, 0.5), quantile(r, n, 0.25), quantile(r, n, 0.75), r[1], r[n] }'
}

setting="input from a file, writers on CPU $first_cpu"
[ -z "$pipe_size" ] || setting+=", pipe buffer $pipe_size bytes"
[ "$reader_batch" = 0 ] || setting+=", reader SCHED_BATCH"
echo "throughput, $runs run(s) alternating program and floor, $setting:"
declare -A output_names=([file]="a file" [pipe_on_one_cpu]="a pipe, reader on CPU $first_cpu"
                         [pipe_on_two_cpus]="a pipe, reader on CPU $second_cpu")
for output in file pipe_on_one_cpu pipe_on_two_cpus; do
  read -r p f median low high least most <<< \
    "$(summary speed "${times[program.typical.$output]}" "${times[floor.typical.$output]}")"
  awk -v steps="$steps" -v p="$p" -v f="$f" -v what="${output_names[$output]}" 'BEGIN {
    printf "  %d steps, output to %s: dollar-euro %.0f steps/s (%.3f s), floor %.0f steps/s (%.3f s)\n",
           steps, what, steps / p, p, steps / f, f }'
  echo "      program/floor speed per run: median $median, quartiles $low to $high, range $least to $most"
done
for session in leading trailing; do
  read -r p f median low high least most <<< \
    "$(summary time "${times[program.$session.file]}" "${times[floor.$session.file]}")"
  awk -v steps="$long_steps" -v blanks="$blanks" -v p="$p" -v f="$f" -v what="$session" 'BEGIN {
    printf "  %d amount lines with %d %s blanks, output to a file: dollar-euro %.3f s, floor %.3f s\n",
           steps, blanks, what, p, f }'
  echo "      program/floor time per run: median $median, quartiles $low to $high, range $least to $most"
done
