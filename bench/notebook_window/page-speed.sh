#!/usr/bin/env bash
# page-speed.sh [BUILD_DIR] [WORDS] [SWITCHES] [IDLE_SECONDS]
# Runs bench_page_speed (the first window over a page of WORDS words, page switches, idle) on a
# private Xvfb display with a throw-away home, on every core and pinned to two (taskset -c 0,1).
# Set CORES=all or CORES=two for one of them.
#
# AGAINST=/path/to/another/tree with BUILD_DIR its build: the same benchmark built against that
# tree's libraries (its build is only read), to print the figures of another version.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
shift || true
cores=${CORES:-all two}
for tool in Xvfb taskset; do
    command -v "$tool" >/dev/null || { echo "page-speed: needs $tool" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

program=$build/bench/notebook_window/bench_page_speed
if [ -n "${AGAINST:-}" ]; then
    # The compile and link lines of a benchmark of that build, with this source in its place.
    target=bench/notebook_window/bench_notebook_window
    commands=$(ninja -C "$build" -t commands "$target" | tail -2)
    compile=$(sed -n 1p <<<"$commands")
    link=$(sed -n 2p <<<"$commands")
    object=$work/bench_page_speed.o
    compile=${compile/-MD -MT * -c /-c }
    compile=${compile/ -o * -c / -c }
    compile="${compile%% -c *} -o $object -c $here/bench_page_speed.cpp"
    program=$work/bench_page_speed
    link=${link#: && }
    link=${link% && :}
    link=${link/bench\/notebook_window\/CMakeFiles\/bench_notebook_window.dir\/bench_notebook_window.cpp.o/$object}
    link=${link/-o bench\/notebook_window\/bench_notebook_window/-o $program}
    (cd "$build" && eval "$compile" && eval "$link") || { echo "page-speed: cannot build against $AGAINST" >&2; exit 1; }
fi
[ -x "$program" ] || { echo "page-speed: no benchmark at $program" >&2; exit 2; }

for core in $cores; do
    home=$(mktemp -d -p "$work")
    mkdir -p "$home/.config" "$home/runtime"
    chmod 700 "$home/runtime"
    disp=":$((300 + RANDOM % 400))"
    Xvfb "$disp" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
    xpid=$!
    sleep 0.5
    pin=()
    [ "$core" = two ] && pin=(taskset -c 0,1)
    echo "== cores: $core"
    env -u QT_QPA_PLATFORM DISPLAY="$disp" HOME="$home" XDG_CONFIG_HOME="$home/.config" \
        XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
        XDG_RUNTIME_DIR="$home/runtime" "${pin[@]}" "$program" "$@" 2>"${STDERR:-$home/stderr.log}"
    kill "$xpid" 2>/dev/null
    wait "$xpid" 2>/dev/null
done
