#!/usr/bin/env bash
# notebook-memory.sh [BUILD_DIR] [SECONDS]
# The real program's memory (light preview engine, preview shown) at the stages of a session:
# the library alone; a copy of the example notebook open; after the first save (the history's
# first snapshot); after a search across the notebook; with the page's history window open;
# once the notebook's window is closed and the library is back. Each stage settles for SECONDS (6 unless told) before it is measured.
# Runs on a private Xvfb display with a throw-away home and drives the window with xdotool.
#
# Prints, for the whole process tree: PSS (shared pages divided among the processes that map
# them: it falls when other programs on the machine use the same libraries, so compare it on a
# quiet machine), RSS (every page touched, shared or not: steadier from one run to the next),
# USS (the pages no other process has) and the anonymous part of the PSS (heap, stacks).
# With UL_SHOTS=FOLDER, a screenshot of each stage is left there (needs imagemagick).
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
settle=${2:-6}
program=$build/app/umberleaf
fixture=$here/../../tests/fixtures/carnet-exemple
[ -x "$program" ] || { echo "notebook-memory: no program at $program" >&2; exit 2; }
[ -d "$fixture" ] || { echo "notebook-memory: no example notebook at $fixture" >&2; exit 2; }
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "notebook-memory: needs $tool" >&2; exit 2; }
done

source "$here/../support/process_tree.sh"

# "PSS RSS USS ANON" in kilobytes for the tree.
tree_figures() {
    local pss=0 rss=0 uss=0 anon=0
    for pid in $(tree_of "$1"); do
        [ -r "/proc/$pid/smaps_rollup" ] || continue
        read -r p r u a < <(awk '
            /^Pss:/ { p = $2 } /^Rss:/ { r = $2 } /^Pss_Anon:/ { a = $2 }
            /^Private_Clean:/ || /^Private_Dirty:/ { u += $2 }
            END { print p + 0, r + 0, u + 0, a + 0 }' "/proc/$pid/smaps_rollup" 2>/dev/null)
        pss=$((pss + ${p:-0})); rss=$((rss + ${r:-0})); uss=$((uss + ${u:-0}))
        anon=$((anon + ${a:-0}))
    done
    echo "$pss $rss $uss $anon"
}

report() {
    if [ -n "${UL_SHOTS:-}" ]; then
        mkdir -p "$UL_SHOTS"
        import -window root -display "$disp" "$UL_SHOTS/$(echo "$1" | tr -c 'a-z0-9\n' '-').png"
    fi
    local figures
    read -r -a figures < <(tree_figures "$2")
    awk -v stage="$1" -v p="${figures[0]}" -v r="${figures[1]}" -v u="${figures[2]}" \
        -v a="${figures[3]}" 'BEGIN {
            printf "%-28s %7.1f %7.1f %7.1f %7.1f\n", stage, p / 1024, r / 1024, u / 1024, a / 1024 }'
}

home=$(mktemp -d)
disp=":$((200 + RANDOM % 300))"
cleanup() {
    [ -n "${apid:-}" ] && kill "$apid" 2>/dev/null && wait "$apid" 2>/dev/null
    [ -n "${xpid:-}" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT
mkdir -p "$home/.config/Umberleaf" "$home/runtime"
chmod 700 "$home/runtime"
printf '[General]\nULPreviewEngine=light\nULPreviewVisible=true\n' \
    >"$home/.config/Umberleaf/Umberleaf.conf"
cp -r "$fixture" "$home/carnet"
Xvfb "$disp" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
sleep 0.5

start() {
    env -u QT_QPA_PLATFORM DISPLAY="$disp" HOME="$home" XDG_CONFIG_HOME="$home/.config" \
        XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
        XDG_RUNTIME_DIR="$home/runtime" "$program" "$@" >>"$home/program.log" 2>&1 &
    apid=$!
    sleep "$settle"
    kill -0 "$apid" 2>/dev/null && return 0
    echo "notebook-memory: the program exited; its output:" >&2
    tail -20 "$home/program.log" >&2
    exit 1
}
stop() {
    kill "$apid" 2>/dev/null
    wait "$apid" 2>/dev/null
    apid=
}
keys() { DISPLAY="$disp" xdotool "$@"; }

printf '%-28s %7s %7s %7s %7s\n' "MB" PSS RSS USS anon
start
report "library only" "$apid"
stop

start "$home/carnet"
report "sample notebook open" "$apid"
window=$(keys search --sync --onlyvisible --pid "$apid" --name "Le Phare" | head -1)
[ -n "$window" ] || { echo "notebook-memory: the notebook window did not show" >&2; exit 1; }
eval "$(keys getwindowgeometry --shell "$window")"
keys windowfocus --sync "$window" 2>/dev/null
# The page is the left half of the paper while the preview is shown.
keys mousemove $((X + WIDTH * 40 / 100)) $((Y + HEIGHT * 60 / 100)) click 1
keys key ctrl+End
keys type --delay 20 " Le vent tourna."
sleep "$settle" # the page saves itself two seconds after the last key
report "after the first save" "$apid"
keys key ctrl+shift+f
keys type --delay 20 "phare"
sleep "$settle"
report "after a search" "$apid"
keys key Escape
keys mousemove $((X + WIDTH * 40 / 100)) $((Y + HEIGHT * 60 / 100)) click 1
keys key ctrl+alt+h
sleep "$settle"
report "page's history open" "$apid"
keys key Escape
keys windowfocus --sync "$window" 2>/dev/null
keys key ctrl+w
sleep "$settle"
report "closed, library again" "$apid"
stop
