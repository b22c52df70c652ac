#!/usr/bin/env bash
# User-space instructions per conversion step, counted by callgrind: (instructions of a run of
# N + 1 steps minus those of a 1-step run) / N, so that start-up and exit cancel out. The same
# figure for c_prompt_loop, the dialog written with printf, fflush and scanf, on the same input
# is the baseline; the script prints both and their ratio. Standard input and output are files.
# Where strace works, it first checks that the baseline makes as many write calls per step as
# the program (one per record), so that both pay for the same system calls.
#
# Then instructions per blank on long lines: (instructions of a 2-step session whose amount
# lines carry B blanks before, or after, the value minus those of the same session without
# them) / 2B, for the program and for throughput_floor, which finds each line end with memchr
# and reads the same 132-byte chunks.
#
# Usage: instructions_per_step.sh [--quick] [--steps N] [--blanks B] [--session MAKE_SESSION]
#                                 [--baseline C_PROMPT_LOOP] [--floor THROUGHPUT_FLOOR]
#                                 [--profile] [PROGRAM]
# PROGRAM defaults to build/release/dollar-euro; the tools default to PROGRAM's build's bench/.
# N defaults to 10000 (--quick: 200), B to 1000000 (--quick: 10000). --profile also prints
# callgrind_annotate's per-function inclusive and exclusive counts of the program's long run
# and the exclusive counts of its runs with leading and with trailing blanks.
# Exit status 77 when valgrind is not installed.
set -euo pipefail

script_dir=$(cd "$(dirname "$0")" && pwd)
steps=10000
blanks=1000000
session_tool=
baseline=
floor=
profile=0
program=$script_dir/../build/release/dollar-euro
while [ $# -gt 0 ]; do
  case $1 in
    --quick) steps=200 blanks=10000 ;;
    --steps) steps=$2; shift ;;
    --blanks) blanks=$2; shift ;;
    --floor) floor=$2; shift ;;
    --session) session_tool=$2; shift ;;
    --baseline) baseline=$2; shift ;;
    --profile) profile=1 ;;
    -*) echo "instructions_per_step.sh: unknown option $1" >&2; exit 2 ;;
    *) program=$1 ;;
  esac
  shift
done
build_dir=$(dirname "$program")
session_tool=${session_tool:-$build_dir/bench/make_session}
baseline=${baseline:-$build_dir/bench/c_prompt_loop}
floor=${floor:-$build_dir/bench/throughput_floor}
for tool in "$program" "$session_tool" "$baseline" "$floor"; do
  [ -x "$tool" ] || { echo "instructions_per_step.sh: $tool is not an executable" >&2; exit 2; }
done
if ! command -v valgrind > /dev/null; then
  echo "valgrind is not installed: instructions per step not measured"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$session_tool" 1 "$work/short.input"
"$session_tool" $((steps + 1)) "$work/long.input"

