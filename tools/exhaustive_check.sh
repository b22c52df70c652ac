#!/usr/bin/env bash
# Builds tools/exhaustive_check with g++ -O2 into build/h-fuzz-tools/ and runs it: format_real
# against an exact reference for all 2^32 bit patterns, and the round trip of every finite
# value's 9-digit and printed texts through convert_real_text. Run by hand, not in CI: it
# takes minutes on every core.
#
#   tools/exhaustive_check.sh [format|roundtrip|all|selfcheck] [THREADS]
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/h-fuzz-tools
mkdir -p "$out"
g++ -std=c++20 -O2 -pthread -ffp-contract=off -Wall -Wextra -Wpedantic -Wconversion -Wshadow \
  -I. -o "$out/exhaustive_check" tools/exhaustive_check.cpp listio/*.cpp runtime/*.cpp \
  platform/*.cpp
exec "$out/exhaustive_check" "$@"
