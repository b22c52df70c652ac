#!/usr/bin/env bash
# Keeps one Wine server running for a test run, in a Wine prefix of its own, so that each
# Windows test program starts in a fraction of a second instead of booting Wine again.
#
#   wine_server.sh start PREFIX WINESERVER WINE_LOADER
#       creates PREFIX on first use, starts `wineserver -p` for it (its process id goes to
#       PREFIX/wineserver.pid), waits until the server takes connections, and makes an
#       unhandled exception end the program at once, without starting Wine's debugger;
#   wine_server.sh stop PREFIX WINESERVER
#       has that server end the Wine processes of PREFIX (its services would outlive it), then
#       ends the server by its process id if it is still there. Fails when the server had
#       already ended: the programs run since then each started a server of their own.
#
# A Wine program that finds no server for its prefix starts one of its own, which ends soon
# after the program but keeps the program's standard error open until then: each session of
# the end-to-end runner then lasts some 2.5 s instead of 0.05 s. Hence the server must be up
# before the first program runs (one that came first would take the prefix, and this server
# would exit at once with status 2), and must stay reachable: the test environment sets
# TMPDIR to a directory of the build tree, where the server keeps its socket, away from
# whatever clears /tmp.
set -euo pipefail

usage="usage: wine_server.sh start PREFIX WINESERVER WINE_LOADER | stop PREFIX WINESERVER"
command=${1:?$usage}
prefix=${2:?$usage}
wineserver=${3:?$usage}
pid_file=$prefix/wineserver.pid
export WINEPREFIX=$prefix WINEDEBUG=-all

# True while process $1 runs (an exited process that nobody has reaped yet counts as ended).
running() {
  kill -0 "$1" 2>/dev/null && ! grep -qs '^[0-9]* ([^)]*) Z' "/proc/$1/stat"
}

# Waits up to $2 tenths of a second for process $1 to end; false if it is still running.
ended_within() {
  for _ in $(seq "$2"); do
    running "$1" || return 0
    sleep 0.1
  done
  ! running "$1"
}

# Waits up to $2 tenths of a second for server $1 to take connections: its socket is in its
# working directory. False if the server ended or is not ready by then.
listening_within() {
  for _ in $(seq "$2"); do
    [ -S "/proc/$1/cwd/socket" ] && return 0
    running "$1" || return 1
    sleep 0.1
  done
  [ -S "/proc/$1/cwd/socket" ]
}

fail() {
  echo "wine_server.sh: $1" >&2
  cat "$prefix/wineserver.log" >&2
  exit 1
}

stop_server() {
  [ -f "$pid_file" ] || return 0
  local pid
  pid=$(cat "$pid_file")
  rm -f "$pid_file"
  if ! running "$pid"; then
    # Whatever server the programs started since then is ended all the same.
    "$wineserver" -k >/dev/null 2>&1 || true
    return 2
  fi
  "$wineserver" -k >/dev/null 2>&1 || true
  ended_within "$pid" 50 && return 0
  # On a loaded machine the server can take a while to wind down after its processes ended.
  kill "$pid" 2>/dev/null || return 0
  ended_within "$pid" 50 && return 0
  kill -KILL "$pid" 2>/dev/null || return 0
  ended_within "$pid" 20 || { echo "wine_server.sh: wineserver $pid did not end" >&2; return 1; }
}

case $command in
  start)
    loader=${4:?$usage}
    mkdir -p "$prefix" "${TMPDIR:-/tmp}"
    stop_server || [ $? = 2 ]
    # A server that a program of the prefix started would keep this one out.
    "$wineserver" -k >/dev/null 2>&1 || true
    # In the foreground of its own session, so that the process id is the server's own and
    # the test run's output pipes are not held open.
    setsid "$wineserver" -f -p </dev/null >"$prefix/wineserver.log" 2>&1 &
    pid=$!
    echo "$pid" >"$pid_file"
    listening_within "$pid" 300 || fail "the Wine server did not start"
    # The first program run boots the prefix. Wine starts its debugger for an unhandled
    # exception unless the debugger entry is empty; Windows' default shows a dialog instead.
    # Booting a new prefix on a loaded machine fails now and then, so it is tried three times.
    for attempt in 1 2 3; do
      if "$loader" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
        /v Debugger /d '' /f >/dev/null 2>&1; then
        running "$pid" || fail "the Wine server $pid ended while the prefix booted"
        exit 0
      fi
      [ "$attempt" = 3 ] || sleep 1
    done
    fail "Wine could not run in $prefix"
    ;;
  stop)
    status=0
    stop_server || status=$?
    if [ "$status" = 2 ]; then
      echo "wine_server.sh: the Wine server of $prefix had ended before the tests did" >&2
      cat "$prefix/wineserver.log" >&2
    fi
    exit "$status"
    ;;
  *)
    echo "wine_server.sh: unknown command $command" >&2
    exit 2
    ;;
esac
