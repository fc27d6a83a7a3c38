#!/usr/bin/env bash
# Installs what the browser add-on tests need: Chromium, Firefox ESR, Node and the browser
# driver's modules. Safe to run again. Never fails: when something cannot be installed (no
# network, no sudo) it prints "browser add-on tests: <reason>" and exits 0, and the tests that
# need it skip.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

skip() {
    echo "browser add-on tests: $*"
    exit 0
}

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
installed chromium || missing+=(chromium)
installed firefox-esr || missing+=(firefox-esr)
command -v node >/dev/null && command -v npm >/dev/null || missing+=(nodejs npm)
if [ ${#missing[@]} -gt 0 ]; then
    sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo -n true 2>/dev/null || skip "cannot install ${missing[*]} (not root, no sudo)"
        sudo=(sudo -n)
    fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq >/dev/null 2>&1
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null 2>&1 || skip "cannot install ${missing[*]} (apt-get failed)"
fi

# The modules are installed again when package-lock.json changed since the last install.
lock_sum=$(sha256sum "$here/package-lock.json" | cut -d' ' -f1)
stamp=$here/node_modules/.installed-lock-sha256
if [ "$(cat "$stamp" 2>/dev/null)" != "$lock_sum" ]; then
    echo "Installing the browser driver's Node modules"
    (cd "$here" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error >/dev/null 2>&1) ||
        skip "npm ci failed in addon/test (no network?)"
    echo "$lock_sum" >"$stamp"
fi
exit 0
