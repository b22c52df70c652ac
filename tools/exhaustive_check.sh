#!/usr/bin/env bash
# Builds tools/exhaustive_check in the release build and runs it: format_real against an exact
# reference for all 2^32 bit patterns, and the round trip of every finite value's 9-digit and
# printed texts through convert_real_text. Exits non-zero on any mismatch. Run by hand, not in
# CI: it takes minutes on every core.
#
#   tools/exhaustive_check.sh [format|roundtrip|all|selfcheck] [THREADS]
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release --target exhaustive_check >/dev/null
exec build/release/tools/exhaustive_check "$@"
