#!/usr/bin/env bash
# typing.sh [BUILD_DIR] [KEYS]
# The cost of a keystroke in the real program. On a private Xvfb display and with a throw-away
# home, opens a notebook whose page holds 5,000 or 100,000 words (bench/editor/sample-notebook),
# puts the caret in the middle of the page (it finds the word "repère" written there) and types
# KEYS keys (200 unless told) with xdotool, one every 50 ms. For each page, each preview engine,
# spelling on and off, on every core and pinned to two (taskset -c 0,1), it prints:
#   ms/key   CPU time of the whole process tree (the program and its helpers) from the first key
#            until it is idle again, preview update included, divided by the keys
#   idle     time from the last key until the tree stops working (watched for 1.8 s, before the
#            page saves itself; the caret's blinking does not count)
#   PSS      the tree's memory afterwards
# Set ENGINES, PAGES, SPELLING or CORES ("all" / "two") to run a part of the table, and
# DICTIONARY=en to check the French page with the English dictionary, which marks nearly every
# word (the worst case for the spelling marks).
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
keys=${2:-200}
program=$build/app/umberleaf
maker=$build/bench/editor/sample-notebook
[ -x "$program" ] || { echo "typing: no program at $program" >&2; exit 2; }
[ -x "$maker" ] || { echo "typing: no sample-notebook at $maker" >&2; exit 2; }
for tool in Xvfb xdotool taskset; do
    command -v "$tool" >/dev/null || { echo "typing: needs $tool" >&2; exit 2; }
done
engines=${ENGINES:-light web}
pages=${PAGES:-5000 100000}
spellings=${SPELLING:-on off}
cores=${CORES:-all two}
ticks_per_second=$(getconf CLK_TCK)

source "$(dirname "${BASH_SOURCE[0]}")/../support/process_tree.sh"

