#!/usr/bin/env bash
# Builds and runs every test, one stage after another: the release build (unit tests, the
# end-to-end sessions on files, pipes and a pseudo-terminal, the same sessions under valgrind
# memcheck, the screen test in tmux, each benchmark once), the suite under AddressSanitizer
# and UndefinedBehaviorSanitizer, with clang++ (and clang-tidy), with the overflow found by
# its value, the Debian package (end-to-end sessions on the packaged build, lintian), the
# Windows build under Wine (its unit tests, and the release build's end-to-end sessions on the
# Windows program), then each fuzz target for 30 seconds.
#
#   ./run_tests.sh [STAGE...]
#
# Runs the stages named (release, asan, clang, fallback, package, windows, fuzz), or all of
# them in that order. Prints a line when a stage starts, with the path of its log, and one
# when it ends, with the tests passed and the seconds taken. Each stage's full output goes to
# build/logs/<stage>.log; when a stage fails, its line is followed by the output of its failing
# tests alone (GoogleTest's messages of the failing cases, not the passing ones), or by the end
# of its log when it failed before testing. Exits 0 when every stage passed.
# CTEST_PARALLEL_LEVEL sets how many tests run at once (default: the processors this process
# may run on, `nproc`).
set -uo pipefail
cd "$(dirname "$0")"

export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
logs=build/logs
mkdir -p "$logs"

total_passed=0
total_failed=0
failed_stages=()

# The output of the failing tests in a ctest log, at most 200 lines a case.
failing_output() {
  awk -f tools/failing_output.awk "$1"
}

started() {
  printf '%-9s started (log: %s)\n' "$1" "$logs/$1.log"
}

# Prints the stage's line and, on failure, what shows why. $1 stage, $2 status, $3 seconds,
# $4 tests passed, $5 tests failed (empty when no test ran).
report() {
  local stage="$1" status="$2" seconds="$3" passed="$4" failed="$5" log="$logs/$1.log"
  if [ "$status" -eq 0 ]; then
    printf '%-9s %5s tests passed %6s s\n' "$stage" "$passed" "$seconds"
    return
  fi
  failed_stages+=("$stage")
  if [ -n "$failed" ]; then
    printf '%-9s FAILED: %s passed, %s failed %6s s (log: %s)\n' "$stage" "$passed" "$failed" \
      "$seconds" "$log"
    failing_output "$log"
  else
    printf '%-9s FAILED before its tests ran %6s s (log: %s); its end:\n' "$stage" "$seconds" "$log"
    tail -n 40 "$log"
  fi
}

# One preset's workflow: configure, build, test (and, for the package, make the .deb).
workflow_stage() {
  local preset="$1" log="$logs/$1.log" start=$SECONDS status=0
  started "$preset"
  cmake --workflow --preset "$preset" </dev/null >"$log" 2>&1 || status=$?
  local line passed="" failed=""
  line="$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)"
  if [ -n "$line" ]; then
    failed="$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$line")"
    passed=$(($(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line") - failed))
    total_passed=$((total_passed + passed))
    total_failed=$((total_failed + failed))
  fi
  report "$preset" "$status" $((SECONDS - start)) "${passed:-0}" "$failed"
}

# Every fuzz target for 30 seconds; a target that runs without a finding counts as passed.
fuzz_stage() {
  local log="$logs/fuzz.log" start=$SECONDS status=0
  started fuzz
  fuzz/run_all.sh 30 </dev/null >"$log" 2>&1 || status=$?
  local passed failed
  passed="$(grep -c ': [0-9]* executions in .*no crash$' "$log")"
  failed="$(grep -c ': FAILED after' "$log")"
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
  if [ "$status" -ne 0 ] && [ "$failed" -gt 0 ]; then
    printf '%-9s FAILED: %s passed, %s failed %6s s (log: %s)\n' fuzz "$passed" "$failed" \
      $((SECONDS - start)) "$log"
    sed -n '/^--- .* failed/,/^=== /p' "$log"
    failed_stages+=(fuzz)
  else
    report fuzz "$status" $((SECONDS - start)) "$passed" ""
  fi
}

# The stages in order; windows and the other machines after release, whose end-to-end
# runners drive their programs. Each is a preset's workflow, but fuzz.
stages=(release asan clang fallback coverage package windows linux-i686 linux-aarch64 linux-s390x
  windows-i686 fuzz)
if [ "$#" -gt 0 ]; then
  for stage in "$@"; do
    if [[ " ${stages[*]} " != *" $stage "* ]]; then
      echo "run_tests.sh: no stage $stage (stages: ${stages[*]})" >&2
      exit 2
    fi
  done
  stages=("$@")
fi
for stage in "${stages[@]}"; do
  if [ "$stage" = fuzz ]; then
    fuzz_stage
  else
    workflow_stage "$stage"
  fi
done

echo "tests: $total_passed passed, $total_failed failed"
if [ "${#failed_stages[@]}" -gt 0 ]; then
  echo "failed stages: ${failed_stages[*]} (logs in $logs/)"
  exit 1
fi