# Instructions callgrind counts for one run, in $instructions.
count_instructions() {
  local name=$1 input=$2
  shift 2
  valgrind --tool=callgrind --callgrind-out-file="$work/$name.callgrind" "$@" \
    < "$input" > "$work/$name.out" 2> "$work/$name.log" ||
    { echo "instructions_per_step.sh: $* failed under valgrind:" >&2; cat "$work/$name.log" >&2; exit 1; }
  instructions=$(sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$work/$name.callgrind")
  [ -n "$instructions" ] ||
    { echo "instructions_per_step.sh: no summary in $name.callgrind" >&2; exit 1; }
}

# Write calls per step of both, from a short and a slightly longer session.
if command -v strace > /dev/null && strace -o /dev/null -qq true 2> /dev/null; then
  trace_steps=10
  "$session_tool" $((trace_steps + 1)) "$work/trace.input"
  declare -A writes=()
  for who in program baseline; do
    if [ "$who" = program ]; then command=("$program"); else command=("$baseline"); fi
    for input in short trace; do
      strace -qq -e trace=write -o "$work/$who.$input.trace" "${command[@]}" \
        < "$work/$input.input" > /dev/null
    done
    writes[$who]=$(( ($(grep -c '^write(' "$work/$who.trace.trace") -
                      $(grep -c '^write(' "$work/$who.short.trace")) / trace_steps ))
  done
  echo "write calls per step: dollar-euro ${writes[program]}, c_prompt_loop ${writes[baseline]}"
  [ "${writes[program]}" = "${writes[baseline]}" ] ||
    { echo "instructions_per_step.sh: the baseline does not write as often as the program" >&2; exit 1; }
fi

declare -A per_step=()
for who in program baseline; do
  if [ "$who" = program ]; then command=("$program"); else command=("$baseline"); fi
  count_instructions "$who.short" "$work/short.input" "${command[@]}"
  short=$instructions
  count_instructions "$who.long" "$work/long.input" "${command[@]}"
  long=$instructions
  per_step[$who]=$(awk -v l="$long" -v s="$short" -v n="$steps" 'BEGIN { printf "%.1f", (l - s) / n }')
  echo "$who: $long instructions for $((steps + 1)) steps, $short for 1 step"
done

echo "instructions per step ($steps steps, callgrind):"
echo "  dollar-euro    ${per_step[program]}"
echo "  c_prompt_loop  ${per_step[baseline]} (printf/fflush/scanf)"
awk -v p="${per_step[program]}" -v b="${per_step[baseline]}" \
  'BEGIN { printf "  dollar-euro / c_prompt_loop = %.3f\n", p / b }'

padded_steps=2
"$session_tool" "$padded_steps" "$work/plain.input" "$work/plain.script"
"$session_tool" --leading-blanks "$blanks" "$padded_steps" "$work/leading.input" "$work/leading.script"
"$session_tool" --trailing-blanks "$blanks" "$padded_steps" "$work/trailing.input" "$work/trailing.script"
declare -A per_blank=()
for who in program floor; do
  declare -A counts=()
  for session in plain leading trailing; do
    if [ "$who" = program ]; then command=("$program"); else command=("$floor" "$work/$session.script"); fi
    count_instructions "$who.$session" "$work/$session.input" "${command[@]}"
    counts[$session]=$instructions
  done
  for session in leading trailing; do
    per_blank[$who.$session]=$(awk -v p="${counts[$session]}" -v b="${counts[plain]}" \
                                   -v n=$((padded_steps * blanks)) 'BEGIN { printf "%.2f", (p - b) / n }')
  done
done
echo "instructions per blank ($padded_steps amount lines of $blanks blanks and a value, callgrind):"
for session in leading trailing; do
  awk -v p="${per_blank[program.$session]}" -v f="${per_blank[floor.$session]}" -v what="$session" \
    'BEGIN { printf "  %-8s blanks: dollar-euro %6.2f, throughput_floor %5.2f (memchr)\n", what, p, f }'
done

if [ "$profile" = 1 ] && command -v callgrind_annotate > /dev/null; then
  echo
  echo "dollar-euro, $((steps + 1)) steps, inclusive instructions per function:"
  callgrind_annotate --inclusive=yes "$work/program.long.callgrind" 2> /dev/null | sed -n '/^Ir/,$p' | sed -n 1,45p
  echo
  echo "dollar-euro, $((steps + 1)) steps, exclusive instructions per function:"
  callgrind_annotate "$work/program.long.callgrind" 2> /dev/null | sed -n '/^Ir/,$p' | sed -n 1,45p
  for session in leading trailing; do
    echo
    echo "dollar-euro, $padded_steps amount lines with $blanks $session blanks, exclusive instructions per function:"
    callgrind_annotate "$work/program.$session.callgrind" 2> /dev/null | sed -n '/^Ir/,$p' | sed -n 1,12p
  done
fi
