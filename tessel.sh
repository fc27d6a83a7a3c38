#!/usr/bin/env bash
# Set-up, build and run for Tessel on Debian 12.
#   ./tessel.sh run    install missing packages, build, start tesselbox
#   ./tessel.sh test   install missing packages, build, run every test
# Environment: BUILD_DIR (default build), TESSEL_SANITIZE (e.g. address,undefined or thread).
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake ninja-build g++ pkg-config ccache git
    qt6-base-dev qt6-base-dev-tools libgl-dev libboost-dev zlib1g-dev libcurl4-openssl-dev
    googletest libgtest-dev libxcb1-dev libxcb-keysyms1-dev libxcb-xtest0-dev libxcb-screensaver0-dev
    libqt6svg6 qt6-qpa-plugins
    xvfb xauth x11-utils xdg-utils python3 trayer
    poppler-utils libsqlite3-dev libsodium-dev
    scdoc desktop-file-utils appstream man-db shared-mime-info dpkg-dev fakeroot
    python3-markdown openbox xdotool
    libwayland-dev wayland-protocols qt6-wayland sway grim dbus-daemon libxkbcommon-dev
    kwin-wayland xdg-desktop-portal xdg-desktop-portal-kde qtwayland5 plasma-wayland-protocols
    syncthing)

install_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
            || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() {
    local dir="${BUILD_DIR:-build}"
    # Paths relative to the checkout, so that another clone hits the same compiler cache.
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
    local args=(-G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}")
    [ -n "${TESSEL_SANITIZE:-}" ] && args+=(-DTESSEL_SANITIZE="$TESSEL_SANITIZE")
    cmake -S . -B "$dir" "${args[@]}" >/dev/null
    cmake --build "$dir"
}

case "${1:-}" in
run)
    install_packages
    build
    shift
    exec "${BUILD_DIR:-build}/bin/tesselbox" "$@"
    ;;
test)
    install_packages
    # Browsers and the driver of the add-on's tests; those tests skip when this cannot be done.
    addon/test/setup.sh
    build
    cd "${BUILD_DIR:-build}"
    ctest --output-on-failure -j"$(nproc)" --timeout 300
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
