#!/usr/bin/env bash
# Runs the converter at a real terminal (tmux, echo and output processing as a person has
# them), types d, 100 and x, and compares the screen line for line with what a person sees.
set -u
program=${1:?usage: screen_test.sh PROGRAM}
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 1; }

work=$(mktemp -d)
socket="$work/tmux.sock"
trap 'tmux -S "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT

tmux -S "$socket" -f /dev/null new-session -d -x 100 -y 50 \
  "stty sane; '$program'; echo \$? > '$work/status'; sleep 60"

screen() { tmux -S "$socket" capture-pane -p | sed -e 's/[[:space:]]*$//'; }

# Waits until the last non-empty line of the screen is $1.
wait_for_line() {
  for _ in $(seq 1 200); do
    if [ "$(screen | sed -e '/^$/d' | tail -n 1)" = "$1" ]; then
      return 0
    fi
    sleep 0.05
  done
  echo "timed out waiting for: $1"
  screen
  exit 1
}

type_line() { tmux -S "$socket" send-keys -l "$1"; tmux -S "$socket" send-keys Enter; }

hint="If you want to convert euro to dollar, enter e"
wait_for_line "$hint"
type_line d
wait_for_line "Please enter the dollars:"
type_line 100
wait_for_line "$hint"
type_line x
for _ in $(seq 1 200); do
  [ -s "$work/status" ] && break
  sleep 0.05
done

expected=$(cat <<'SCREEN'
*   * *   * ****     *   * *****   ***
*   * *   * *   *    *   *     *  *   *
*   * *   * *   *    *   *    *   *   *
***** *   * ****     *****   *     ****
*   * *   * *            *   *        *
*   * *   * *            *   *        *
*   *  ***  *            *   *     ***   Quorvandelith

Choose the currency that you want to convert from?
If you want to convert dollar to euro, enter d
If you want to convert euro to dollar, enter e
d

Please enter the dollars:
100
     100.000000 dollar is       80.700000 euro

Choose the currency that you want to convert from?
If you want to convert dollar to euro, enter d
If you want to convert euro to dollar, enter e
x

Invalid input
Stop - Program terminated.
SCREEN
)
actual=$(screen | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}')
status=$(cat "$work/status" 2>/dev/null)
failed=0
if [ "$actual" != "$expected" ]; then
  echo "screen differs:"
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual")
  failed=1
fi
if [ "$status" != "0" ]; then
  echo "exit status: '$status', expected 0"
  failed=1
fi
[ "$failed" = 0 ] && echo "the screen is as a person must see it"
exit "$failed"
