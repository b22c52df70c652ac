#!/usr/bin/env bash
# Builds the fuzz preset and runs every libFuzzer target for SECONDS seconds (default 30) on a
# scratch copy of its seed corpus in fuzz/corpus/<target>/, so the repository's corpus stays as
# it is. Prints the executions of each target; fails when any target finds a crash, a leak or a
# timeout, or does not run. Needs clang++ and libFuzzer (libclang-rt-14-dev); reads nothing from
# standard input.
#
#   fuzz/run_all.sh [SECONDS]
#
# A failing input is kept in build/fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-30}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: fuzz/run_all.sh [SECONDS]" >&2
  exit 2
fi
targets=(fuzz_input_path fuzz_convert_real fuzz_format_real)

cmake --preset fuzz </dev/null
cmake --build --preset fuzz </dev/null

build=build/fuzz
scratch="$(mktemp -d "${TMPDIR:-/tmp}/dollar-euro-fuzz.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

failed=()
summary=()
for target in "${targets[@]}"; do
  corpus="$scratch/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  cp fuzz/corpus/"$target"/* "$corpus"/
  log="$scratch/$target.log"
  echo "=== $target: ${seconds} s"
  status=0
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" </dev/null >"$log" 2>&1 || status=$?
  executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  grep -E '^#[0-9]+[[:space:]]+DONE|^==[0-9]+== ERROR|^SUMMARY|fuzz check failed|^(MS|artifact_prefix|Test unit)' \
    "$log" || true
  if [ "$status" -ne 0 ] || [ -z "$executions" ]; then
    echo "--- $target failed (status $status); the end of its log:"
    tail -n 60 "$log"
    failed+=("$target")
    summary+=("$target: FAILED after ${executions:-no} executions")
  else
    summary+=("$target: ${executions} executions in ${seconds} s, no crash")
  fi
done

echo "=== fuzz summary"
printf '%s\n' "${summary[@]}"
if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzzing found failures in: ${failed[*]} (inputs in $build/findings/)"
  exit 1
fi
