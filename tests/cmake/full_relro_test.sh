#!/bin/sh
# Checks that the program ($1) is linked with full RELRO: a GNU_RELRO program header, and
# BIND_NOW (or FLAGS NOW, or FLAGS_1 NOW) in its dynamic section. Needs readelf (binutils).
set -eu
program=$1
if ! command -v readelf >/dev/null 2>&1; then
  echo "readelf not found (binutils)" >&2
  exit 1
fi
status=0
if ! readelf -lW "$program" | grep -q 'GNU_RELRO'; then
  echo "$program: no GNU_RELRO program header" >&2
  status=1
fi
if ! readelf -dW "$program" | grep -Eq '\(BIND_NOW\)|\(FLAGS\).*\bNOW\b|\(FLAGS_1\).*\bNOW\b'; then
  echo "$program: no BIND_NOW in the dynamic section" >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "$program: full RELRO"
exit "$status"
