#!/usr/bin/env bash
# Sets everything up on a Debian 12 machine, builds, and starts Umberleaf.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
source "$top/scripts/setup.sh"
ul_install_packages
# The program alone, with the web preview module it loads; ./test.sh builds the tests and the
# rest.
ul_build "$top" umberleaf
# Qt WebEngine's sandbox cannot run as root; ordinary users keep it.
if [[ $(id -u) -eq 0 ]]; then
    export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --no-sandbox"
fi
if [[ -x "$top/build/app/umberleaf" ]]; then
    exec "$top/build/app/umberleaf" "$@"
fi
echo "Built. The application itself is not there yet; ./test.sh runs the suite."
