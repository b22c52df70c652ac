#!/usr/bin/env bash
# The coverage build's counts and report (the coverage preset runs both as tests, before and
# after every other test).
#
#   tools/coverage_report.sh clear BUILD_DIR     removes the counts of earlier runs
#   tools/coverage_report.sh report BUILD_DIR    reports the counts of the program's code
#
# The report covers dialog/, listio/, runtime/, startup/ and platform/ without the Windows
# layer: BUILD_DIR/coverage-lines.txt lists each file's lines reached and the lines not
# reached, BUILD_DIR/coverage-branches.txt the branches. Branches that only exception
# handling takes, and those of lines without code of their own, are left out of the figures
# (gcovr --exclude-throw-branches --exclude-unreachable-branches): the program throws no
# exception, and the compiler's branches for the unwinding of its calls can never be taken.
# doc/coverage.md names the lines not reached and why. Exits non-zero when fewer lines or
# branches were reached than the floors below: the figures the tests reach now, so that a
# change that leaves code unreached is seen.
set -euo pipefail
line_floor=98
branch_floor=90
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
action="$1"
build_dir="$(cd "$2" && pwd)"

case "$action" in
  clear)
    find "$build_dir" -name '*.gcda' -delete
    rm -f "$build_dir"/coverage-*.txt
    ;;
  report)
    cd "$source_dir"
    options=(--root "$source_dir" --object-directory "$build_dir"
             --exclude-throw-branches --exclude-unreachable-branches
             --filter 'dialog/' --filter 'listio/' --filter 'runtime/' --filter 'startup/'
             --filter 'platform/' --exclude 'platform/windows_')
    gcovr "${options[@]}" --txt "$build_dir/coverage-branches.txt" --branches "$build_dir"
    gcovr "${options[@]}" --txt "$build_dir/coverage-lines.txt" --print-summary \
          --fail-under-line "$line_floor" --fail-under-branch "$branch_floor" "$build_dir" || status=$?
    cat "$build_dir/coverage-lines.txt"
    echo "reports: $build_dir/coverage-lines.txt, $build_dir/coverage-branches.txt"
    echo "lines not reached and why: doc/coverage.md"
    exit "${status:-0}"
    ;;
  *)
    echo "usage: $0 clear|report BUILD_DIR" >&2
    exit 2
    ;;
esac
