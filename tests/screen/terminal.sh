# The terminal the screen tests type at, sourced by them: a detached tmux session on a private
# server, whose socket lives in a temporary folder removed on exit with the server, and the
# helpers that read its screen and type at it.
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 1; }

work=$(mktemp -d)
socket="$work/tmux.sock"
trap 'tmux -S "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT

# Starts the terminal, $1 columns by 50 lines, running the shell command $2.
start_terminal() { tmux -S "$socket" -f /dev/null new-session -d -x "$1" -y 50 "$2"; }

# The screen's lines without their trailing blanks.
screen() { tmux -S "$socket" capture-pane -p | sed -e 's/[[:space:]]*$//'; }
last_line() { screen | sed -e '/^$/d' | tail -n 1; }

# Waits until the last non-empty line of the screen is $1; shows the screen and exits with
# status 1 after 10 seconds.
wait_for_line() {
  for _ in $(seq 1 200); do
    [ "$(last_line)" = "$1" ] && return 0
    sleep 0.05
  done
  echo "timed out waiting for: $1"
  screen
  exit 1
}

# Types the text $1 and Enter.
type_line() { tmux -S "$socket" send-keys -l "$1"; tmux -S "$socket" send-keys Enter; }
