#!/usr/bin/env bash
# Sets everything up on a Debian 12 machine, checks the sources' format, builds, and runs the
# whole suite headless, then the preview's tests once more in a build without Qt WebEngine, then
# each fuzzer for a few seconds when clang is there.
#   ./test.sh [CTEST ARGS...]             the suite in build/
#   ./test.sh --sanitize [CTEST ARGS...]  the suite built with ASan and UBSan in build-sanitize/
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
source "$top/scripts/setup.sh"
ul_install_packages
export QT_QPA_PLATFORM=offscreen
if [[ $(id -u) -eq 0 ]]; then
    export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --no-sandbox"
fi

if [[ ${1:-} == --sanitize ]]; then
    shift
    cmake -S "$top" -B "$top/build-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DUMBERLEAF_SANITIZE=ON >/dev/null
    cmake --build "$top/build-sanitize" --parallel "$(nproc)"
    # Qt and the web engine keep some memory to the end on purpose: leaks are not reported. The
    # web engine's own library (Chromium, not built here) frees with a sized delete of the wrong
    # size; that check is left to its makers.
    export ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0:new_delete_type_mismatch=0
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    cd "$top/build-sanitize"
    exec ctest --output-on-failure --parallel "$(nproc)" "$@"
fi

# The tree keeps one style, the one of .clang-format: a source out of it fails the suite.
(cd "$top" && git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror)
ul_build "$top"
# Most test programs spend their time waiting for timers, a window or the web engine's
# processes: twice as many as there are cores keep the cores busy.
tests_at_once=$(($(nproc) * 2))
(cd "$top/build" && ctest --output-on-failure --parallel "$tests_at_once" "$@")
if [[ $# -eq 0 ]]; then
    # Built without Qt WebEngine, the editor previews with the light engine alone. Only the
    # editor and its preview tests are built again: nothing above the editor depends on it.
    cmake -S "$top" -B "$top/build-noweb" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DUMBERLEAF_WEB_PREVIEW=OFF >/dev/null
    cmake --build "$top/build-noweb" --parallel "$(nproc)" \
        --target tst_editorpreview tst_previewengine tst_litepreview
    (cd "$top/build-noweb" && ctest --output-on-failure --parallel "$tests_at_once" \
        -R '^(tst_editorpreview|tst_editorpreview_light|tst_previewengine|tst_litepreview)$')
fi
if [[ $# -eq 0 ]] && { command -v clang++-14 || command -v clang++; } >/dev/null; then
    "$top/bench/fuzz.sh" 5
fi
