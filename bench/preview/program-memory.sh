#!/usr/bin/env bash
# program-memory.sh [BUILD_DIR] [SECONDS]
# Runs the real program once with each preview engine, on a private Xvfb display and with a
# throw-away home, opening a copy of the example notebook; once it has settled (8 s unless told)
# prints the memory of the whole process tree (the program and every helper it started) as PSS,
# and the ratio light/web. Needs xvfb. PSS comes from /proc/PID/smaps_rollup; where the kernel
# lacks it, the resident size stands in and the figure says "rss".
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
settle=${2:-8}
program=$build/app/umberleaf
fixture=$here/../../tests/fixtures/carnet-exemple
[ -x "$program" ] || { echo "program-memory: no program at $program" >&2; exit 2; }
[ -d "$fixture" ] || { echo "program-memory: no example notebook at $fixture" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "program-memory: needs Xvfb (package xvfb)" >&2; exit 2; }

source "$(dirname "${BASH_SOURCE[0]}")/../support/process_tree.sh"

# "KILOBYTES PROCESSES KIND" for the tree.
tree_memory() {
    local total=0 count=0 kind=pss
    for pid in $(tree_of "$1"); do
        local kb=""
        if [ -r "/proc/$pid/smaps_rollup" ]; then
            kb=$(awk '/^Pss:/ { print $2; exit }' "/proc/$pid/smaps_rollup" 2>/dev/null)
        fi
        if [ -z "$kb" ]; then
            kb=$(awk '/^VmRSS:/ { print $2; exit }' "/proc/$pid/status" 2>/dev/null)
            [ -n "$kb" ] && kind=rss
        fi
        [ -n "$kb" ] || continue
        total=$((total + kb)); count=$((count + 1))
    done
    echo "$total $count $kind"
}

declare -A figure
for engine in web light; do
    home=$(mktemp -d)
    mkdir -p "$home/.config/Umberleaf" "$home/runtime"
    chmod 700 "$home/runtime"
    printf '[General]\nULPreviewEngine=%s\nULPreviewVisible=true\n' "$engine" \
        >"$home/.config/Umberleaf/Umberleaf.conf"
    cp -r "$fixture" "$home/carnet"
    disp=":$((200 + RANDOM % 300))"
    Xvfb "$disp" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
    xpid=$!
    sleep 0.5
    flags=${QTWEBENGINE_CHROMIUM_FLAGS:-}
    [ "$(id -u)" = 0 ] && flags="$flags --no-sandbox"
    env -u QT_QPA_PLATFORM DISPLAY="$disp" HOME="$home" XDG_CONFIG_HOME="$home/.config" \
        XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
        XDG_RUNTIME_DIR="$home/runtime" QTWEBENGINE_CHROMIUM_FLAGS="$flags" \
        "$program" "$home/carnet" >"$home/program.log" 2>&1 &
    apid=$!
    sleep "$settle"
    if kill -0 "$apid" 2>/dev/null; then
        read -r kb count kind < <(tree_memory "$apid")
        figure[$engine]=$kb
        megabytes=$(awk -v k="$kb" 'BEGIN { print k / 1024 }')
        printf '%-6s %8.1f MB %s, %d processes\n' "$engine" "$megabytes" "$kind" "$count"
    else
        echo "$engine: the program had already exited; its output:" >&2
        tail -20 "$home/program.log" >&2
    fi
    kill "$apid" 2>/dev/null
    wait "$apid" 2>/dev/null
    kill "$xpid" 2>/dev/null
    wait "$xpid" 2>/dev/null
    rm -rf "$home"
done

if [ -n "${figure[web]:-}" ] && [ -n "${figure[light]:-}" ] && [ "${figure[web]}" -gt 0 ]; then
    ratio=$(awk -v l="${figure[light]}" -v w="${figure[web]}" 'BEGIN { print l / w }')
    printf 'light/web %.2f (target: under 0.33)\n' "$ratio"
else
    exit 1
fi
