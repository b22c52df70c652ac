#!/usr/bin/env bash
# Runs the converter from an interactive shell at a real terminal (tmux) and types a line too
# long for the program's record, ending in a command. The program reports the overflow; the
# rest of that line must go nowhere, so the shell that started the program does not run the
# command. A line typed afterwards still reaches the shell.
set -u
program=${1:?usage: leftover_line_test.sh PROGRAM}
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 1; }

work=$(mktemp -d)
socket="$work/tmux.sock"
trap 'tmux -S "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT

tmux -S "$socket" -f /dev/null new-session -d -x 200 -y 50 \
  "env -i PATH=/usr/bin:/bin TERM=xterm PS1='$ ' bash --norc --noprofile -i"

screen() { tmux -S "$socket" capture-pane -p | sed -e 's/[[:space:]]*$//'; }
last_line() { screen | sed -e '/^$/d' | tail -n 1; }

# Waits until the last non-empty line of the screen is $1.
wait_for_line() {
  for _ in $(seq 1 200); do
    [ "$(last_line)" = "$1" ] && return 0
    sleep 0.05
  done
  echo "timed out waiting for: $1"
  screen
  exit 1
}

type_line() { tmux -S "$socket" send-keys -l "$1"; tmux -S "$socket" send-keys Enter; }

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
