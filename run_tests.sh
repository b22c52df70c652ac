#!/usr/bin/env bash
# Builds and runs every test: the release build (unit, end-to-end, screen and benchmark smoke
# tests), the same suite under AddressSanitizer and UndefinedBehaviorSanitizer, the unit tests
# built with clang++, the end-to-end sessions with the value-checked overflow path, the
# end-to-end sessions under valgrind memcheck, and each fuzz target for 30 seconds.
set -euo pipefail
cd "$(dirname "$0")"

cmake --workflow --preset release
cmake --workflow --preset asan
cmake --workflow --preset clang
cmake --workflow --preset fallback
fuzz/run_all.sh 30
