#!/usr/bin/env bash
# Wine's console at a real terminal (tmux): a line typed longer than one read (140 characters)
# and a second line typed ahead. Once the first line's rest has been dropped, the next read
# hands over the second line, not the rest of the first.
#
# Usage: console_line_test.sh WINE_LOADER CONSOLE_LINE_PROBE   (WINEPREFIX from the environment)
set -u
loader=${1:?usage: console_line_test.sh WINE_LOADER CONSOLE_LINE_PROBE}
probe=${2:?usage: console_line_test.sh WINE_LOADER CONSOLE_LINE_PROBE}
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 1; }

work=$(mktemp -d)
socket="$work/tmux.sock"
trap 'tmux -S "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT
# Wine shows the root of the Linux file system as drive Z:.
result_path="Z:${work//\//\\}\\result"

# One run of the probe in a new tmux session: types the two lines once the prompt shows and
# leaves the probe's result in $work/result, empty when the probe wrote none.
attempt() {
  tmux -S "$socket" kill-server 2>/dev/null
  rm -f "$work/result"
  tmux -S "$socket" -f /dev/null new-session -d -x 200 -y 20 \
    "stty sane; '$loader' '$probe' '$result_path'; sleep 60"
  for _ in $(seq 1 200); do
    tmux -S "$socket" capture-pane -p 2>/dev/null | grep -q 'type now' && break
    sleep 0.05
  done
  tmux -S "$socket" send-keys -l "$(printf 'x%.0s' $(seq 140))"
  tmux -S "$socket" send-keys Enter
  tmux -S "$socket" send-keys -l next
  tmux -S "$socket" send-keys Enter
  for _ in $(seq 1 200); do
    [ -s "$work/result" ] && break
    sleep 0.05
  done
}

# Now and then, on a loaded machine, Wine takes in none of the keys typed right after the
# prompt and the probe writes no result; such a run is started again, up to three runs in all.
# A result that differs fails at once.
expected='first 132 then next\r\n'
for run in 1 2 3; do
  attempt
  [ -s "$work/result" ] && break
  echo "run $run: the probe wrote no result"
done
actual=$(cat "$work/result" 2>/dev/null)
if [ "$actual" != "$expected" ]; then
  echo "expected: $expected"
  echo "actual:   $actual"
  tmux -S "$socket" capture-pane -p
  exit 1
fi
echo "the rest of the over-long line was dropped; the next read gave the next line"
