#!/usr/bin/env bash
# Builds the Debian package with CPack into a temporary folder and checks it with dpkg-deb: its
# name, control fields and dependencies, and the files it holds (the installed tree, nothing of
# the tests). Exit 77 (skipped) with the reason when a tool is missing.
#   check_package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)

for tool in cpack dpkg-deb dpkg-shlibdeps; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (Debian packages cmake, dpkg-dev)"
        exit 77
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

if ! cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack -G DEB"
    exit 1
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$work/tessel_${version}_$(dpkg --print-architecture).deb"
if [ ! -f "$deb" ]; then
    ls "$work"
    echo "FAIL: no package $(basename "$deb")"
    exit 1
fi

# Control fields.
[ "$(dpkg-deb -f "$deb" Package)" = tessel ] || fail "Package is not tessel"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for dependency in libqt6widgets6 libqt6core6 libcurl4 zlib1g libsqlite3-0 libxcb1 qt6-qpa-plugins \
    libqt6svg6 xdg-utils qt6-wayland libwayland-client0 libqt6dbus6; do
    grep -Eq "(^|, )$dependency( |,|$)" <<<"$depends" || fail "Depends lacks $dependency: $depends"
done

# Contents.
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/files"
for file in /usr/bin/tesselbox /usr/bin/tesselcli /usr/bin/tesselbridge /usr/bin/tesselwatch \
    /usr/share/tessel/stock.dat /usr/share/tessel/tss.dat /usr/share/tessel/addon/manifest.json \
    /usr/share/tessel/help/user-guide.html \
    /usr/share/applications/org.ombrix.Tessel.desktop \
    /usr/share/mime/packages/org.ombrix.Tessel.xml \
    /usr/share/metainfo/org.ombrix.Tessel.metainfo.xml \
    /usr/share/icons/hicolor/48x48/apps/org.ombrix.Tessel.png \
    /usr/share/icons/hicolor/scalable/apps/org.ombrix.Tessel.svg \
    /usr/share/icons/hicolor/48x48/mimetypes/application-x-tessel-bookmarks.png \
    /usr/share/man/man1/tesselbox.1 /usr/share/man/man1/tesselcli.1 \
    /usr/share/man/man1/tesselbridge.1 /usr/share/man/man1/tesselwatch.1 \
    /usr/share/doc/tessel/README.md; do
    grep -qxF "$file" "$work/files" || fail "the package lacks $file"
done
if grep -E '/(test_|bench_)|probe|instance_peer|argv_recorder|x11_|clipboard_peer|logon_form|make_splash|/include/|\.a$' \
    "$work/files"; then
    fail "the package holds files of the tests or the build"
fi
grep -v '^/usr/' "$work/files" | grep -v '^/$' && fail "files outside /usr"

# The programs are stripped.
mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
for program in tesselbox tesselcli tesselbridge tesselwatch; do
    if readelf -S "$work/root/usr/bin/$program" 2>/dev/null | grep -q '\.debug_info'; then
        fail "$program is not stripped"
    fi
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "package checked: $(basename "$deb")"
