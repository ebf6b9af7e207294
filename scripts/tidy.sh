#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy on the program's own sources (not the tests,
# benchmarks or fuzzers), in parallel. Needs a configured build/ for its compile commands.
#   scripts/tidy.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
[[ -f $build/compile_commands.json ]] || { echo "tidy: configure $build first" >&2; exit 2; }
cd "$top"
report=$(git ls-files -- '*.cpp' ':!:tests/*' ':!:bench/*' ':!:fuzz/*' |
    xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet 2>&1 |
    grep -v '^[0-9]* warnings\? generated\.$' || true)
if [[ -n $report ]]; then
    printf '%s\n' "$report"
    exit 1
fi
echo "tidy: no finding"
