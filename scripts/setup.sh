#!/usr/bin/env bash
# Installs the Debian packages that the build and the suite need (only those that are missing),
# then configures and builds Umberleaf with Ninja into build/. Sourced by run.sh and test.sh.
set -euo pipefail

UL_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-webengine-dev qt6-declarative-dev qt6-tools-dev qt6-translations-l10n libgl-dev
    libicu-dev libenchant-2-dev hunspell-fr hunspell-en-us
    fonts-dejavu-core qt6-qpa-plugins libqt6webenginecore6-bin libqt6svg6
    xvfb xauth xdotool imagemagick desktop-file-utils appstream dpkg-dev
    libcmark-dev liblitehtml-dev fiu-utils libfiu-dev
    clang-14 libclang-rt-14-dev clang-format
    libzip-dev fonts-liberation2 epubcheck pandoc python3-docx poppler-utils
    libgit2-dev libdtl-dev zlib1g-dev git ripgrep zip
    python3-pyatspi at-spi2-core dbus-daemon
    libcmark-gfm-dev libcmark-gfm-extensions-dev
)

ul_missing_packages() {
    local p status
    for p in "${UL_PACKAGES[@]}"; do
        status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
        [[ $status == "install ok installed" ]] || printf '%s\n' "$p"
    done
}

ul_install_packages() {
    local missing
    mapfile -t missing < <(ul_missing_packages)
    ((${#missing[@]})) || return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [[ $(id -u) -ne 0 ]]; then
        command -v sudo >/dev/null || { echo "Needs root or sudo to install: ${missing[*]}" >&2; exit 1; }
        sudo=(sudo)
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
        "${missing[@]}"
}

# ul_build TOP [TARGET...]: configures build/ and builds the targets named, or everything.
ul_build() {
    local top=$1
    shift
    # Optimised without debug info: debug info makes this Qt-heavy tree build half as slowly
    # again, and the suite must build and run in minutes on two cores.
    cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
    if (($#)); then
        cmake --build "$top/build" --parallel "$(nproc)" --target "$@"
    else
        cmake --build "$top/build" --parallel "$(nproc)"
    fi
}
