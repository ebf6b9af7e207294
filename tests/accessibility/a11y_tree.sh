#!/usr/bin/env bash
# Starts the real program on a private X display and session bus with the accessibility bus up,
# opens the library with one notebook on its shelf, and lets a11y_tree.py read the tree.
#   a11y_tree.sh UMBERLEAF FIXTURE_NOTEBOOK
set -euo pipefail
program=$1 fixture=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
cleanup() { [[ -n ${xvfb:-} ]] && kill "$xvfb" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
notebook=$work/Le\ Phare
cp -r "$fixture" "$notebook"
chmod -R u+w "$notebook"
home=$work/home
mkdir -p "$home/.config/Umberleaf"
printf '[General]\nULRecentProjects=%s\nULInterfaceLanguage=fr\n' "$notebook" \
    >"$home/.config/Umberleaf/Umberleaf.conf"
# Every page's title, as the sidebar shows them.
grep -h -m1 '^# ' "$notebook"/Livre/*.md | sed 's/^# //' >"$work/titles"
display=":$((300 + RANDOM % 300))"
Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 0.5
export DISPLAY=$display HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 LANGUAGE=fr LC_ALL=C.UTF-8
unset QT_QPA_PLATFORM
dbus-run-session -- bash -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    sleep 1
    "$1" >"$2/program.log" 2>&1 &
    program=$!
    status=0
    timeout 170 /usr/bin/python3 "$3/a11y_tree.py" "Le Phare d'"'"'Ouessant" "$2/titles" \
        "Le bateau de Brest accosta" "Le bateau de Brest accosta" || status=$?
    # The program writes as it quits (the open page, its place): the folder goes only after.
    kill $program 2>/dev/null
    wait $program 2>/dev/null || true
    exit $status
' _ "$program" "$work" "$here" 2> >(grep -v -e "dbus-daemon" -e "SpiRegistry" >&2)
