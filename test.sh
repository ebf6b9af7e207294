#!/usr/bin/env bash
# Sets everything up on a Debian 12 machine, builds, and runs the whole suite headless.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
source "$top/scripts/setup.sh"
ul_install_packages
ul_build "$top"
export QT_QPA_PLATFORM=offscreen
if [[ $(id -u) -eq 0 ]]; then
    export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --no-sandbox"
fi
cd "$top/build"
ctest --output-on-failure --parallel "$(nproc)" "$@"
