# The output of the failing tests in a ctest log: each failing test's status line and its
# output, then ctest's list of failures. Of a GoogleTest program's output only the failing
# cases are kept, from their RUN line to their FAILED line (or to the end of the output, for
# the case that was running when the test was ended), and its summary of failures. At most
# max_lines lines of one case, or of one test's other output, are shown, with a count of the
# rest: a case that fails in a loop can print millions, and the log holds them all.
#
#   awk -f tools/failing_output.awk [-v max_lines=N] LOG

BEGIN {
  if (max_lines == "") max_lines = 200
}

# The kept lines of the running case, a count of those left out, then `last`.
function flush_case(last,    i) {
  for (i = 1; i <= kept; i++) print lines[i]
  if (dropped > 0) printf "[... %d more lines of this case in the log]\n", dropped
  if (last != "") print last
  running = 0; kept = 0; dropped = 0
}

function keep(line) {
  if (kept < max_lines) lines[++kept] = line
  else dropped++
}

function end_test() {
  if (show && running) flush_case("")
  if (show && other_dropped > 0) printf "[... %d more lines of this test in the log]\n", other_dropped
  show = 0; running = 0; kept = 0; dropped = 0; other_shown = 0; other_dropped = 0
}

/^ *[0-9]+\/[0-9]+ Test +#/ { end_test(); if ($0 ~ /\*\*\*/) { show = 1; print }; next }
/^ *Start +[0-9]+:/ || /tests passed, / { end_test(); next }
/^The following tests (FAILED|did not run):/ { end_test(); listing = 1 }
listing { print; next }
!show { next }
/^\[ RUN      \]/ { running = 1; kept = 0; dropped = 0; keep($0); next }
/^\[       OK \]/ { running = 0; kept = 0; dropped = 0; next }
running && /^\[  (FAILED  |SKIPPED )\]/ { flush_case($0); next }
running { keep($0); next }
/^\[(==========|----------|  PASSED  )\]/ || /^Running main\(\) from / || /^Note: / || /^$/ { next }
{
  if (other_shown < max_lines) { print; other_shown++ }
  else other_dropped++
}
END { end_test() }
