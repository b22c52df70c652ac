#!/bin/sh
# Feeds tools/failing_output.awk a ctest log in which one GoogleTest case fails in a loop,
# printing 300,000 lines, and one test is ended by its timeout in the middle of a case. The
# summary must show each failing case's first lines, a count of the rest and its end, the
# unfinished case, and ctest's list of failures, and nothing of the passing tests; and it must
# come in time (the test's timeout), as a summary that gathers every line of a case by joining
# it to the ones before does not. $1 is the source tree.
set -eu
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

{
  echo '      Start  1: Suite.Passes'
  echo ' 1/3 Test  #1: Suite.Passes ...........   Passed    0.01 sec'
  echo '      Start  2: Suite.Floods'
  echo ' 2/3 Test  #2: Suite.Floods ...........***Failed    1.00 sec'
  echo 'Running main() from gtest_main.cc'
  echo 'Note: Google Test filter = Suite.Floods'
  echo '[==========] Running 1 test from 1 test suite.'
  echo '[ RUN      ] Suite.Floods'
  awk 'BEGIN { for (i = 1; i <= 300000; i++) printf "case.cpp:%d: Failure\n", i }'
  echo '[  FAILED  ] Suite.Floods (1000 ms)'
  echo '[==========] 1 test from 1 test suite ran. (1000 ms total)'
  echo '[  PASSED  ] 0 tests.'
  echo '[  FAILED  ] 1 test, listed below:'
  echo '[  FAILED  ] Suite.Floods'
  echo ''
  echo ' 1 FAILED TEST'
  echo '      Start  3: Suite.Hangs'
  echo ' 3/3 Test  #3: Suite.Hangs ............***Timeout  60.00 sec'
  echo '[ RUN      ] Suite.Passing'
  echo '[       OK ] Suite.Passing (0 ms)'
  echo '[ RUN      ] Suite.Hangs'
  echo 'waiting'
  echo ''
  echo '33% tests passed, 2 tests failed out of 3'
  echo ''
  echo 'The following tests FAILED:'
  echo '	  2 - Suite.Floods (Failed)'
  echo '	  3 - Suite.Hangs (Timeout)'
} > "$work/log"

{
  echo ' 2/3 Test  #2: Suite.Floods ...........***Failed    1.00 sec'
  echo '[ RUN      ] Suite.Floods'
  awk 'BEGIN { for (i = 1; i <= 199; i++) printf "case.cpp:%d: Failure\n", i }'
  echo '[... 299801 more lines of this case in the log]'
  echo '[  FAILED  ] Suite.Floods (1000 ms)'
  echo '[  FAILED  ] 1 test, listed below:'
  echo '[  FAILED  ] Suite.Floods'
  echo ' 1 FAILED TEST'
  echo ' 3/3 Test  #3: Suite.Hangs ............***Timeout  60.00 sec'
  echo '[ RUN      ] Suite.Hangs'
  echo 'waiting'
  echo ''
  echo 'The following tests FAILED:'
  echo '	  2 - Suite.Floods (Failed)'
  echo '	  3 - Suite.Hangs (Timeout)'
} > "$work/expected"

awk -f "$source_dir/tools/failing_output.awk" "$work/log" > "$work/summary"
if ! cmp -s "$work/expected" "$work/summary"; then
  echo "the summary differs from what it should be (- expected, + given):" >&2
  diff -u "$work/expected" "$work/summary" | head -n 60 >&2
  exit 1
fi
echo "summary as expected: $(wc -l < "$work/summary") lines for a log of $(wc -l < "$work/log")"
