#!/usr/bin/env bash
# cli_search.sh [AFTER_CLI [BEFORE_CLI]]
# umberleaf-cli search on 2,000 pages (about 19 MB of French prose) beside rg -i and grep -ri on
# the same files, pinned to two cores (taskset -c 0,1) and on every core; the best of five runs,
# output thrown away once counted. Then the memory the command takes for `.` --regex over one
# large page, where every character is a match. BEFORE_CLI, when given, is measured the same way
# (its memory on the smaller page only: it keeps every match). Needs build/bench/search/bench_search.
set -euo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
after=${1:-$top/build/cli/umberleaf-cli}
before=${2:-}
maker=$top/build/bench/search/bench_search
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$maker" --make "$work/Carnet" 2000 >/dev/null
notebook=$work/Carnet
all="0-$(($(nproc) - 1))"

# Best wall time in ms of five runs of the command (after one to warm the cache), and its lines.
measure() {
    local best=
    "$@" >/dev/null 2>&1 || true
    for _ in 1 2 3 4 5; do
        local start end ms
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1 || true
        end=$(date +%s%N)
        ms=$(((end - start) / 1000000))
        if [[ -z $best || $ms -lt $best ]]; then best=$ms; fi
    done
    lines=$("$@" 2>/dev/null | wc -l || true)
    printf '%s %s\n' "$best" "$lines"
}

printf '%d pages, %s MB; rg %s\n\n' 2000 "$(du -sm "$notebook" | cut -f1)" \
    "$(rg --version 2>/dev/null | head -1 | cut -d' ' -f2 || echo missing)"
printf '%-12s %-6s %10s %10s %10s %10s %8s %8s %9s\n' query cores "before ms" "after ms" \
    "rg -i ms" "grep -ri" "lines" "rg lines" "after/rg"
for spec in "kerherve|kerhervé|" "tempete|tempête|" "coeur|cœur|" "l'eleve|l.élève|"; do
    IFS='|' read -r query pattern extra <<<"$spec"
    for cores in 0,1 "$all"; do
        pin=(taskset -c "$cores")
        read -r a lines < <(measure "${pin[@]}" "$after" search "$notebook" "$query" $extra)
        b=-
        if [[ -n $before ]]; then
            read -r b blines < <(measure "${pin[@]}" "$before" search "$notebook" "$query" $extra)
            [[ $blines == "$lines" ]] || b="$b (${blines} lines)"
        fi
        r=- rlines=-
        if command -v rg >/dev/null; then
            read -r r rlines < <(measure "${pin[@]}" rg -i "$pattern" "$notebook")
        fi
        read -r g _ < <(measure "${pin[@]}" grep -ri "$pattern" "$notebook")
        ratio=-
        [[ $r != - && $r -gt 0 ]] && ratio=$(awk -v a="$a" -v r="$r" 'BEGIN { printf "%.1f x", a / r }')
        label=$cores
        [[ $cores == "$all" ]] && label=all
        printf '%-12s %-6s %10s %10s %10s %10s %8s %8s %9s\n' "$query" "$label" "$b" "$a" "$r" \
            "$g" "$lines" "$rlines" "$ratio"
    done
done

# Memory: one page of N MB of "a b c …", searched for `.` as an expression.
page() {
    local mb=$1 folder=$work/Gros$1
    mkdir -p "$folder/Livre"
    printf -- '---\ntitre: Gros\n---\n' >"$folder/projet.md"
    yes 'la mer et le vent sur la lande, encore et encore, jusqu au soir.' |
        head -c $((mb * 1000000)) >"$folder/Livre/01 - Gros.md"
    echo "$folder"
}
rss() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1; }
if [[ -x /usr/bin/time ]]; then
    printf '\n%-28s %14s %14s\n' "'.' --regex, peak memory" "before MB" "after MB"
    for mb in 1 20; do
        folder=$(page "$mb")
        a=$(rss "$after" search "$folder" . --regex)
        b=-
        if [[ -n $before && $mb -le 1 ]]; then
            b=$(($(rss "$before" search "$folder" . --regex) / 1024))
        fi
        printf '%-28s %14s %14s\n' "page of $mb MB" "$b" "$((a / 1024))"
    done
fi
