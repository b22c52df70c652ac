#!/usr/bin/env bash
# Runs the converter from an interactive shell at a real terminal (tmux) and types a line too
# long for the program's record, ending in a command. The program reports the overflow; the
# rest of that line must go nowhere, so the shell that started the program does not run the
# command. A line typed afterwards still reaches the shell. Given the without_poll helper, the
# program is started through it, so that its poll fails as in a sandbox that forbids it: the
# drop must not depend on poll.
set -u
program=${1:?usage: leftover_line_test.sh PROGRAM [WITHOUT_POLL]}
source "$(dirname "$0")/terminal.sh"
start="'$program'"
[ -n "${2:-}" ] && start="'$2' '$program'"

start_terminal 200 "env -i PATH=/usr/bin:/bin TERM=xterm PS1='$ ' bash --norc --noprofile -i"

failed=0
# Expects each of the lines $@ on the screen.
expect_lines() {
  for line in "$@"; do
    if ! screen | grep -qxF -- "$line"; then
      echo "missing on the screen: $line"
      screen
      failed=1
    fi
  done
}

wait_for_line '$'
type_line "$start; echo \"status \$?\""
wait_for_line "If you want to convert euro to dollar, enter e"
type_line "$(printf 'x%.0s' $(seq 1 132))echo LEFTOVER"
wait_for_line '$'
type_line "echo NEXT"
wait_for_line '$'
if screen | grep -qx 'LEFTOVER'; then
  echo "the shell ran the rest of the over-long line:"
  screen
  failed=1
fi
expect_lines "- terminal buffer overflow" "status 1" "NEXT"

# An over-long line that Ctrl-D ends, and a command typed ahead after it: all of it is typed
# before the program starts, so that it waits in the terminal when the program reads. The drop
# ends with the line; the command still reaches the shell.
type_line "clear"
wait_for_line '$'
type_line "sleep 2; $start; echo \"status \$?\""
tmux -S "$socket" send-keys -l "$(printf 'y%.0s' $(seq 1 200))"
tmux -S "$socket" send-keys C-d
type_line "echo AHEAD"
wait_for_line '$'
expect_lines "- terminal buffer overflow" "status 1" "AHEAD"

[ "$failed" = 0 ] && echo "the rest of the over-long line went nowhere"
exit "$failed"
