#!/usr/bin/env bash
# Runs the converter from an interactive shell at a real terminal (tmux) and types a line too
# long for the program's record, ending in a command. The program reports the overflow; the
# rest of that line must go nowhere, so the shell that started the program does not run the
# command. A line typed afterwards still reaches the shell.
set -u
program=${1:?usage: leftover_line_test.sh PROGRAM}
source "$(dirname "$0")/terminal.sh"

start_terminal 200 "env -i PATH=/usr/bin:/bin TERM=xterm PS1='$ ' bash --norc --noprofile -i"

wait_for_line '$'
type_line "'$program'; echo \"status \$?\""
wait_for_line "If you want to convert euro to dollar, enter e"
type_line "$(printf 'x%.0s' $(seq 1 132))echo LEFTOVER"
wait_for_line '$'
type_line "echo NEXT"
wait_for_line '$'

failed=0
if screen | grep -qx 'LEFTOVER'; then
  echo "the shell ran the rest of the over-long line:"
  screen
  failed=1
fi
for line in "- terminal buffer overflow" "status 1" "NEXT"; do
  if ! screen | grep -qxF -- "$line"; then
    echo "missing on the screen: $line"
    screen
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "the rest of the over-long line went nowhere"
exit "$failed"
