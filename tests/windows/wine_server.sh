#!/usr/bin/env bash
# Keeps one Wine server running for a test run, in a Wine prefix of its own, so that each
# Windows test program starts in a fraction of a second instead of booting Wine again.
#
#   wine_server.sh start PREFIX WINESERVER WINE_LOADER
#       creates PREFIX on first use, starts `wineserver -p` for it (its process id goes to
#       PREFIX/wineserver.pid) and makes an unhandled exception end the program at once,
#       without starting Wine's debugger;
#   wine_server.sh stop PREFIX WINESERVER
#       has that server end the Wine processes of PREFIX (its services would outlive it), then
#       ends the server by its process id if it is still there.
set -euo pipefail

usage="usage: wine_server.sh start PREFIX WINESERVER WINE_LOADER | stop PREFIX WINESERVER"
command=${1:?$usage}
prefix=${2:?$usage}
wineserver=${3:?$usage}
pid_file=$prefix/wineserver.pid
export WINEPREFIX=$prefix WINEDEBUG=-all

stop_server() {
  [ -f "$pid_file" ] || return 0
  local pid
  pid=$(cat "$pid_file")
  rm -f "$pid_file"
  kill -0 "$pid" 2>/dev/null || return 0
  "$wineserver" -k >/dev/null 2>&1 || true
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || return 0
  sleep 0.5
  ! kill -0 "$pid" 2>/dev/null || { echo "wine_server.sh: wineserver $pid did not end" >&2; return 1; }
}

case $command in
  start)
    loader=${4:?$usage}
    mkdir -p "$prefix"
    stop_server
    # In the foreground of its own session, so that the process id is the server's own and
    # the test run's output pipes are not held open.
    setsid "$wineserver" -f -p </dev/null >"$prefix/wineserver.log" 2>&1 &
    echo $! >"$pid_file"
    # The first program run boots the prefix. Wine starts its debugger for an unhandled
    # exception unless the debugger entry is empty; Windows' default shows a dialog instead.
    "$loader" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
      /v Debugger /d '' /f >/dev/null 2>&1 ||
      { echo "wine_server.sh: Wine could not run in $prefix" >&2; cat "$prefix/wineserver.log" >&2; exit 1; }
    ;;
  stop)
    stop_server
    ;;
  *)
    echo "wine_server.sh: unknown command $command" >&2
    exit 2
    ;;
esac
