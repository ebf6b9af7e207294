#!/usr/bin/env bash
# fuzz.sh [SECONDS]  (default 60)
# Builds the libFuzzer targets of fuzz/ with clang into build-fuzz/ (the core libraries
# instrumented too) and runs each for SECONDS, starting from its seed corpus in fuzz/corpus/.
# New inputs go to build-fuzz/corpus/, crashing ones to build-fuzz/crashes/<target>/; the seed
# corpus in the tree is never written. Prints executions and crashes per target; exits non-zero
# when any target crashed.
set -euo pipefail

seconds=${1:-60}
top=$(cd "$(dirname "$0")/.." && pwd)
build=${UL_FUZZ_BUILD:-$top/build-fuzz}
targets=(fuzz_frontmatter fuzz_markdown fuzz_wordcount fuzz_filename fuzz_sanitize fuzz_tags
    fuzz_htmlblocks fuzz_journal fuzz_exportorder fuzz_worddiff fuzz_historyreader
    fuzz_searchmatcher)

cc=$(command -v clang-14 || command -v clang || true)
cxx=$(command -v clang++-14 || command -v clang++ || true)
if [[ -z $cxx ]]; then
    echo "fuzz: clang is not installed (clang-14 libclang-rt-14-dev)" >&2
    exit 2
fi
cmake -S "$top/fuzz" -B "$build" -G Ninja -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
total_crashes=0
printf '\n%-18s %12s %10s %8s\n' target executions "exec/s" crashes
summary=()
for t in "${targets[@]}"; do
    work=$build/corpus/$t
    crashes=$build/crashes/$t
    mkdir -p "$work" "$crashes"
    log=$build/$t.log
    touch "$log.start"
    # One child process at a time that libFuzzer restarts after a crash, so that a target runs
    # its whole time and every crash is counted; an input that takes seconds counts as one too.
    "$build/$t" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=16384 \
        -artifact_prefix="$crashes/" "$work" "$top/fuzz/corpus/${t#fuzz_}" >"$log" 2>&1 || true
    last=$(grep -E '^#[0-9]+: cov:' "$log" | tail -1)
    runs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$last")
    rate=$(sed -E 's/.*exec\/s:? ?([0-9]+).*/\1/' <<<"$last")
    found=$(find "$crashes" -type f -newer "$log.start" | wc -l)
    summary+=("$(printf '%-18s %12s %10s %8s' "$t" "${runs:-?}" "${rate:-?}" "$found")")
    printf '%s\n' "${summary[-1]}"
    if ((found > 0)) || [[ -z $runs ]]; then
        total_crashes=$((total_crashes + (found > 0 ? found : 1)))
        # What each crashing input breaks, once per kind.
        find "$crashes" -type f -newer "$log.start" | while read -r input; do
            { "$build/$t" "$input" 2>&1 || true; } | grep -m 1 -E \
                'property broken|runtime error|ERROR: AddressSanitizer|ERROR: libFuzzer' |
                sed -E 's/==[0-9]+==//; s/0x[0-9a-f]+/ADDR/g' || echo "(no longer reproduces)"
        done | sort | uniq -c | sort -rn | head -5 | sed 's/^/    /'
    fi
done
echo "fuzz: ${seconds}s per target, crashes: $total_crashes (logs in $build/<target>.log)"
((total_crashes == 0))
