#!/usr/bin/env bash
# Runs the converter at a real terminal (tmux, echo and output processing as a person has
# them), types d, 100 and x, and compares the screen line for line with what a person sees.
set -u
program=${1:?usage: screen_test.sh PROGRAM}
source "$(dirname "$0")/terminal.sh"

start_terminal 100 "stty sane; '$program'; echo \$? > '$work/status'; sleep 60"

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