# User and system ticks of the processes named, all their threads included.
cpu_ticks() {
    local total=0 line rest
    for pid in "$@"; do
        { read -r line <"/proc/$pid/stat"; } 2>/dev/null || continue
        rest=${line##*) }
        set -- $rest
        total=$((total + ${12} + ${13}))
    done
    echo "$total"
}

tree_pss_kb() {
    local total=0 kb
    for pid in $(tree_of "$1"); do
        kb=$(awk '/^Pss:/ { print $2; exit }' "/proc/$pid/smaps_rollup" 2>/dev/null)
        [ -n "$kb" ] && total=$((total + kb))
    done
    echo "$total"
}

now_ms() { date +%s%3N; }

# Waits until the tree has used no processor for a second (at most a minute).
settle() {
    local pids=$1 before after
    before=$(cpu_ticks $pids)
    for _ in $(seq 120); do
        sleep 0.5
        after=$(cpu_ticks $pids)
        if [ "$after" = "$before" ]; then
            sleep 0.5
            [ "$(cpu_ticks $pids)" = "$after" ] && return 0
        fi
        before=$after
    done
}

text=""
while [ ${#text} -lt "$keys" ]; do text="${text}le vent tourne sur la mer "; done
text=${text:0:$keys}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for words in $pages; do
    "$maker" "$work/carnet-$words" "$words" || { echo "typing: no notebook" >&2; exit 1; }
done

printf '%-7s %-6s %-8s %-5s %9s %9s %9s\n' page engine spelling cores ms/key idle PSS
for words in $pages; do
    for engine in $engines; do
        for spelling in $spellings; do
            for core in $cores; do
                home=$(mktemp -d -p "$work")
                mkdir -p "$home/.config/Umberleaf" "$home/runtime"
                chmod 700 "$home/runtime"
                checking=true
                [ "$spelling" = off ] && checking=false
                printf '[General]\nULPreviewEngine=%s\nULPreviewVisible=true\n' "$engine" \
                    >"$home/.config/Umberleaf/Umberleaf.conf"
                printf 'ULContinuousSpellChecking=%s\nULInterfaceLanguage=%s\n' "$checking" \
                    "${DICTIONARY:-fr}" \
                    >>"$home/.config/Umberleaf/Umberleaf.conf"
                cp -r "$work/carnet-$words" "$home/carnet"
                disp=":$((300 + RANDOM % 400))"
                Xvfb "$disp" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
                xpid=$!
                sleep 0.5
                pin=()
                [ "$core" = two ] && pin=(taskset -c 0,1)
                flags=${QTWEBENGINE_CHROMIUM_FLAGS:-}
                [ "$(id -u)" = 0 ] && flags="$flags --no-sandbox"
                env -u QT_QPA_PLATFORM DISPLAY="$disp" HOME="$home" \
                    XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
                    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" \
                    QTWEBENGINE_CHROMIUM_FLAGS="$flags" "${pin[@]}" "$program" "$home/carnet" \
                    >"$home/program.log" 2>&1 &
                apid=$!
                window=$(DISPLAY="$disp" timeout 60 xdotool search --sync --onlyvisible \
                    --name "Banc" 2>/dev/null | head -1)
                result="no window"
                if [ -n "$window" ]; then
                    pids=$(tree_of "$apid")
                    settle "$pids"
                    pids=$(tree_of "$apid")
                    export DISPLAY="$disp"
                    xdotool windowfocus --sync "$window" 2>/dev/null
                    # The text pane: left half of the window, under the bars.
                    eval "$(xdotool getwindowgeometry --shell "$window")"
                    xdotool mousemove --window "$window" $((WIDTH / 4)) $((HEIGHT / 2)) click 1
                    xdotool key --delay 100 ctrl+f
                    xdotool type --delay 60 "repère"
                    xdotool key --delay 100 Return Escape Left
                    settle "$pids"
                    # Per process, so that a helper started or ended meanwhile counts right.
                    declare -A start_ticks=()
                    for pid in $pids; do start_ticks[$pid]=$(cpu_ticks "$pid"); done
                    xdotool type --delay 50 "$text"
                    last=$(now_ms)
                    # Busy while 20 ms of processor were used within 60 ms: the caret's blinking
                    # costs a tick now and then and is no work left over.
                    window_ticks=("$(cpu_ticks $pids)" "$(cpu_ticks $pids)" "$(cpu_ticks $pids)")
                    quiet=$last
                    while [ $(($(now_ms) - last)) -lt 1800 ]; do
                        sleep 0.02
                        current=$(cpu_ticks $pids)
                        [ $((current - window_ticks[0])) -ge 2 ] && quiet=$(now_ms)
                        window_ticks=("${window_ticks[1]}" "${window_ticks[2]}" "$current")
                    done
                    used=0
                    for pid in $(tree_of "$apid"); do
                        now_ticks=$(cpu_ticks "$pid")
                        used=$((used + now_ticks - ${start_ticks[$pid]:-0}))
                    done
                    unset start_ticks
                    unset DISPLAY
                    per_key=$(awk -v t="$used" -v k="$keys" -v h="$ticks_per_second" \
                        'BEGIN { printf "%.1f", t * 1000 / h / k }')
                    pss=$(awk -v k="$(tree_pss_kb "$apid")" 'BEGIN { printf "%.0f MB", k / 1024 }')
                    result=$(printf '%9s %9s %9s' "$per_key" "$((quiet - last)) ms" "$pss")
                fi
                kill "$apid" 2>/dev/null
                wait "$apid" 2>/dev/null
                # The program saves its page when told to stop: the keys must be in the middle.
                if [ -n "$window" ] && ! grep -qF "${text}repère" "$home/carnet/Livre/"*.md; then
                    result="$result (the keys did not reach the middle of the page)"
                fi
                kill "$xpid" 2>/dev/null
                wait "$xpid" 2>/dev/null
                printf '%-7s %-6s %-8s %-5s %s\n' "$words" "$engine" "$spelling" "$core" \
                    "$result"
            done
        done
    done
done
