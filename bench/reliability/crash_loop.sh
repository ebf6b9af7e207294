#!/usr/bin/env bash
# crash_loop.sh [ROUNDS]  (default 200)
# Kills a program that keeps saving two pages of a notebook with SIGKILL at a random moment,
# ROUNDS times, and after each kill checks that every page is exactly the old or the new text
# and that no listing shows a temporary file. Hidden leftovers of interrupted saves are allowed;
# they are counted, printed and removed.
# The saving program is $UL_CRASH_WRITER, else build/bench/reliability/ul_crash_writer.
# UL_CRASH_MODE=loop-in-place saves with plain truncating writes instead, to see the check fail.
set -euo pipefail

rounds=${1:-200}
top=$(cd "$(dirname "$0")/../.." && pwd)
writer=${UL_CRASH_WRITER:-$top/build/bench/reliability/ul_crash_writer}
[[ -x $writer ]] || { echo "crash_loop: no saving program at $writer" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/umberleaf-crash.XXXXXX")
pid=
cleanup() {
    [[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

notebook=$work/Carnet
"$writer" setup "$notebook"

checked=0 failures=0 leftovers=0 saves=0 early=0 seen_old=0 seen_new=0
for ((round = 1; round <= rounds; round++)); do
    out=$work/out
    : >"$out"
    "$writer" "${UL_CRASH_MODE:-loop}" "$notebook" >"$out" 2>"$work/err" &
    pid=$!
    # The random moment is counted from the first save, not from the program's start-up.
    for ((wait = 0; wait < 5000; wait++)); do
        grep -q ready "$out" && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.001
    done
    ms=$((RANDOM % 198 + 3))
    sleep "$(printf '0.%03d' "$ms")"
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid"
    else
        early=$((early + 1))
        echo "round $round: the saving program stopped by itself: $(cat "$work/err")"
    fi
    wait "$pid" 2>/dev/null || true
    pid=
    dots=$(tr -cd . <"$out" | wc -c)
    saves=$((saves + dots))

    if result=$("$writer" check "$notebook"); then
        read -r _ old new left <<<"$result"
        seen_old=$((seen_old + ${old#old=}))
        seen_new=$((seen_new + ${new#new=}))
        leftovers=$((leftovers + ${left#leftovers=}))
    else
        failures=$((failures + 1))
        echo "round $round (killed after ${ms} ms, $dots saves): $result"
    fi
    checked=$((checked + 2))
done

echo "crash loop: $rounds rounds, $checked page files checked, $saves saves completed before" \
     "the kills; old text found $seen_old times, new text $seen_new times"
echo "crash loop: mixtures, losses or listed temporaries: $failures; hidden leftovers: $leftovers;" \
     "early exits: $early"
((failures == 0 && early == 0))
