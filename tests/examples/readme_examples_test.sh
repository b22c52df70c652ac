#!/usr/bin/env bash
# Runs each example of README.md that picks tests out: each `ctest --preset P ...` line of its
# code blocks, listing the tests with -N in the preset's build, and each line that runs a
# GoogleTest program of a build with --gtest_filter, listing them with --gtest_list_tests.
# Fails when an example finds no test. An example whose preset has not been built is
# skipped; exits 77 when that leaves nothing to check.
#
#   readme_examples_test.sh SOURCE_DIR
set -uo pipefail

cd "${1:?usage: readme_examples_test.sh SOURCE_DIR}" || exit 1
failed=0
checked=0

# The command of each line of a code block that runs ctest or a test program, without the
# comment after it.
examples() {
  awk '/^ *```/ { in_code = !in_code; next }
       in_code && ($1 == "ctest" || ($1 ~ /^build\/[^\/]+\/tests\// && /--gtest_filter/))' README.md |
    sed -E 's/^ +//; s/[[:space:]]+#[^'"'"'"]*$//'
}

while IFS= read -r example; do
  if [[ "$example" == ctest* ]]; then
    preset=$(sed -nE 's/.*--preset[ =]([^ ]+).*/\1/p' <<<"$example")
    if [ ! -f "build/$preset/CTestTestfile.cmake" ]; then
      echo "skipped (build/$preset not configured): $example"
      continue
    fi
    found=$(eval "$example -N" 2>&1 | sed -nE 's/^Total Tests: ([0-9]+)$/\1/p')
  else
    program=${example%% *}
    if [ ! -x "$program" ]; then
      echo "skipped ($program not built): $example"
      continue
    fi
    found=$(eval "$example --gtest_list_tests" 2>&1 | grep -c '^  ')
  fi
  checked=$((checked + 1))
  if [ "${found:-0}" -gt 0 ]; then
    echo "finds $found: $example"
  else
    echo "FINDS NO TEST: $example"
    failed=1
  fi
done < <(examples)

if [ "$checked" -eq 0 ]; then
  echo "no example could be checked"
  exit 77
fi
exit "$failed"
